/* One statement whose only identifier is a single character long. */
a;
