/* A bare name followed by a semicolon, evaluated and discarded. */
a;
