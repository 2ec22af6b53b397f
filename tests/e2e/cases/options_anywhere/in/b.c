/* Copies alpha, which a.c sets from beta, into gamma. */
gamma = alpha;
