/* Declares the two globals that several sources of this tree mention. */
int count;
int total;
