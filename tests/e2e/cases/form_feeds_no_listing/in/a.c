first;
at_start;
midline;
