awk -f "$FAULTS_LIB/report.awk" -f "$CASEDIR/fixture.awk" -f /dev/stdin <<'AWK'
BEGIN {
    rpt_init()
    for (f = 0; f < FILES; f++) {
        rpt_file(file_id(f) ".c")
        rpt_xref_heading(file_id(f))
        rpt_new_page()
        for (k = 0; k < IDS; k++) {
            rpt_entry(ident(f, k))
            rpt_ref(k + 1)
            rpt_end()
        }
    }
}
AWK
