#!/usr/bin/env bash
# Profiles one vok run over a tree with perf (Debian: linux-perf), or with
# valgrind's callgrind when perf is missing or --callgrind is given.
#
#   bench/profile.sh [--kernel | --corpus DIR] [--callgrind] [--vok PATH] [VOK OPTIONS...]
#
# The tree's directories become vok's input words, as in run.sh. The default
# tree is the generated corpus of run.sh (bench/.cache/corpus/src), the
# default options "-c". perf.data (or callgrind.out) and the flat profile are
# left in bench/.cache/profile/; its top is printed. For call graphs, run
# perf record -g yourself on a build with frame pointers.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
cache=$here/.cache
tree=$cache/corpus/src
tool=perf
vok=$repo/build-bench/vok
opts=()
while [ $# -gt 0 ]; do
    case $1 in
        --kernel) tree=$cache/linux-source-6.1; shift ;;
        --corpus) tree=${2:?--corpus needs a directory}; [ -d "$tree/src" ] && tree=$tree/src; shift 2 ;;
        --callgrind) tool=callgrind; shift ;;
        --vok) vok=${2:?--vok needs a path}; shift 2 ;;
        -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
        *) opts+=("$1"); shift ;;
    esac
done
[ ${#opts[@]} -gt 0 ] || opts=(-c)
[ -d "$tree" ] || { echo "profile.sh: no tree $tree (run bench/run.sh first)" >&2; exit 1; }
[ -x "$vok" ] || { echo "profile.sh: no vok at $vok (run bench/run.sh, or give --vok)" >&2; exit 1; }
command -v perf >/dev/null || tool=callgrind
tree=$(cd "$tree" && pwd)
vok=$(cd "$(dirname "$vok")" && pwd)/$(basename "$vok")

out=$cache/profile
mkdir -p "$out"
python3 "$here/inputs.py" "$tree" "$out/dirs" "$out/files"
mapfile -t dirs <"$out/dirs"
words=()
for d in "${dirs[@]}"; do
    if [ "$d" = . ]; then words+=("$tree/*"); else words+=("$tree/$d/*"); fi
done
cd "$out"
if [ "$tool" = perf ]; then
    perf record -q -o perf.data -- "$vok" "${opts[@]}" -o prof "${words[@]}" 2>/dev/null
    perf report -i perf.data --sort symbol --stdio --percent-limit 0.3 2>/dev/null \
        | grep -v '^#' | grep -v '^$' | sed 's/[[:space:]-]*$//' | cut -c1-200 >report.txt
    head -40 report.txt
    echo "profile.sh: full report in $out/report.txt (perf report -i $out/perf.data)"
else
    valgrind --tool=callgrind --callgrind-out-file=callgrind.out -- "$vok" "${opts[@]}" -o prof "${words[@]}" 2>/dev/null
    callgrind_annotate callgrind.out >report.txt
    head -40 report.txt
    echo "profile.sh: full report in $out/report.txt"
fi
