/* Sets later to 2; b.c beside it sets never to 1. */
later = 2;
