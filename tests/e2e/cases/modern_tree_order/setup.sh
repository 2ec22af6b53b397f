# A link to a file counts as the file; a link to a directory is not followed
# (here it would read lib twice), nor is a dangling link a file.
ln -s lib src/linkdir
ln -s a.c src/linkfile.c
ln -s nowhere src/dangling.c
