#!/usr/bin/env bash
# Runs vok over a generated tree of a few thousand files in every mode, on
# all processors, on two and on one, and holds the reports to being the
# same byte for byte: the report may not depend on how the files were
# shared out among threads.  The tree has comments left open at the end of
# files (the next file is read again), form feeds, long lines, and enough
# identifiers for a combined cross reference to be printed in parallel.
#
#   tree_all_modes.sh VOK
#
# Every run must end with status 0 and the banner alone on the error
# stream, so that a sanitizer's report fails it.
# Exit status: 0 pass, 1 fail, 77 skipped (no taskset).
set -u

if [ $# -ne 1 ]; then
    echo "usage: $0 VOK" >&2
    exit 2
fi
VOK=$(realpath "$1")
TASKSET=$(command -v taskset || true)
if [ -z "$TASKSET" ]; then
    echo "SKIP: taskset is not installed (Debian package util-linux)"
    exit 77
fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vok-tree.XXXXXX") || exit 1
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

# 3,000 files in 30 directories: names shared by every file, names of a
# directory, names of the file alone.
awk 'BEGIN {
    srand(7)
    for (d = 0; d < 30; d++) {
        dir = sprintf("tree/d%02d", d)
        system("mkdir -p " dir)
        for (f = 0; f < 100; f++) {
            n = d * 100 + f
            path = sprintf("%s/f%03d.c", dir, f)
            printf "/* file %d */\n#include \"d%02d.h\"\n", n, d >path
            for (k = 0; k < 25; k++) {
                printf "int shared_%d = dir%02d_%d + own%d_%d(k%d);\n", \
                    int(rand() * 400), d, int(rand() * 50), n, k, k >path
                if (k == 12 && n % 17 == 0) printf "\f\n" >path
            }
            if (n % 41 == 0) printf "%s\n", sprintf("%300s", "wide") >path
            # A comment left open: the file after it is read again.
            if (n % 97 == 0) printf "/* left open\n" >path
            close(path)
        }
    }
}'

runs=0
failed=0
for opts in "" "-c" "-p" "-p -c" "-n -i" "-c -n -i" "-v" "-m" "-m -c" "-m -c -p -i"; do
    read -ra o <<<"$opts"
    words=()
    if [[ " $opts " == *" -m "* ]]; then
        words=(tree)
    else
        for d in tree/*/; do words+=("$d*"); done
    fi
    for cpus in all 0,1 0; do
        prefix=()
        [ "$cpus" != all ] && prefix=("$TASKSET" -c "$cpus")
        status=0
        "${prefix[@]}" "$VOK" "${o[@]}" -o "out.$cpus" "${words[@]}" >"out.$cpus.stdout" \
            2>"out.$cpus.stderr" || status=$?
        runs=$((runs + 1))
        if [ "$status" != 0 ] ||
            [ "$(cat "out.$cpus.stderr")" != "C program Cross Referencer from PELMAR" ]; then
            echo "FAILED: '$opts' on processors $cpus: status $status, error stream:"
            head -n 40 "out.$cpus.stderr"
            failed=1
        fi
        sed -E 's/\t[A-Z][a-z]+day, [ 0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8}\t/\tDATE\t/' \
            "out.$cpus.ref" >"out.$cpus.masked"
    done
    for cpus in 0,1 0; do
        if ! cmp -s out.all.masked "out.$cpus.masked" || ! cmp -s out.all.stdout "out.$cpus.stdout"; then
            echo "FAILED: '$opts': the report on processors $cpus differs from the one on all"
            cmp out.all.masked "out.$cpus.masked" | head -n 1
            failed=1
        fi
    done
    echo "'$opts': $(wc -c <out.all.ref) bytes"
    rm -f out.*
done
echo "$runs runs over $(find tree -name '*.c' | wc -l) files"
exit $failed
