awk -f "$FAULTS_LIB/report.awk" -f "$CASEDIR/fixture.awk" -f /dev/stdin <<'AWK'
BEGIN {
    rpt_init()
    rpt_file("a.c")
    rpt_new_page()
    for (k = 1; k <= LINES; k++) rpt_list(k, line_text(k))
    rpt_xref_heading("a")
    rpt_new_page()
    rpt_entry("v")
    for (k = 1; k <= LINES; k++) rpt_ref(k)
    rpt_end()
    rpt_entry("w")
    for (k = 1; k <= LINES; k++) if (k in W) rpt_ref(k)
    rpt_end()
}
AWK
