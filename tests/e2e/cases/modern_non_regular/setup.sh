# Nothing but regular files is read under **, and a link back up the tree
# is not followed: the walk ends.
mkfifo src/fifo.c
ln -s loop.c src/loop.c
ln -s /dev/zero src/zero.c
ln -s .. src/sub/up
ln -s ../.. src/sub/top
mkdir src/dir.c
