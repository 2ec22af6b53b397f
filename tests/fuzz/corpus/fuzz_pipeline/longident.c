/* Identifiers of many lengths, letter cases and characters, set beside reserved words and words
   that only resemble them. */
Oint a_very_long_identifier_that_exceeds_thirty_one_characters;
int abcdefghijk(void);
registered continued unsignedness doubled
If WHILE Int entry const void enum signed volatile
Count count COUNT count() Count ()
foo	(x) bar  (y) baz(z)
aa ab a_b a$b a0b _a $a A
