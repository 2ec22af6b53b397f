# The report's name is a link to the source file itself.
ln -s a.c x.ref
