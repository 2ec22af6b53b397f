# 200,000 distinct identifiers, one per line, in ascending order:
# the worst case for an unbalanced symbol tree.
seq -f 'a%06.0f = 0;' 0 199999 >big.c
