/* Gives hidden the value 1 and does nothing else. */
hidden = 1;
