/* A lone use of hidden, in a file whose name starts with a dot. */
hidden;
