/* Mentions hidden once, in a source whose name starts with a dot. */
hidden;
