#!/usr/bin/env bash
# Benchmark of vok against cat, wc -w and ctags -x over the same C files.
# See bench/README.md. Not a test: nothing here runs in CI.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: bench/run.sh [--corpus DIR | --kernel] [--runs N] [--cpus N]
                    [--vok PATH | --commit REV] [--beside REV] [--scratch DIR]
                    [--no-ctags] [--modern]

  --corpus DIR  measure the generated corpus in DIR (made by gen_corpus.py with
                its defaults when DIR does not exist yet), or any tree of C files
                (a directory without corpus.stamp). Default: bench/.cache/corpus
  --kernel      measure the Linux 6.1 tree of the Debian package linux-source-6.1
                (unpacked once into bench/.cache/linux-source-6.1)
  --runs N      rounds of measurement, each command once per round (default 5)
  --cpus N      run every command on the first N processors only (taskset), to
                see how vok's worker threads fare on a small machine
  --vok PATH    the vok binary to measure (default: a Release build of this
                checkout in build-bench/, built or brought up to date first)
  --commit REV  measure vok as of a commit: its tree (git archive) is built
                with Release in bench/.cache/build-REV/
  --beside REV  measure vok as of commit REV as well, built as --commit builds
                it: each of vok -c, vok -c -i, vok and vok -i (and vok -m -c
                and vok -m, when that build knows -m) is followed in every
                round by "REV: vok ...", the same command run by that build,
                and the table gives their ratios
  --scratch DIR where vok writes its reports (default bench/.cache/scratch/;
                /dev/shm takes the disk's write-back out of the measurement)
  --no-ctags    leave out ctags -x (it is the slowest command by far)
  --modern      today's C (-m): the .c and .h files of the tree, named by one
                word "DIR/*" per directory against one word "TREE/**"

Every directory that holds .c files is one input word "DIR/*" of vok; cat,
wc -w and ctags -x get the same files as arguments, in the order vok reads
them. All commands run once per round, round after round (A B C ... A B C
...); the table shows medians. Raw samples and the table are kept in
bench/.cache/results/.
EOF
}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
cache=$here/.cache
runs=5
corpus=
kernel=0
vok=
ctags=1
modern=0
cpus=
commit=
beside=
beside_rev=
scratch_root=

while [ $# -gt 0 ]; do
    case $1 in
        --corpus) corpus=${2:?--corpus needs a directory}; shift 2 ;;
        --kernel) kernel=1; shift ;;
        --runs) runs=${2:?--runs needs a number}; shift 2 ;;
        --vok) vok=${2:?--vok needs a path}; shift 2 ;;
        --commit) commit=${2:?--commit needs a revision}; shift 2 ;;
        --beside) beside=${2:?--beside needs a revision}; shift 2 ;;
        --no-ctags) ctags=0; shift ;;
        --modern) modern=1; shift ;;
        --scratch) scratch_root=${2:?--scratch needs a directory}; shift 2 ;;
        --cpus) cpus=${2:?--cpus needs a number}; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done
case $runs in ''|*[!0-9]*|0) echo "run.sh: --runs wants a positive number" >&2; exit 2 ;; esac
case $cpus in '') ;; *[!0-9]*|0) echo "run.sh: --cpus wants a positive number" >&2; exit 2 ;; esac
if [ "$kernel" = 1 ] && [ -n "$corpus" ]; then
    echo "run.sh: --kernel and --corpus exclude each other" >&2; exit 2
fi

die() { echo "run.sh: $*" >&2; exit 1; }
note() { echo "run.sh: $*" >&2; }

mkdir -p "$cache/results"

# ---------------------------------------------------------------- tools
command -v python3 >/dev/null || die "python3 is needed"
command -v g++ >/dev/null || die "g++ is needed (for the small timing wrapper)"
if [ "$ctags" = 1 ]; then
    ctags --version 2>/dev/null | grep -q 'Universal Ctags' \
        || die "Universal Ctags is needed: apt-get install universal-ctags (or pass --no-ctags)"
fi

rusage_bin=$cache/rusage
if [ ! -x "$rusage_bin" ] || [ "$here/rusage.cpp" -nt "$rusage_bin" ]; then
    g++ -std=c++20 -O2 -Wall -Wextra -o "$rusage_bin" "$here/rusage.cpp" || die "cannot build the timing wrapper"
fi
rusage=("$rusage_bin")
ncpu=$(nproc)
if [ -n "$cpus" ]; then
    command -v taskset >/dev/null || die "--cpus needs taskset (util-linux)"
    [ "$cpus" -le "$ncpu" ] || die "--cpus $cpus: this machine has $ncpu processors available"
    rusage=(taskset -c "0-$((cpus - 1))" "$rusage_bin")
fi

# build_commit REV: builds vok of commit REV (its tree unpacked with git
# archive) in bench/.cache/build-REV/ and sets built_rev and built_vok.
build_commit() {
    built_rev=$(git -C "$repo" rev-parse --short "$1^{commit}") || die "no commit $1"
    local src=$cache/src-$built_rev bdir=$cache/build-$built_rev
    if [ ! -d "$src" ]; then
        mkdir -p "$src.tmp"
        git -C "$repo" archive "$built_rev" | tar -x -C "$src.tmp"
        mv "$src.tmp" "$src"
    fi
    note "building vok (Release) of commit $built_rev in $bdir"
    cmake -S "$src" -B "$bdir" -DCMAKE_BUILD_TYPE=Release -DVOK_TESTS=OFF >"$cache/build.log" 2>&1 \
        && cmake --build "$bdir" -j"$(nproc)" --target vok >>"$cache/build.log" 2>&1 \
        || { tail -20 "$cache/build.log" >&2; die "building vok failed (log: $cache/build.log)"; }
    built_vok=$bdir/vok
    [ -x "$built_vok" ] || built_vok=$(find "$bdir" -name vok -type f -perm -u+x -print -quit)
    [ -n "$built_vok" ] && [ -x "$built_vok" ] || die "no vok binary in $bdir"
}

vok_given=$vok
[ -z "$vok" ] || [ -z "$commit" ] || die "--vok and --commit exclude each other"
vok_beside=
if [ -n "$beside" ]; then
    build_commit "$beside"
    beside_rev=$built_rev
    vok_beside=$built_vok
fi
if [ -n "$commit" ]; then
    build_commit "$commit"
    rev=$built_rev
    vok=$built_vok
    vok_given=$vok
elif [ -z "$vok" ]; then
    bdir=$repo/build-bench
    note "building vok (Release) in $bdir"
    cmake -S "$repo" -B "$bdir" -DCMAKE_BUILD_TYPE=Release >"$cache/build.log" 2>&1 \
        && cmake --build "$bdir" -j"$(nproc)" --target vok >>"$cache/build.log" 2>&1 \
        || { tail -20 "$cache/build.log" >&2; die "building vok failed (log: $cache/build.log)"; }
    vok=$bdir/vok
    [ -x "$vok" ] || vok=$(find "$bdir" -name vok -type f -perm -u+x -print -quit)
fi
[ -n "$vok" ] && [ -x "$vok" ] || die "no vok binary (give one with --vok PATH)"
vok=$(cd "$(dirname "$vok")" && pwd)/$(basename "$vok")

# ---------------------------------------------------------------- the tree
adv=
if [ "$kernel" = 1 ]; then
    tarball=/usr/src/linux-source-6.1.tar.xz
    tree=$cache/linux-source-6.1
    if [ ! -e "$cache/linux-source-6.1.unpacked" ]; then
        [ -f "$tarball" ] || die "$tarball is missing: apt-get install linux-source-6.1"
        note "unpacking $tarball into $cache (once)"
        rm -rf "$tree"
        tar -xJf "$tarball" -C "$cache"
        [ -d "$tree" ] || die "the tarball did not hold linux-source-6.1/"
        touch "$cache/linux-source-6.1.unpacked"
    fi
    main=$tree
    name=linux-source-6.1
else
    corpus=${corpus:-$cache/corpus}
    if [ ! -e "$corpus" ]; then
        note "generating the corpus in $corpus"
        python3 "$here/gen_corpus.py" --out "$corpus" >&2
    fi
    [ -d "$corpus" ] || die "$corpus is not a directory"
    corpus=$(cd "$corpus" && pwd)
    if [ -f "$corpus/corpus.stamp" ]; then
        main=$corpus/src
        adv=$corpus/adv
        name="generated ($(cat "$corpus/corpus.stamp"))"
    else
        main=$corpus
        name=$corpus
    fi
fi
main=$(cd "$main" && pwd)

tag=$(basename "$main")
[ "$tag" = src ] && tag=$(basename "$(dirname "$main")")
scratch=${scratch_root:-$cache/scratch}/$tag
rm -rf "$scratch"
mkdir -p "$scratch"

inputs_mode=()
[ "$modern" = 1 ] && inputs_mode=(--modern)
python3 "$here/inputs.py" "${inputs_mode[@]}" "$main" "$scratch/dirs" "$scratch/files"
mapfile -t files <"$scratch/files"
mapfile -t dirs <"$scratch/dirs"
[ ${#files[@]} -gt 0 ] || die "no .c files under $main"
words=()
for d in "${dirs[@]}"; do
    if [ "$d" = . ]; then words+=("$main/*"); else words+=("$main/$d/*"); fi
done

# The argument lists: one word per directory for vok, every file for the
# others. Raise the stack limit (which sets the room for arguments) and
# check that both lists fit.
hard=$(ulimit -Hs)
if [ "$hard" = unlimited ] || [ "$hard" -ge 262144 ]; then ulimit -s 262144; fi
argmax=$(getconf ARG_MAX)
envbytes=$(env | wc -c)
filebytes=$(awk '{ n += length($0) + 1 + 8 } END { print n + 0 }' "$scratch/files")
wordbytes=$(printf '%s\n' "${words[@]}" | awk '{ n += length($0) + 1 + 8 } END { print n + 0 }')
for pair in "file list:$filebytes" "vok word list:$wordbytes"; do
    what=${pair%%:*}; n=${pair##*:}
    [ $((n + envbytes + 65536)) -lt "$argmax" ] \
        || die "the $what takes $n bytes, more than ARG_MAX $argmax allows"
done

sizes=$(tr '\n' '\0' <"$scratch/files" | (cd "$main" && wc -c --files0-from=-) | sort -n)
bytes=$(printf '%s\n' "$sizes" | tail -1 | awk '{ print $1 }')
largest=$(printf '%s\n' "$sizes" | tail -2 | head -1 | awk '{ print $1 }')

if locale -a 2>/dev/null | grep -qix 'c.utf-\?8'; then export LC_ALL=C.UTF-8; else export LC_ALL=C; fi

# ---------------------------------------------------------------- commands
# Each command is a label and a function that runs it under the wrapper and
# prints the wrapper's line.
# Two runs begun in the same second (on different processors) keep files of
# their own: the name is taken with noclobber, a number added until it is new.
stamp=$cache/results/$tag-$(date +%Y%m%d-%H%M%S)
samples=$stamp.samples n=1
until (set -C && : >"$samples") 2>/dev/null; do
    n=$((n + 1))
    samples=$stamp-$n.samples
done

m_cat() { (cd "$main" && "${rusage[@]}" cat "${files[@]}"); }
m_wc() { (cd "$main" && "${rusage[@]}" wc -w "${files[@]}"); }
m_ctags() { (cd "$main" && "${rusage[@]}" ctags -x "${files[@]}"); }
# m_vok OUTNAME ERRFILE ARGS... — vok in the scratch directory, report OUTNAME.ref
m_vok() {
    local out=$1 err=$2
    shift 2
    (cd "$scratch" && "${rusage[@]}" "$vok" "$@" -o "$out" 2>"$err")
}
# m_beside LABEL: the vok of --beside runs the command LABEL names
m_beside() {
    local vok=$vok_beside
    case $1 in
        "vok -c") m_vok bc8 "$scratch/bc8.err" -c "${words[@]}" ;;
        "vok -c -i") m_vok bc31 "$scratch/bc31.err" -c -i "${words[@]}" ;;
        "vok") m_vok bs8 "$scratch/bs8.err" "${words[@]}" ;;
        "vok -i") m_vok bs31 "$scratch/bs31.err" -i "${words[@]}" ;;
        "vok -m -c") m_vok bm8c "$scratch/bm8c.err" -m -c "${words[@]/%/.c}" ;;
        "vok -m") m_vok bm8 "$scratch/bm8.err" -m "${words[@]/%/.c}" ;;
        *) die "unknown label $1" ;;
    esac
}

labels=("cat" "wc -w")
# Each -m command runs right after the same command without -m, so that
# both follow alike (the page cache, the reports just written).
# A build from before -m would only print its usage: its -m commands are
# left out.
beside_modern=0
if [ -n "$vok_beside" ]; then
    case $("$vok_beside" 2>&1 || true) in *" -m "*) beside_modern=1 ;; esac
fi
for v in "vok -c" "vok -m -c" "vok -c -i" "vok" "vok -m" "vok -i"; do
    labels+=("$v")
    [ -z "$vok_beside" ] || { [[ $v == *-m* ]] && [ "$beside_modern" = 0 ]; } ||
        labels+=("$beside_rev: $v")
done
# Today's C: the same files by one word per directory, and by one for all.
[ "$modern" = 1 ] && labels=("cat" "wc -w" "vok -m -c DIR/*" "vok -m -c TREE/**")
[ "$ctags" = 1 ] && labels+=("ctags -x")
if [ -n "$adv" ] && [ "$modern" = 0 ]; then
    for f in sorted shuffled longline; do
        [ -f "$adv/$f/$f.c" ] || die "$adv/$f/$f.c is missing"
    done
    labels+=("sorted: vok -c" "shuffled: vok -c" "sorted: vok -c -i" "shuffled: vok -c -i"
             "sorted: vok" "shuffled: vok" "longline: wc -w" "longline: vok -c" "longline: vok -c -i")
fi

run_label() {
    case $1 in
        "cat") m_cat ;;
        "wc -w") m_wc ;;
        "ctags -x") m_ctags ;;
        "vok -c") m_vok c8 "$scratch/c8.err" -c "${words[@]}" ;;
        "vok -c -i") m_vok c31 "$scratch/c31.err" -c -i "${words[@]}" ;;
        "vok") m_vok s8 "$scratch/s8.err" "${words[@]}" ;;
        "vok -i") m_vok s31 "$scratch/s31.err" -i "${words[@]}" ;;
        # With -m a word "DIR/*" would take the headers too: "DIR/*.c" names
        # the very files the default reads.
        "vok -m -c") m_vok m8c "$scratch/m8c.err" -m -c "${words[@]/%/.c}" ;;
        "vok -m") m_vok m8 "$scratch/m8.err" -m "${words[@]/%/.c}" ;;
        "vok -m -c DIR/*") m_vok mdirs "$scratch/mdirs.err" -m -c "${words[@]}" ;;
        "vok -m -c TREE/**") m_vok mtree "$scratch/mtree.err" -m -c "$main/**" ;;
        "sorted: vok -c") m_vok adv "$scratch/adv.err" -c "$adv/sorted/*" ;;
        "shuffled: vok -c") m_vok adv "$scratch/adv.err" -c "$adv/shuffled/*" ;;
        "sorted: vok -c -i") m_vok adv "$scratch/adv.err" -c -i "$adv/sorted/*" ;;
        "shuffled: vok -c -i") m_vok adv "$scratch/adv.err" -c -i "$adv/shuffled/*" ;;
        "sorted: vok") m_vok adv "$scratch/adv.err" "$adv/sorted/*" ;;
        "shuffled: vok") m_vok adv "$scratch/adv.err" "$adv/shuffled/*" ;;
        "longline: wc -w") "${rusage[@]}" wc -w "$adv/longline/longline.c" ;;
        "longline: vok -c") m_vok adv "$scratch/adv.err" -c "$adv/longline/*" ;;
        "longline: vok -c -i") m_vok adv "$scratch/adv.err" -c -i "$adv/longline/*" ;;
        "$beside_rev: "*) m_beside "${1#"$beside_rev: "}" ;;
        *) die "unknown label $1" ;;
    esac
}

{
    echo "#tree $name"
    echo "#files ${#files[@]}"
    echo "#dirs ${#dirs[@]}"
    echo "#bytes $bytes"
    echo "#largest $largest"
    echo "#runs $runs"
    echo "#cores $ncpu"
    [ -z "$cpus" ] || echo "#cpus $cpus"
    echo "#cpu $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
    echo "#os $(uname -sr)"
    echo "#locale $LC_ALL"
    echo "#date $(date '+%Y-%m-%d %H:%M %Z')"
    echo "#vok $vok"
    [ -z "$vok_beside" ] || echo "#beside $beside_rev $vok_beside"
    if [ -n "$commit" ]; then
        echo "#commit $rev"
    elif [ -z "$vok_given" ] && git -C "$repo" rev-parse --short HEAD >/dev/null 2>&1; then
        echo "#commit $(git -C "$repo" rev-parse --short HEAD)$(git -C "$repo" status --porcelain -- src CMakeLists.txt | grep -q . && echo ' with uncommitted changes in src/')"
    fi
} >>"$samples"

note "$name: ${#files[@]} files in ${#dirs[@]} directories, $bytes bytes; $runs rounds of ${#labels[@]} commands"
note "warming the page cache"
(cd "$main" && cat "${files[@]}" >/dev/null)
[ -n "$adv" ] && cat "$adv"/*/*.c >/dev/null

# Peak RSS of vok on an empty file: the program's own floor.
mkdir -p "$scratch/empty"
: >"$scratch/empty/empty.c"
base=$( (cd "$scratch" && "${rusage[@]}" "$vok" -c -o base "empty/*" 2>/dev/null) | awk '{ print $2 }')
echo "#base_rss_kb $base" >>"$samples"

# round_order R: the labels in round R's order.  A command and the same
# command of the --beside build run one after the other, the beside build
# second in odd rounds and first in even ones: on many processors the run
# after a long one of one thread (wc -w) is the slower, as the idle
# processors wake.
round_order() {
    local i=0 n=${#labels[@]}
    order=()
    while [ $i -lt $n ]; do
        local l=${labels[$i]} next=${labels[$((i + 1))]:-}
        if [ -n "$vok_beside" ] && [ "$next" = "$beside_rev: $l" ] && [ $(($1 % 2)) = 0 ]; then
            order+=("$next" "$l")
            i=$((i + 2))
        else
            order+=("$l")
            i=$((i + 1))
        fi
    done
}

for ((r = 1; r <= runs; r++)); do
    round_order "$r"
    for label in "${order[@]}"; do
        line=$(run_label "$label")
        read -r wall rss user sys status <<<"$line"
        printf '%s\t%d\t%s\t%s\t%s\t%s\t%s\n' "$label" "$r" "$wall" "$rss" "$user" "$sys" "$status" >>"$samples"
        printf '  round %d/%d  %-20s %8.3f s %8d KiB%s\n' "$r" "$runs" "$label" "$wall" "$rss" \
            "$([ "$status" = 0 ] || echo "  exit $status")" >&2
    done
done

# Beyond its banner (the first line), vok should have said nothing.
for e in "$scratch"/*.err; do
    if [ "$(tail -n +2 "$e" | head -c 1 | wc -c)" -gt 0 ]; then
        note "vok said on stderr ($(basename "$e")):"
        tail -n +2 "$e" | head -5 >&2
    fi
done

if [ "$modern" = 1 ]; then
    # Both ways must have read every file of the list, each once.
    for out in mdirs mtree; do
        listed=$(tr -d '\r' <"$scratch/$out.ref" | sed -n '/^\fCross Reference files:/,$p' |
            sed -n "s|^.\{8\}: $main/||p" | LC_ALL=C sort)
        [ "$listed" = "$(LC_ALL=C sort "$scratch/files")" ] ||
            note "$out.ref does not list the files of the tree (see $scratch/files)"
    done
fi

note "counting references and keys in the reports"
for item in "vok -c:c8:8:combined" "vok -c -i:c31:31:combined" "vok:s8:8:separate" "vok -i:s31:31:separate"; do
    IFS=: read -r label out len mode <<<"$item"
    if [ -f "$scratch/$out.ref" ]; then
        echo "#refs $label $(python3 "$here/tally.py" count "$scratch/$out.ref" "$len" "$mode")" >>"$samples"
    fi
done

table=${samples%.samples}.md
python3 "$here/tally.py" table "$samples" | tee "$table"
note "samples: $samples"
note "table:   $table"
