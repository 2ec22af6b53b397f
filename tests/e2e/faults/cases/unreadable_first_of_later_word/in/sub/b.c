/* Sets the variable never to 1; c.c beside it sets later. */
never = 1;
