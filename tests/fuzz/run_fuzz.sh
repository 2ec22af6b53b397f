#!/usr/bin/env bash
# Runs each fuzz target for a bounded time and fails on any finding.
#
#   tests/fuzz/run_fuzz.sh BUILD_DIR SECONDS_PER_TARGET
#
# BUILD_DIR is a clang build with -DVOK_FUZZ=ON; it is configured here when
# it does not exist yet, and the targets are (re)built.  New inputs found go
# to BUILD_DIR/fuzz-work/TARGET (the seed corpus under tests/fuzz/corpus is
# only read), crashing inputs to BUILD_DIR/fuzz-artifacts/TARGET; keep a
# crashing input under tests/fuzz/regressions/TARGET/ so that the test
# suite replays it.
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS_PER_TARGET" >&2
    exit 2
fi
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" \
        -DVOK_FUZZ=ON -DVOK_TESTS=OFF -DVOK_SANITIZE=OFF >/dev/null || exit 1
fi
cmake --build "$build" -j "$jobs" --target fuzz_scanner fuzz_pipeline fuzz_modern fuzz_defs fuzz_run_modern >/dev/null || {
    echo "run_fuzz: building the fuzz targets failed" >&2
    exit 1
}
build=$(cd "$build" && pwd)

status=0
total=0
for target in fuzz_scanner fuzz_pipeline fuzz_modern fuzz_defs fuzz_run_modern; do
    case $target in
    fuzz_scanner | fuzz_modern | fuzz_defs) max_len=4096 ;;
    fuzz_pipeline | fuzz_run_modern) max_len=65536 ;;
    esac
    work=$build/fuzz-work/$target
    art=$build/fuzz-artifacts/$target
    log=$build/fuzz-$target.log
    mkdir -p "$work" "$art"
    seeds=("$here/corpus/$target")
    [ -d "$here/regressions/$target" ] && seeds+=("$here/regressions/$target")
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
        "$build/tests/fuzz/$target" \
        -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
        -dict="$here/c.dict" -print_final_stats=1 -artifact_prefix="$art/" \
        "$work" "${seeds[@]}" >"$log" 2>&1
    rc=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    found=$(find "$art" -type f | wc -l)
    echo "$target: ${execs:-?} executions in ${seconds} s, exit status $rc, $found finding(s)"
    total=$((total + ${execs:-0}))
    if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ] || [ -z "$execs" ]; then
        status=1
        echo "---- $target: last lines of $log" >&2
        tail -n 40 "$log" >&2
        find "$art" -type f -printf '  finding: %p\n' >&2
    fi
done
echo "all targets: $total executions"
exit $status
