/* Mentions yz, the same two letters as its base name. */
yz;
