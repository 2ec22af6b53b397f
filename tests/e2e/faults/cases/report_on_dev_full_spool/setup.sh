# The report's name leads to a device on which every write fails (the
# disk is full).  With -s the report is closed before it is spooled: the
# failure ends the run there, and nothing is spooled.
ln -s /dev/full x.ref
