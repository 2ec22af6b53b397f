# Names that match "*.c" but are no regular files: none may be opened (a
# FIFO with no writer would block, /dev/zero would never end).
mkfifo b.c
mkdir c.c
ln -s b.c d.c
ln -s c.c e.c
ln -s missing f.c
ln -s /dev/zero z.c
