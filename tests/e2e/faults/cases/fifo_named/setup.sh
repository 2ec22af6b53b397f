# b.c is a FIFO that nothing writes to: opening it to read would block.
mkfifo b.c
