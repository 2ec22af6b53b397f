/* Copies dash, the name -x.c sets, into why. */
why = dash;
