# The listing part of the whole report, far longer than what the limit lets
# through: the report written must be a prefix of it.
awk -f "$FAULTS_LIB/report.awk" -f "$CASEDIR/fixture.awk" -f /dev/stdin <<'AWK'
BEGIN {
    rpt_init()
    rpt_file("a.c")
    rpt_new_page()
    for (k = 1; k <= LINES; k++) rpt_list(k, line_text(k))
}
AWK
