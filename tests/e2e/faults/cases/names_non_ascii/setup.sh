# Names with bytes above 127: "é.c" in UTF-8 (2 bytes before the "."), the
# same name in Latin-1 around a "t" (3 bytes: "?t?" matches it), and
# "aéééé.c", 9 bytes before the ".", so that the 8-byte file tag ends in
# the middle of a UTF-8 character.
printf 'int acute;\nacute = 1;\n' >é.c
printf 'latin = acute;\n' >$'\xe9t\xe9.c'
printf 'cut = latin;\n' >aéééé.c
