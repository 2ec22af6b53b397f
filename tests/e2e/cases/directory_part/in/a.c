/* A lone use of outer; sub/a.c shares the file name but uses inner. */
outer;
