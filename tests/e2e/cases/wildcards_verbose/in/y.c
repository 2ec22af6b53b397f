/* Mentions why, a word that sounds like its base name. */
why;
