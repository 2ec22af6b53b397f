/* Sets the variable named never to 1 in a single statement. */
never = 1;
