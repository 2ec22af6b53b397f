# The directory of the second word cannot be searched or read.
chmod 000 locked
