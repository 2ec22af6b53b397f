#!/usr/bin/env bash
# Builds vok and runs the whole test suite three times: an optimised build,
# a build with AddressSanitizer and UndefinedBehaviorSanitizer that builds
# the plain twins of the SIMD searches (VOK_NO_SIMD), so that the suite runs
# both, and a build with ThreadSanitizer, whose end-to-end cases also run on
# one and on two processors.  Ends with the tests that were skipped, and why
# (a tool or library not installed).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

skipped=$(mktemp)
# shellcheck disable=SC2317  # run by the trap
report_skipped() {
    if [ -s "$skipped" ]; then
        echo "== skipped tests"
        sort -u "$skipped"
    fi
    rm -f "$skipped"
}
trap report_skipped EXIT

# Appends "BUILD: TEST: reason" for each test ctest did not run, the reason
# being what the test said as it skipped (its SKIP line, else its last line).
note_skipped() { # build-dir, ctest-output
    local dir=$1 out=$2 log=$1/Testing/Temporary/LastTest.log name reason
    sed -n '/^The following tests did not run:/,/^[^[:space:]]/s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' \
        "$out" | while read -r name; do
        reason=$(awk -v t="$name" '
            $0 ~ /^[0-9]+\/[0-9]+ Testing: / { sub(/^[0-9]+\/[0-9]+ Testing: /, ""); cur = $0 }
            cur == t && /^<end of output>$/ { inout = 0; cur = "" }
            inout && NF { last = $0; if (!skip && /SKIP/) skip = $0 }
            cur == t && /^Output:$/ { getline; inout = 1 }
            END { print (skip != "" ? skip : last) }' "$log" 2>/dev/null)
        # A case that names itself before its reason: the name once is enough.
        reason=${reason#"${name##*.}: "}
        echo "$dir: $name: ${reason:-no reason given}" >>"$skipped"
    done
}

run_suite() { # build-dir, cmake options...
    local dir=$1
    shift
    local ctest_args=("${CTEST_ARGS[@]}")
    mkdir -p "$dir"
    echo "cmake -S . -B $dir -DVOK_TESTS=ON $*"
    cmake -S . -B "$dir" -DVOK_TESTS=ON "$@" >"$dir/configure.log" 2>&1 ||
        { cat "$dir/configure.log"; return 1; }
    if grep -q 'GoogleTest not found' "$dir/configure.log"; then
        echo "GoogleTest is not installed (Debian package libgtest-dev):" \
            "the unit tests are not built, and are skipped"
    fi
    cmake --build "$dir" -j "$jobs"
    local status=0
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${ctest_args[@]}" |
        tee "$dir/ctest.out" || status=$?
    note_skipped "$dir" "$dir/ctest.out"
    return $status
}

if command -v clang-format >/dev/null; then
    echo "== clang-format"
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
else
    echo "clang-format is not installed: the format check is skipped" |
        tee -a "$skipped"
fi

CTEST_ARGS=()
echo "== optimised build"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOK_SANITIZE=OFF
echo "== sanitizer build (address, undefined; the plain twins of the SIMD searches)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVOK_SANITIZE=ON -DVOK_NO_SIMD=ON

# Any report of a data race ends the run that makes it, with an exit status
# and the report on the error stream: the case that ran it fails.
echo "== thread sanitizer build"
start=$(date +%s)
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOK_TSAN=ON
for n in 1 2; do
    echo "== thread sanitizer build: end-to-end cases on $n processor(s)"
    CTEST_ARGS=(-L e2e -E 'e2e[.](one_cpu|fault[.]one_cpu|tree_all_modes|memcheck)')
    VOK_E2E_NCPUS=$n run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOK_TSAN=ON
done
echo "== thread sanitizer build: $(($(date +%s) - start)) s"
