/* Sets one variable and copies it, so last ends as 1. */
x = 1;
last = x;
