#!/usr/bin/env bash
# Runs every vok invocation of the end-to-end suite under valgrind's
# memcheck and fails on any error it reports.
#
#   memcheck.sh VOK [JOBS]
#
# VOK is replaced, for each case, by a wrapper that runs it as
#   valgrind --tool=memcheck --error-exitcode=99 --leak-check=full ...
# with one log file per process (memcheck.supp says what is suppressed,
# and why).  The cases are those of ../cases (through
# ../run_case.sh), of ./cases (through ./run_fault.sh, with their time
# limits stretched) and the print-queue scripts of ../spool.  Every valgrind
# log must be empty, and every case must pass under valgrind as it does
# without it (a memcheck error also turns vok's exit status into 99); a
# case that fails without valgrind too is listed but left to its own test.
# Cases that give vok a small address space are left out: valgrind cannot
# start in it.  JOBS cases run at a time (default: the number of cores).
# Exit status: 0 no error, 1 an error or a failed case, 77 skipped (no
# valgrind, or VOK is a sanitizer build: VOK_SANITIZED=1).
# VOK_MEMCHECK_KEEP=1 keeps the logs and outputs (their directory is shown).

set -u

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 VOK [JOBS]" >&2
    exit 2
fi
VOK=$(realpath "$1")
JOBS=${2:-$(nproc 2>/dev/null || echo 2)}
HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
E2E=$(dirname "$HERE")

VALGRIND=$(command -v valgrind || true)
if [ -z "$VALGRIND" ]; then
    echo "SKIPPED: valgrind is not installed (Debian package valgrind)"
    exit 77
fi
if [ "${VOK_SANITIZED:-0}" = 1 ]; then
    echo "SKIPPED: a sanitizer build of vok cannot run under valgrind"
    exit 77
fi
if [ ! -x "$VOK" ]; then
    echo "no executable $VOK" >&2
    exit 1
fi

TMP=$(mktemp -d "${TMPDIR:-/tmp}/vok-memcheck.XXXXXX") || exit 1
if [ "${VOK_MEMCHECK_KEEP:-0}" = 1 ]; then
    echo "logs and outputs kept in $TMP"
else
    trap 'rm -rf "$TMP"' EXIT
fi
LOGS=$TMP/logs
OUT=$TMP/out
mkdir "$LOGS" "$OUT" || exit 1

# The cases run vok with PATH emptied of tools: every program is named by
# its full path.  %q{VOK_MEMCHECK_CASE} puts the case's name in the log's.
WRAP=$TMP/vok
{
    echo '#!/bin/bash'
    printf 'exec %q -q --tool=memcheck --error-exitcode=99 --leak-check=full' "$VALGRIND"
    printf ' --suppressions=%q' "$HERE/memcheck.supp"
    printf ' --log-file=%q' "$LOGS/%q{VOK_MEMCHECK_CASE}.%p.log"
    printf ' %q "$@"\n' "$VOK"
} >"$WRAP"
chmod +x "$WRAP"

# run_one KIND PATH: one case or script, its output and status into $OUT.
run_one() {
    local kind=$1 path=$2 id
    id=$kind.$(basename "$path")
    (
        export VOK_MEMCHECK_CASE=$id VOK_UNDER_VALGRIND=1 VOK_TIMEOUT_SCALE=30
        case $kind in
            case) bash "$E2E/run_case.sh" "$WRAP" "$path" ;;
            fault) bash "$HERE/run_fault.sh" "$WRAP" "$path" ;;
            script) bash "$path" "$WRAP" ;;
        esac
    ) >"$OUT/$id.out" 2>&1
    echo $? >"$OUT/$id.status"
}

work=()
for dir in "$E2E"/cases/*/; do
    [ -f "$dir/expected/status" ] && work+=("case ${dir%/}")
done
for dir in "$HERE"/cases/*/; do
    [ -f "$dir/expected/status" ] && work+=("fault ${dir%/}")
done
for script in "$E2E"/spool/spool_test.sh "$E2E"/spool/fcb_test.sh; do
    [ -f "$script" ] && work+=("script $script")
done

start=$(date +%s)
for item in "${work[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do
        wait -n
    done
    run_one "${item%% *}" "${item#* }" &
done
wait

# A case that fails under valgrind is run once more without it: one that
# fails there too is its own test's finding, not memcheck's.
native_status() {
    local kind=$1 path=$2
    case $kind in
        case) bash "$E2E/run_case.sh" "$VOK" "$path" ;;
        fault) bash "$HERE/run_fault.sh" "$VOK" "$path" ;;
        script) bash "$path" "$VOK" ;;
    esac >/dev/null 2>&1
    echo $?
}

passed=0 skipped=0 failed=0 failing_anyway=0
for item in "${work[@]}"; do
    kind=${item%% *}
    path=${item#* }
    id=$kind.$(basename "$path")
    status=$(cat "$OUT/$id.status")
    case $status in
        0) passed=$((passed + 1)) ;;
        77) skipped=$((skipped + 1)); echo "skipped: $id: $(tail -n 1 "$OUT/$id.out")" ;;
        *)
            if [ "$(native_status "$kind" "$path")" != 0 ]; then
                failing_anyway=$((failing_anyway + 1))
                echo "not counted: $id fails without valgrind as well"
            else
                failed=$((failed + 1))
                echo "==== FAILED under valgrind only: $id (status $status)"
                tail -n 40 "$OUT/$id.out"
            fi
            ;;
    esac
done

errors=0
for log in "$LOGS"/*.log; do
    [ -e "$log" ] || continue
    if [ -s "$log" ]; then
        errors=$((errors + 1))
        echo "==== valgrind reported on $(basename "$log"):"
        head -n 60 "$log"
    fi
done
runs=$(find "$LOGS" -name '*.log' | wc -l)

echo "memcheck: $runs runs of vok in ${#work[@]} cases ($passed passed," \
    "$skipped skipped, $failed failed under valgrind only, $failing_anyway" \
    "failing without it too), $errors logs with errors, $(($(date +%s) - start)) s"
if [ "$runs" -eq 0 ]; then
    echo "memcheck: vok never ran under valgrind"
    exit 1
fi
[ "$failed" -eq 0 ] && [ "$errors" -eq 0 ]
