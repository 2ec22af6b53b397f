/* A one-word expression statement with no effect on its variable. */
a;
