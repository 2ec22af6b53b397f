# What was listed of big.c before memory ran out is kept: at least its
# first thousand lines (the limit leaves room for many more).
grep -a -q $'^1000:\ta0000999 = 0;\r$' a.ref
