one = 1;
/* a comment left open
