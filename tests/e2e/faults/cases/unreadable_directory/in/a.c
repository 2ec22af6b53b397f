/* Declares kept and then sets it to 1. */
int kept;
kept = 1;
