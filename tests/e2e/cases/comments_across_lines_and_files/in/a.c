before; /* a comment
   running = over; three
 lines */ after;
/*/ slash_star_slash */
/* a */*p = 0;
still_comment */ out1;
open_at_end; /* left open
