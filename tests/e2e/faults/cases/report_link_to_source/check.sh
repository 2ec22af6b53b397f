# The link was replaced as a name; the source it led to is as it was.
test ! -L x.ref && test -f x.ref && cmp -s a.c "$CASEDIR/in/a.c"
