/* Mentions xyz, the same word as its base name. */
xyz;
