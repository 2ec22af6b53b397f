# m.c is a regular file that opens but cannot be read: /proc/self/mem gives
# an I/O error at offset 0.  The run says so, goes on with z.c and ends
# with status 1; m.c's part of the report holds what was read: nothing.
ln -s /proc/self/mem m.c
