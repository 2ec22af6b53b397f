test ! -L x.ref && test -f x.ref
