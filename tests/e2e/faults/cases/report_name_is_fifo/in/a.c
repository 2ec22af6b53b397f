/* One tentative definition, of the global int lost. */
int lost;
