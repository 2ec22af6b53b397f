/* Takes the old j into i before j is replaced by the result of only_b. */
i = j;
j = only_b(i);
