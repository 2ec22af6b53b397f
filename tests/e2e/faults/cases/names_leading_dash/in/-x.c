/* Sets dash to 1; -y.c reads the same name. */
dash = 1;
