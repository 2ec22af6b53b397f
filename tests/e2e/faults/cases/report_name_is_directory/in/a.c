/* The single global int lost, zero until something assigns it. */
int lost;
