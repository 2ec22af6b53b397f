# A previous report, replaced by the run before it is printed.
printf 'The previous report.\r\n' >all.ref
