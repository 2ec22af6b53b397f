# The previous report matches "*.*", and so does a link to it; it also
# comes first, named as a word of its own.  Its words must not be read.
printf 'old_report_word\r\n' >all.ref
ln -s all.ref self.c
