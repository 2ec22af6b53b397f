/* Declares printed and then sets it to 1. */
int printed;
printed = 1;
