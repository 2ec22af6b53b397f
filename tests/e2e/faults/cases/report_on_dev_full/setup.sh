# The report's name leads to a device on which every write fails (the
# disk is full); the report is small enough to be written only when vok
# closes it.
ln -s /dev/full x.ref
