#!/usr/bin/env bash
# Checks that two vok binaries write the same reports, byte for byte, over a
# big tree: the safety net for work on vok's speed.
#
#   bench/same_reports.sh VOK_A VOK_B [TREE...]
#
# Each TREE's directories become input words, as in run.sh (default: the
# generated corpus of run.sh, its src/ and its adversarial files). Both
# binaries run with the same options — -c, -c -i, none, -i, -c -n, -n -i -p,
# and today's C with -m -c and -m -i -p — and their reports are compared with the heading's date and time masked,
# together with their standard error and exit status. Prints one line per
# tree and option set; exits 1 when anything differs.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=$here/.cache
[ $# -ge 2 ] || { sed -n '2,12p' "$0" >&2; exit 2; }
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
a=$(abs "$1")
b=$(abs "$2")
shift 2
[ -x "$a" ] && [ -x "$b" ] || { echo "same_reports.sh: both binaries must exist" >&2; exit 2; }
trees=("$@")
if [ ${#trees[@]} -eq 0 ]; then
    trees=("$cache/corpus/src" "$cache/corpus/adv")
fi

work=$cache/same
rm -rf "$work"
mkdir -p "$work"
cd "$work"

mask() { sed -E 's/\t[A-Z][a-z]+day, [ 0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\t/\tDATE TIME\t/' "$1"; }

status=0
for tree in "${trees[@]}"; do
    tree=$(cd "$tree" && pwd)
    python3 "$here/inputs.py" "$tree" dirs files
    mapfile -t dirs <dirs
    words=()
    for d in "${dirs[@]}"; do
        if [ "$d" = . ]; then words+=("$tree/*"); else words+=("$tree/$d/*"); fi
    done
    for opts in "-c" "-c -i" "" "-i" "-c -n" "-n -i -p" "-m -c" "-m -i -p"; do
        read -ra o <<<"$opts"
        ea=0
        eb=0
        "$a" "${o[@]}" -o a "${words[@]}" 2>a.err || ea=$?
        "$b" "${o[@]}" -o b "${words[@]}" 2>b.err || eb=$?
        if [ "$ea" = "$eb" ] && cmp -s a.err b.err && cmp -s <(mask a.ref) <(mask b.ref); then
            echo "same:      $tree '$opts' ($(wc -c <a.ref) bytes, exit $ea)"
        else
            echo "DIFFERENT: $tree '$opts' (exit $ea and $eb)"
            cmp <(mask a.ref) <(mask b.ref) | head -1 || true
            status=1
        fi
        rm -f a.ref b.ref
    done
done
exit $status
