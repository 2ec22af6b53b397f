# The report's name is taken by a FIFO that nothing reads: opening it to
# write would block.
mkfifo x.ref
