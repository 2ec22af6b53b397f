#!/usr/bin/env bash
# The web site's budget: vok -m -c -w against vok -m -c -p on one tree, and
# what the site is made of.  See bench/README.md.  Not a test.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: bench/site.sh [--tree DIR] [--runs N] [--cpus N] [--vok PATH] [--no-browser]

  --tree DIR    the tree to read as DIR/** with -m (default: the Linux 6.1
                tree, unpacked once into bench/.cache/linux-source-6.1)
  --runs N      rounds, each command once per round (default 3)
  --cpus N      run both commands on the first N processors only (taskset)
  --vok PATH    the vok binary (default: a Release build in build-bench/)
  --no-browser  leave out the time an entry page takes to open in Chromium

Each round runs "vok -m -c -p -o listed TREE/**" and then
"vok -m -c -w site -o site TREE/**" twice in bench/.cache/scratch/site/,
into an empty directory (site) and over the site it wrote (over), and
prints their wall time and peak memory; then the site's bytes per byte of
source, files per file read, the largest pages, and (bench/site_open.py)
how long entry pages take to open in headless Chromium.
EOF
}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
cache=$here/.cache
runs=3
cpus=
vok=
tree=
browser=1
while [ $# -gt 0 ]; do
    case $1 in
        --tree) tree=${2:?}; shift 2 ;;
        --runs) runs=${2:?}; shift 2 ;;
        --cpus) cpus=${2:?}; shift 2 ;;
        --vok) vok=${2:?}; shift 2 ;;
        --no-browser) browser=0; shift ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done
die() { echo "site.sh: $*" >&2; exit 1; }

mkdir -p "$cache"
if [ -z "$tree" ]; then
    tree=$cache/linux-source-6.1
    if [ ! -e "$cache/linux-source-6.1.unpacked" ]; then
        tarball=/usr/src/linux-source-6.1.tar.xz
        [ -f "$tarball" ] || die "$tarball is missing: apt-get install linux-source-6.1"
        rm -rf "$tree"
        tar -xJf "$tarball" -C "$cache"
        touch "$cache/linux-source-6.1.unpacked"
    fi
fi
tree=$(cd "$tree" && pwd)
if [ -z "$vok" ]; then
    cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release -DVOK_TESTS=OFF >/dev/null
    cmake --build "$repo/build-bench" --target vok -j 4 >/dev/null
    vok=$repo/build-bench/vok
fi
vok=$(realpath "$vok")
rusage_bin=$cache/rusage
if [ ! -x "$rusage_bin" ] || [ "$here/rusage.cpp" -nt "$rusage_bin" ]; then
    g++ -std=c++20 -O2 -Wall -Wextra -o "$rusage_bin" "$here/rusage.cpp"
fi
rusage=("$rusage_bin")
[ -z "$cpus" ] || rusage=(taskset -c "0-$((cpus - 1))" "$rusage_bin")

scratch=$cache/scratch/site
mkdir -p "$scratch"
cd "$scratch"
echo "vok $(git -C "$repo" rev-parse --short HEAD), tree $tree, ${cpus:-all} processors, $runs rounds"
printf '%-8s %-6s %8s %10s\n' round run wall_s maxrss_MB
# "site" writes into an empty directory; "over" writes over the site before.
for r in $(seq 1 "$runs"); do
    rm -rf site
    for kind in listed site over; do
        if [ $kind = listed ]; then
            args=(-m -c -p -o listed "$tree/**")
        else
            args=(-m -c -w site -o site "$tree/**")
        fi
        # Each command starts with what the one before wrote on the disk.
        sync
        read -r wall rss _ _ status < <("${rusage[@]}" "$vok" "${args[@]}" 2>/dev/null)
        [ "$status" = 0 ] || die "vok ${args[*]} ended with status $status"
        printf '%-8s %-6s %8.2f %10.0f\n' "$r" "$kind" "$wall" "$((rss / 1024))"
    done
done

python3 - "$scratch/site" "$scratch/site.ref" <<'EOF'
import os, re, sys
site, report = sys.argv[1:]
with open(report, "rb") as f:
    files = f.read().split(b"\fCross Reference files:", 1)[1].split(b"\r\n")[2:]
paths = [l.split(b": ", 1)[1] for l in files if b": " in l]
source = sum(os.path.getsize(p) for p in paths)
sizes = {n: os.path.getsize(os.path.join(site, n)) for n in os.listdir(site)}
total = sum(sizes.values())
print(f"files read {len(paths)}, source {source} bytes")
print(f"site {total} bytes in {len(sizes)} files: {total / source:.2f} bytes per byte of "
      f"source, {len(sizes) / len(paths):.3f} files per file read")
for kind, name in (("s", "listings"), ("x", "entry pages"), ("n", "name lists"),
                   ("f", "file index pages"), ("m", "name index pages")):
    mine = [v for n, v in sizes.items() if re.fullmatch(kind + r"\d+\.\w+", n)]
    if mine:
        print(f"  {name}: {len(mine)}, {sum(mine)} bytes, largest {max(mine)}")
rest = {n: v for n, v in sizes.items() if not re.fullmatch(r"[sxnfm]\d+\.\w+", n)}
print("  " + ", ".join(f"{n} {v}" for n, v in sorted(rest.items())))
print(f"largest page but a listing: {max(v for n, v in sizes.items() if not n.startswith('s'))}")
EOF
if [ $browser = 1 ]; then
    python3 "$here/site_open.py" "$scratch/site" || echo "(no page open times: see above)"
fi
