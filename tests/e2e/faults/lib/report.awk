# Pieces of a vok report, written the way run_case.sh compares them: page
# headings with the date and time masked, CR LF line ends.  The expected
# reports of the big fault cases are built from these by a few lines of awk
# that know which identifiers stand on which lines of their fixture.
#
# Variables (awk -v): SYM (8 or 31, default 8), WIDTH (132 or 80, default
# 132); separate mode only.

function rpt_init() {
    if (SYM == "") SYM = 8
    if (WIDTH == "") WIDTH = 132
    RPT_STAMP = "DAY, DD MON YYYY HH:MM:SS"
    RPT_PER = int((WIDTH - SYM - 3) / 5)
    rpt_page = 0
    rpt_lines = 0
}

# Starts the pages of a file: page numbers begin again at 1.
function rpt_file(name) {
    rpt_page = 0
    RPT_HEAD = "\fVOK Source Listing of: " name "\t" RPT_STAMP "\tPage "
}

# The cross-reference heading of the file whose tag (name before its first
# ".", at most 8 characters) is given.
function rpt_xref_heading(tag) {
    RPT_HEAD = sprintf("\fCross Reference list of: %-8s \t%s\tPage ", substr(tag, 1, 8), RPT_STAMP)
}

function rpt_new_page() {
    rpt_page++
    rpt_lines = 0
    printf "%s%d\r\n\r\n", RPT_HEAD, rpt_page
}

# One body line: the page overflows at its 58th line.
function rpt_count() {
    if (++rpt_lines > 57) rpt_new_page()
}

# A listing line; text is the line as read, "\n" at its end when it has one.
function rpt_list(no, text) {
    rpt_count()
    sub(/\n$/, "\r\n", text)
    printf "%4d:\t%s", no, text
}

# A cross-reference entry: rpt_entry(name), then rpt_ref(line) per
# reference, then rpt_end().
function rpt_entry(name) {
    rpt_xline = sprintf("%-" (SYM + 2) "s:", name)
    rpt_used = 0
}

# Up to four digits take five columns, a longer number its digits and one
# blank; a line holds at most RPT_PER five-column fields' worth of them.
function rpt_ref(no,    field) {
    field = sprintf("%5d", no)
    if (length(field) > 4 && substr(field, 1, 1) != " ") field = " " field
    if (rpt_used > 0 && rpt_used + length(field) > 5 * RPT_PER) {
        rpt_count()
        printf "%s\r\n", rpt_xline
        rpt_xline = sprintf("%" (SYM + 2) "s:", "")
        rpt_used = 0
    }
    rpt_used += length(field)
    rpt_xline = rpt_xline field
}

function rpt_end() {
    rpt_count()
    printf "%s\r\n", rpt_xline
}
