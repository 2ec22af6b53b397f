#!/usr/bin/env bash
# Builds vok and runs the whole test suite twice: an optimised build, and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() { # build-dir, cmake options...
    local dir=$1
    shift
    cmake -S . -B "$dir" -DVOK_TESTS=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

if command -v clang-format >/dev/null; then
    echo "== clang-format"
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
fi

echo "== optimised build"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOK_SANITIZE=OFF
echo "== sanitizer build (address, undefined)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVOK_SANITIZE=ON
