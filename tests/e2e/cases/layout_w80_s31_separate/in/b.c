/* Uses many on two lines, first as a call and then as a plain value. */
many(e07);
shared = many;
