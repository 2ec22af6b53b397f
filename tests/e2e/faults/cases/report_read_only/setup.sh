# The previous report may not be written: it is kept as it is.
printf 'The previous report.\r\n' >x.ref
chmod 444 x.ref
