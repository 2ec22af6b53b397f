#!/usr/bin/env bash
# Instructions per byte of both scanners, counted by callgrind: the steady
# figure on a shared machine.
#
#   bench/scan_cost.sh [--vok PATH] [DIR]
#
# Runs `vok -c` and `vok -m -c` over the .c files of DIR (default: the
# kernel tree's fs/, unpacked by `run.sh --kernel`), one word per directory as
# run.sh makes them, under valgrind --tool=callgrind on one processor, and
# divides the instructions of the scanner's functions (with all they call) by
# the bytes of the files; for -m, the definition recogniser that reads the
# lexer's tokens is counted on a line of its own. The default scanner is
# lines_idents_base or lines_idents_avx2 (its builds) and lines_start, many lines'
# identifiers a batch at a call, with line_idents and next_idents for the
# lines read one by one (or, in a build before them, line_idents and
# next_idents alone, or next_ident and scan_line); the reading loop's walk
# over a batch is not counted, as its loop of calls was not. A build that
# scans a line at a call finds each line's end in its reading loop: a
# second line counts the scanner with its reading loop, all of read_into
# less the table (enter_token) and the file's packing (tree_pack). The -m lexer finds the ends of lines itself, which its reading
# loop once did for it line by line (next_line's search, the splice test, a
# line's set-up): so that neither hides the other's cost, a third line counts
# the lexer with its reading loop, all of read_modern less the recogniser and
# the table (enter_token). The callgrind files stay in bench/.cache/scan_cost/.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
cache=$here/.cache
vok=$repo/build-bench/vok
tree=$cache/linux-source-6.1/fs
while [ $# -gt 0 ]; do
    case $1 in
        --vok) vok=${2:?--vok needs a path}; shift 2 ;;
        -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
        *) tree=$1; shift ;;
    esac
done
command -v valgrind >/dev/null || { echo "scan_cost.sh: valgrind is needed" >&2; exit 1; }
[ -d "$tree" ] || { echo "scan_cost.sh: no tree $tree (run bench/run.sh --kernel first)" >&2; exit 1; }
[ -x "$vok" ] || { echo "scan_cost.sh: no vok at $vok (run bench/run.sh, or give --vok)" >&2; exit 1; }
tree=$(cd "$tree" && pwd)
vok=$(cd "$(dirname "$vok")" && pwd)/$(basename "$vok")

out=$cache/scan_cost
mkdir -p "$out"
python3 "$here/inputs.py" "$tree" "$out/dirs" "$out/files"
mapfile -t dirs <"$out/dirs"
words=()
for d in "${dirs[@]}"; do
    if [ "$d" = . ]; then words+=("$tree/*"); else words+=("$tree/$d/*"); fi
done
bytes=$(tr '\n' '\0' <"$out/files" | (cd "$tree" && wc -c --files0-from=-) | tail -1 | awk '{ print $1 }')
# The last of the processors this script may run on (pin it with taskset to
# keep it off processors others use).
one_cpu=()
if command -v taskset >/dev/null; then
    cpus=$(taskset -pc $$ | sed 's/.*: //')
    last=${cpus##*[,-]}
    one_cpu=(taskset -c "$last")
fi

# cost NAME FUNCTIONS-REGEX [--part LABEL REGEX] [--less LABEL REGEX MINUS-REGEX]
# -- VOK-ARGS...: the scanner's share of one run, and each named part's on a
# line of its own; a part given with --less is REGEX's count less MINUS-REGEX's.
# No blank in a label ("_" stands for one) or a pattern.
cost() {
    local name=$1 funcs=$2 parts=() less=()
    shift 2
    while [ "$1" = --part ]; do
        parts+=("$2" "$3")
        shift 3
    done
    while [ "$1" = --less ]; do
        less+=("$2" "$3" "$4")
        shift 4
    done
    shift
    (cd "$out" && "${one_cpu[@]}" valgrind --tool=callgrind --callgrind-out-file="$name.callgrind" \
        -- "$vok" "$@" -o "$name" >/dev/null 2>&1)
    callgrind_annotate --inclusive=yes --threshold=100 "$out/$name.callgrind" 2>/dev/null |
        awk -v f="$funcs" -v b="$bytes" -v n="$name" -v parts="${parts[*]}" -v less="${less[*]}" '
        BEGIN { np = split(parts, p, " ") / 2; nl = split(less, l, " ") / 3 }
        /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
        $2 ~ /\(/ && !seen[$0]++ {
            c = $1; gsub(",", "", c)
            if ($0 ~ f) scan += c
            for (i = 1; i <= np; ++i) if ($0 ~ p[2 * i]) part[i] += c
            for (i = 1; i <= nl; ++i) {
                if ($0 ~ l[3 * i - 1]) whole[i] += c
                if ($0 ~ l[3 * i]) minus[i] += c
            }
        }
        END {
            printf "%-8s %6.2f instructions a byte in the scanner, %6.2f in all (%d bytes)\n",
                   n, scan / b, total / b, b
            for (i = 1; i <= np; ++i)
                printf "%-8s %6.2f instructions a byte in the %s\n", "", part[i] / b, p[2 * i - 1]
            for (i = 1; i <= nl; ++i) {
                label = l[3 * i - 2]
                gsub("_", " ", label)
                printf "%-8s %6.2f instructions a byte in the %s\n", "", (whole[i] - minus[i]) / b, label
            }
        }'
}

cost default ':(next_idents?|line_idents|scan_line|lines_idents_[a-z0-9]+|lines_start)\(' \
    --less scanner_with_its_reading_loop ':.anonymous.namespace.::read_into\(' ':(enter_token|tree_pack)\(' \
    -- -c "${words[@]}"
# The -m lexer: its tokens, the identifiers' keys and the logical lines'
# set-up and splicing, with all they call; the definition recogniser that
# reads its tokens apart.
cost modern ':(next_modern_tokens?|modern_tokens_(short|long)|take_modern_ident|next_modern_ident|modern_line|splice_add|splice_line_of)\(' \
    --part recogniser ':defs_(start|token|ident|line_end|end)\(' \
    --less lexer_with_its_reading_loop ':.anonymous.namespace.::read_modern\(' ':(defs_(start|token|ident|line_end|end)|enter_token)\(' \
    -- -m -c "${words[@]/%/.c}"
