# The report's name is a link to a device on which every write fails:
# the link is replaced, the device never written.
ln -s /dev/full x.ref
