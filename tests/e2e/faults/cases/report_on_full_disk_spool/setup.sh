# disk/ becomes a file system of 16 KiB (small_fs), too small for the
# report: a listing of about 20 KiB, written only when vok closes it.
mkdir disk
awk -f "$CASEDIR/fixture.awk" -f /dev/stdin >a.c <<'AWK'
BEGIN { for (k = 1; k <= LINES; k++) printf "%s", line_text(k) }
AWK
