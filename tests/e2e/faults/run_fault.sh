#!/usr/bin/env bash
# Runs one fault case of vok: a case directory in the format of
# ../run_case.sh, with a few more files that run_case.sh does not know.
#
#   run_fault.sh VOK CASEDIR
#
# Besides what run_case.sh reads (args, in/, setup.sh, ulimit, skip_if_root,
# check.sh, expected/...), a fault case may hold:
#   timeout           seconds vok may run before it counts as hung and is
#                     killed (default 60; multiplied by VOK_TIMEOUT_SCALE)
#   sigxfsz_default   vok starts with SIGXFSZ at its default action (a
#                     process killed by it), where run_case.sh ignores it
#   closed_streams    file descriptors, e.g. "1 2", that are closed when
#                     vok starts (expected/stdout and stderr are then empty)
#   needs             paths, one per line, that must exist (e.g. /dev/full);
#                     the case is skipped where one is missing
#   limits_address_space
#                     the case gives vok a small address space, in which
#                     neither a sanitizer build nor valgrind can start:
#                     skipped when VOK_SANITIZED=1 or VOK_UNDER_VALGRIND=1
#   not_under_valgrind
#                     reason why the case means nothing under valgrind:
#                     skipped when VOK_UNDER_VALGRIND=1
#   expected/**/NAME.ref.sh, expected/**/NAME.ref.prefix.sh
#                     bash scripts, run in the case directory with CASEDIR
#                     set, whose output is the expected NAME.ref or
#                     NAME.ref.prefix (date and time masked): reports too
#                     big to check in are generated when the test runs;
#                     FAULTS_LIB names the directory of lib/report.awk
#
# The case is copied to a temporary directory, its generated expected files
# are written there, and run_case.sh runs the copy with a wrapper around VOK
# that applies the time limit and the SIGXFSZ action.
# Exit status: 0 pass, 1 fail, 77 skipped.

set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 VOK CASEDIR" >&2
    exit 2
fi
VOK=$(realpath "$1")
CASE=$(realpath "$2")
NAME=$(basename "$CASE")
HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
RUN_CASE=$HERE/../run_case.sh

if [ -f "$CASE/limits_address_space" ] &&
    { [ "${VOK_SANITIZED:-0}" = 1 ] || [ "${VOK_UNDER_VALGRIND:-0}" = 1 ]; }; then
    echo "$NAME: SKIPPED: $(head -n 1 "$CASE/limits_address_space")"
    exit 77
fi
if [ -f "$CASE/not_under_valgrind" ] && [ "${VOK_UNDER_VALGRIND:-0}" = 1 ]; then
    echo "$NAME: SKIPPED: $(head -n 1 "$CASE/not_under_valgrind")"
    exit 77
fi
if [ -f "$CASE/needs" ]; then
    while IFS= read -r path; do
        if [ -n "$path" ] && [ ! -e "$path" ]; then
            echo "$NAME: SKIPPED: $path does not exist here"
            exit 77
        fi
    done <"$CASE/needs"
fi

TMP=$(mktemp -d "${TMPDIR:-/tmp}/vok-fault.XXXXXX") || exit 1
trap 'rm -rf "$TMP"' EXIT
COPY=$TMP/$NAME
cp -a "$CASE" "$COPY" || exit 1

# Generated expected files.
export FAULTS_LIB=$HERE/lib
while IFS= read -r -d '' gen; do
    if ! (cd "$COPY" && CASEDIR=$COPY bash "$gen") >"${gen%.sh}"; then
        echo "$NAME: ${gen#"$COPY/"} failed"
        exit 1
    fi
    rm -f "$gen"
done < <(find "$COPY/expected" -type f \( -name '*.ref.sh' -o -name '*.ref.prefix.sh' \) -print0 2>/dev/null)

# The wrapper is all vok's run sees of its surroundings: PATH holds no
# tools there, so every program is named by its full path.
limit=60
[ -f "$CASE/timeout" ] && read -r limit <"$CASE/timeout"
limit=$((limit * ${VOK_TIMEOUT_SCALE:-1}))
cmd=()
TIMEOUT=$(command -v timeout || true)
[ -n "$TIMEOUT" ] && cmd+=("$TIMEOUT" -k 5 "$limit")
if [ -f "$CASE/sigxfsz_default" ]; then
    # An ignored signal stays ignored across exec in bash; env resets it.
    ENV=$(command -v env)
    if ! "$ENV" --default-signal=XFSZ true 2>/dev/null; then
        echo "$NAME: SKIPPED: env cannot reset a signal's action here"
        exit 77
    fi
    cmd+=("$ENV" --default-signal=XFSZ)
fi
cmd+=("$VOK")
closing=
if [ -f "$CASE/closed_streams" ]; then
    read -r -a fds <"$CASE/closed_streams"
    for fd in "${fds[@]}"; do closing+=" $fd>&-"; done
fi
{
    echo '#!/bin/bash'
    printf 'exec'
    printf ' %q' "${cmd[@]}"
    printf ' "$@"%s\n' "$closing"
} >"$TMP/vok"
chmod +x "$TMP/vok"

bash "$RUN_CASE" "$TMP/vok" "$COPY" | tee "$TMP/result"
status=${PIPESTATUS[0]}
if grep -q -E 'FAILED \(vok exit status (124|137)\)$' "$TMP/result"; then
    echo "$NAME: vok ran past ${limit}s and was killed: it hung"
fi
exit "$status"
