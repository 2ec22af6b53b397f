#!/bin/bash
# End to end: a report printed on a page printer with the lp options that
# the README recommends gives exactly one sheet per report page.
#
#   bash print_test.sh VOK
#
# Starts a private CUPS scheduler (cups-private.sh) and adds a queue "pdf"
# on cups-filters' generic PDF printer: text goes through texttopdf, as on
# an ordinary page printer, and the backend keeps each job's PDF.  For
# Letter and A4 it makes two instances of the queue with the recipe's
# options, portrait and landscape, and prints on each a report of wide
# (132-column) pages and one of narrow (80-column) pages with "vok -s",
# LPDEST naming the instance.  Each PDF must have as many pages as the
# report, and the text of each PDF page must be that report page's lines
# (blanks and empty lines aside): its heading, and no line wrapped.
#
# Exit status: 0 pass, 1 fail, 77 skipped (CUPS, cups-filters or
# poppler-utils not installed).  VOK_SPOOL_KEEP=1 keeps the temporary
# directory.

set -u

if [ $# -ne 1 ]; then
    echo "usage: print_test.sh VOK" >&2
    exit 2
fi

here=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
cups=$here/cups-private.sh
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
texttopdf=${CUPS_SYSTEM_SERVERBIN:-/usr/lib/cups}/filter/texttopdf

PATH=$PATH:/usr/sbin:/sbin
export PATH
for tool in cupsd lp lpstat lpadmin lpoptions; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool not found (Debian packages cups-daemon and cups-client):" \
            "printing on a page printer needs a real CUPS server"
        exit 77
    fi
done
if [ ! -r "$ppd" ] || [ ! -x "$texttopdf" ]; then
    echo "SKIP: cups-filters is not installed (no $ppd or $texttopdf)"
    exit 77
fi
for tool in pdfinfo pdftotext; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool not found (Debian package poppler-utils): the PDF cannot be read"
        exit 77
    fi
done

if ! vok=$(realpath -e -- "$1" 2>/dev/null) || [ ! -x "$vok" ]; then
    echo "FAIL: no program at $1"
    exit 1
fi

top=$(mktemp -d "${TMPDIR:-/tmp}/vok-print.XXXXXX") || exit 1
if [ ${#top} -gt 60 ]; then
    rmdir -- "$top"
    top=$(mktemp -d /tmp/vok-print.XXXXXX) || exit 1
fi
# The filters run as user lp, not as root: they must reach their way in.
chmod 0755 "$top"
srv=$top/cups

# shellcheck disable=SC2317  # run by the trap
cleanup() {
    sh "$cups" stop "$srv" || echo "WARNING: could not stop the scheduler in $srv"
    if [ "${VOK_SPOOL_KEEP:-0}" = 1 ]; then
        echo "kept $top"
    else
        rm -rf -- "$top"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Only the private server's queues, and lpoptions kept in the scratch home.
unset LPDEST PRINTER
export HOME=$top/home
mkdir -p "$HOME"

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

ms() { echo $(($(date +%s%N) / 1000000)); }
t_begin=$(ms)

CUPS_SERVER=$(sh "$cups" start "$srv") || {
    echo "FAIL: cannot start a private CUPS server in $srv"
    exit 1
}
export CUPS_SERVER
mkdir -p "$srv/pdf"
if ! lpadmin -p pdf -v "capture:$srv/pdf" -P "$ppd" -E >"$top/lpadmin.out" 2>&1; then
    cat "$top/lpadmin.out"
    echo "FAIL: cannot add the PDF queue"
    exit 1
fi

# The options of the recipe, as the README gives them.
portrait=(-o cpi=18 -o lpi=7 -o page-ranges=2-)
landscape=(-o landscape -o cpi=14 -o lpi=8 -o page-ranges=2-)
for paper in Letter A4; do
    lpoptions -p "pdf/portrait-$paper" -o "media=$paper" "${portrait[@]}" >/dev/null &&
        lpoptions -p "pdf/landscape-$paper" -o "media=$paper" "${landscape[@]}" >/dev/null ||
        { echo "FAIL: lpoptions cannot make the instances"; exit 1; }
done

# A table of 150 names on 40 lines each: entries of two full-width lines,
# six pages wide; the narrow report of the same file has eleven pages.
work=$top/work
mkdir -p "$work"
awk 'BEGIN {
    for (k = 1; k <= 40; k++) {
        t = ""
        for (i = 0; i < 150; i++) t = t sprintf("v%03d;", i)
        print t
    }
}' >"$work/tab.c"

# The report's page N, one line per line, blanks squeezed, empty lines out.
report_page() { # report N
    tr -d '\r' <"$1" | awk -v n="$2" '/^\f/ { p++; sub(/^\f/, "") } p == n' |
        tr '\t' ' ' | tr -s ' ' | sed 's/^ //; s/ $//' | grep -v '^$'
}

# The text of PDF page N, the same way.  texttopdf embeds its font without a
# map back to characters, so pdftotext gives glyph numbers; in that font
# they run in the order of the characters, at the distance found from the
# first letter of the page, the heading's "C" or "V".
pdf_page() { # pdf N first-letter
    pdftotext -layout -f "$2" -l "$2" "$1" - 2>/dev/null | LC_ALL=C awk -v want="$3" '
        BEGIN { for (i = 0; i < 256; i++) ord[sprintf("%c", i)] = i }
        { lines[NR] = $0 }
        END {
            for (i = 1; i <= NR; i++) if (lines[i] ~ /[^ \f]/) { first = lines[i]; break }
            sub(/^[ \f]+/, "", first)
            shift = ord[want] - ord[substr(first, 1, 1)]
            for (i = 1; i <= NR; i++) {
                out = ""
                for (j = 1; j <= length(lines[i]); j++) {
                    c = substr(lines[i], j, 1)
                    out = out (c == " " || c == "\f" ? c : sprintf("%c", ord[c] + shift))
                }
                print out
            }
        }' | tr -d '\f' | tr -s ' ' | sed 's/^ //; s/ $//' | grep -v '^$'
}

jobs_done=0
# print_report WHAT INSTANCE VOK-ARGS...: vok -s the report to the instance
# and hold the PDF to the report, page by page.
print_report() {
    local what=$1 inst=$2
    shift 2
    (cd "$work" && LPDEST=pdf/$inst timeout -k 5 30 "$vok" "$@") \
        >"$top/$what.stdout" 2>"$top/$what.stderr" </dev/null
    local ref
    ref=$(sed -n 's/ queued for printing\.\.\.$//p' "$top/$what.stdout")
    if [ -z "$ref" ]; then
        fail "$what: not queued: $(cat "$top/$what.stdout" "$top/$what.stderr")"
        return
    fi
    sh "$cups" wait "$srv" >/dev/null || { fail "$what: the job did not complete"; return; }
    jobs_done=$((jobs_done + 1))
    local pdf
    pdf=$(ls -t "$srv"/pdf/job-*.out 2>/dev/null | head -n 1)
    if [ "$(ls "$srv"/pdf/job-*.out 2>/dev/null | wc -l)" -ne "$jobs_done" ]; then
        fail "$what: no PDF kept for the job"
        return
    fi
    local pages sheets n letter
    pages=$(tr -cd '\f' <"$work/$ref" | wc -c)
    sheets=$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
    if [ "$sheets" != "$pages" ]; then
        fail "$what: $pages report pages printed on ${sheets:-no} sheets"
        return
    fi
    letter=$(head -c 2 "$work/$ref" | tail -c 1)
    for ((n = 1; n <= pages; n++)); do
        if ! cmp -s <(report_page "$work/$ref" "$n") <(pdf_page "$pdf" "$n" "$letter"); then
            fail "$what: sheet $n does not hold report page $n line for line:"
            diff <(report_page "$work/$ref" "$n") <(pdf_page "$pdf" "$n" "$letter") | head -n 10
            return
        fi
    done
    echo "ok   $what: $pages pages on $sheets sheets ($(pdfinfo "$pdf" | sed -n 's/^Page size: *//p'))"
}

for paper in Letter A4; do
    for layout in portrait landscape; do
        print_report "wide-$layout-$paper" "$layout-$paper" -s tab
        print_report "narrow-$layout-$paper" "$layout-$paper" -s -n -o narrow tab
    done
done

if [ $failed -ne 0 ]; then
    exit 1
fi
echo "PASS: reports printed through texttopdf, one sheet per page, on Letter and A4" \
    "($jobs_done jobs, $(($(ms) - t_begin)) ms)"
exit 0
