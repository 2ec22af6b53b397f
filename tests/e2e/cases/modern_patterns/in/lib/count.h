/* One assignment whose target spells out lib/count.h, unlike its .c neighbour. */
in_lib_count_h = 1;
