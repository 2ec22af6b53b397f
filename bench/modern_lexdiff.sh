#!/usr/bin/env bash
# How closely vok -m reads real C: its occurrences against clang's raw
# lexer, file by file, as multisets of (file, line, first 31 characters of
# the name), with -i.  Not part of the test suite.
#
#   bench/modern_lexdiff.sh [--jobs N] [--show N] BUILD_DIR TREE...
#
# BUILD_DIR holds vok and lexdiff (a normal build with the tests).  Every
# regular file named *.c under each TREE is compared; the table gives, per
# tree and in all, clang's and vok's occurrences, those they share, and
# precision (shared / vok's) and recall (shared / clang's).  The first
# differing occurrences of each tree follow the table.
set -euo pipefail

jobs=6
show=20
while [ $# -gt 0 ]; do
    case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --show) show=$2; shift 2 ;;
    *) break ;;
    esac
done
if [ $# -lt 2 ]; then
    echo "usage: $0 [--jobs N] [--show N] BUILD_DIR TREE..." >&2
    exit 2
fi
build=$(cd "$1" && pwd)
shift
for tool in vok lexdiff; do
    [ -x "$build/$tool" ] || { echo "$0: no $build/$tool" >&2; exit 2; }
done
command -v clang-14 >/dev/null || { echo "$0: clang-14 is needed" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf '%-28s %7s %10s %10s %10s %9s %9s\n' tree files clang vok shared precision recall
all=(0 0 0 0)
for tree in "$@"; do
    name=$(basename "$tree")
    find "$tree" -type f -name '*.c' -print0 | sort -z >"$scratch/list"
    rm -rf "$scratch/out" && mkdir -p "$scratch/out"
    # Chunks of files, each compared by one lexdiff in a work directory of its own.
    xargs -0 -n 100 -P "$jobs" bash -c '
        out=$(mktemp -d "$0/out/chunk.XXXXXX")
        "$1/lexdiff" --vok "$1/vok" --show 1000 --work "$out/work" "${@:2}" >"$out/result" || true
        rm -rf "$out/work"' "$scratch" "$build" <"$scratch/list"
    read -r f c v m < <(cat "$scratch"/out/*/result | awk '
        $1 == "files" { f += $2; c += $4; v += $6; m += $8 }
        END { print f + 0, c + 0, v + 0, m + 0 }')
    all=($((all[0] + f)) $((all[1] + c)) $((all[2] + v)) $((all[3] + m)))
    awk -v n="$name" -v f="$f" -v c="$c" -v v="$v" -v m="$m" 'BEGIN {
        printf "%-28s %7d %10d %10d %10d %8.4f%% %8.4f%%\n", n, f, c, v, m,
            v ? 100 * m / v : 100, c ? 100 * m / c : 100 }'
    cat "$scratch"/out/*/result | grep -v '^files ' | head -n "$show" >"$scratch/diff-$name" || true
done
awk -v f="${all[0]}" -v c="${all[1]}" -v v="${all[2]}" -v m="${all[3]}" 'BEGIN {
    printf "%-28s %7d %10d %10d %10d %8.4f%% %8.4f%%\n", "all", f, c, v, m,
        v ? 100 * m / v : 100, c ? 100 * m / c : 100 }'
for tree in "$@"; do
    name=$(basename "$tree")
    if [ -s "$scratch/diff-$name" ]; then
        echo
        echo "first differences in $name:"
        sed "s|^$tree/||" "$scratch/diff-$name"
    fi
done
