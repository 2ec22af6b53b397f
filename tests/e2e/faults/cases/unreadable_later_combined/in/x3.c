/* Text before the comment close belongs to a comment opened in an earlier source; the code then
   copies one into three. */
still in it */ three = one;
