# 10,002 lines: numbers of five digits widen the listing's column.
{ yes '' | head -n 9998; printf 'v;\nv;\nv;\nv;\n'; } >a.c
