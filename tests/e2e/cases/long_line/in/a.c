/* Short statements around one very wide line, where straddle_here follows a long run of blanks;
   the last statement uses that name again. */
first;
int aaaaaaaaaaaaaaaaaaaa;                                                                                                        straddle_here = zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz;
after = straddle_here;
