# The report as it would be if memory sufficed, up to the end of big.c's
# listing: the report kept must be a prefix of it.
awk -f "$FAULTS_LIB/report.awk" -f /dev/stdin <<'AWK'
BEGIN {
    rpt_init()
    rpt_file("a.c")
    rpt_new_page()
    rpt_list(1, "int first;\n")
    rpt_list(2, "first = 1;\n")
    rpt_xref_heading("a")
    rpt_new_page()
    rpt_entry("first")
    rpt_ref(1)
    rpt_ref(2)
    rpt_end()
    rpt_file("big.c")
    rpt_new_page()
    for (k = 1; k <= 2000000; k++) rpt_list(k, sprintf("a%07d = 0;\n", k - 1))
}
AWK
