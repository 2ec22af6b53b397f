awk -f "$CASEDIR/fixture.awk" -f /dev/stdin >a.c <<'AWK'
BEGIN { for (k = 1; k <= LINES; k++) printf "%s", RAW[k] }
AWK
