/* Makes count one more than the current value of total. */
count = total + 1;
