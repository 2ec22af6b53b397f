/* Sets dash to 1, in a source whose name begins with a dash. */
dash = 1;
