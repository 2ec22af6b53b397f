/* Copies count into deepest, three directories below src. */
deepest = count;
