/* Sets count to 1 and then hands it to next. */
count = 1;
next(count);
