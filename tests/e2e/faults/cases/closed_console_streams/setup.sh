# vok starts with its standard output and error stream closed: the files it
# opens then get those descriptors, and no message may end up in a file,
# least of all in the report.  The run ends with "Cannot open c.c", unseen.
