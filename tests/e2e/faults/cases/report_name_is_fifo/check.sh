test -p x.ref
