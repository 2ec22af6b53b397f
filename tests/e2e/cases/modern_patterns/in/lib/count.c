/* One assignment whose target spells out the path lib/count.c. */
in_lib_count_c = 1;
