/* Defines b_two in a header, so each includer gets the definition. */
int b_two;
