# The report's name is taken by a directory.
mkdir x.ref
