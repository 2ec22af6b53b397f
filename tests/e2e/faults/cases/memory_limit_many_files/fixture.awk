# f00.c to f19.c: 100,000 distinct identifiers each, one per line; about
# 30 MB of source; read one file at a time, they need some 30 MB of memory.
BEGIN { FILES = 20; IDS = 100000 }
function file_id(f) { return sprintf("f%02d", f) }
function ident(f, k) { return sprintf("%s%05d", file_id(f), k) }
