/* A bare name as a statement, which changes nothing. */
a;
