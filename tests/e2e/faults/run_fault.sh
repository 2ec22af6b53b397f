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
#   stop              "SIGNAL WHEN": vok is sent SIGNAL (INT, TERM, HUP,
#                     KILL) part way through the run.  WHEN "writing": once
#                     a report's hidden file (.NAME.ref.vok-*) is in the
#                     working directory; vok's standard output then goes
#                     into a pipe that is never read, so that a run of
#                     enough "Processing" lines (-v) cannot end before it
#                     (expected/stdout is empty).  WHEN "printing": once
#                     vok runs lp, a stand-in put on PATH that waits to be
#                     stopped
#   small_fs          "SIZE DIR": DIR, which setup.sh makes, is a file
#                     system of its own, SIZE big (tmpfs size=SIZE) while
#                     vok runs (in a mount namespace of its own: unshare
#                     -rm); what vok left on it is copied into DIR
#                     afterwards.  Skipped where unshare cannot do it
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

# The wrapper that stops vok part way: it runs vok in the background (its
# stop signals at their default action, as a background job has SIGINT
# ignored), waits for the moment the case names, sends the signal and
# waits for vok to end, within the time limit.
write_stop_wrapper() {
    local sleep_cmd env_cmd cat_cmd
    sleep_cmd=$(command -v sleep)
    cat_cmd=$(command -v cat)
    env_cmd=$(command -v env)
    if ! "$env_cmd" --default-signal=INT,TERM,HUP true 2>/dev/null; then
        echo "$NAME: SKIPPED: env cannot reset a signal's action here"
        exit 77
    fi
    mkdir "$TMP/lp"
    if [ "$stop_when" = printing ]; then
        {
            echo '#!/bin/bash'
            printf 'echo $$ >%q\n' "$TMP/lp.pid"
            printf 'exec %q 60\n' "$sleep_cmd"
        } >"$TMP/lp/lp"
        chmod +x "$TMP/lp/lp"
    else
        mkfifo "$TMP/held-stdout"
    fi
    {
        echo '#!/bin/bash'
        echo 'shopt -s nullglob dotglob'
        printf 'tmp=%q limit=%q when=%q sig=%q\n' "$TMP" "$limit" "$stop_when" "$stop_signal"
        printf 'PATH=$tmp/lp:$PATH\n'
        printf 'sleep_cmd=%q cat_cmd=%q tsan=%q\n' "$sleep_cmd" "$cat_cmd" "${VOK_TSAN:-0}"
        # shellcheck disable=SC2016  # written as it stands
        printf '%s\n' \
            'if [ "$when" = writing ]; then' \
            '    exec 3<>"$tmp/held-stdout"' \
            "    $(printf '%q ' "$env_cmd" --default-signal=INT,TERM,HUP "${cmd[@]}")"'"$@" >"$tmp/held-stdout" &' \
            'else' \
            "    $(printf '%q ' "$env_cmd" --default-signal=INT,TERM,HUP "${cmd[@]}")"'"$@" &' \
            'fi' \
            'pid=$!' \
            '# What bash says of a job killed is not vok'"'"'s to say.' \
            'exec 4>&2 2>/dev/null' \
            'ready() {' \
            '    if [ "$when" = writing ]; then' \
            '        for f in .*.vok-*; do return 0; done' \
            '        return 1' \
            '    fi' \
            '    [ -s "$tmp/lp.pid" ]' \
            '}' \
            'for ((i = 0; i < limit * 100; i++)); do' \
            '    ready && break' \
            '    kill -0 $pid 2>/dev/null || break' \
            '    "$sleep_cmd" 0.01' \
            'done' \
            'kill -s "$sig" $pid 2>/dev/null || echo "the run ended before it could be stopped" >&4' \
            '# ThreadSanitizer holds a signal back until the call the thread is in' \
            '# returns, and a write to a pipe nobody reads never does: there the' \
            '# pipe is read once the signal is sent.' \
            'drain=' \
            'if [ "$tsan" = 1 ] && [ "$when" = writing ]; then "$cat_cmd" <&3 >/dev/null & drain=$!; fi' \
            'for ((i = 0; i < limit * 100; i++)); do' \
            '    kill -0 $pid 2>/dev/null || break' \
            '    "$sleep_cmd" 0.01' \
            'done' \
            'kill -0 $pid 2>/dev/null && { echo "still running after SIG$sig" >&4; kill -s KILL $pid; }' \
            'wait $pid 2>/dev/null' \
            'status=$?' \
            '[ -n "$drain" ] && kill $drain 2>/dev/null' \
            '[ -s "$tmp/lp.pid" ] && kill "$(<"$tmp/lp.pid")" 2>/dev/null' \
            'exit $status'
    } >"$TMP/vok"
}

# The wrapper is all vok's run sees of its surroundings: PATH holds no
# tools there, so every program is named by its full path.
limit=60
[ -f "$CASE/timeout" ] && read -r limit <"$CASE/timeout"
limit=$((limit * ${VOK_TIMEOUT_SCALE:-1}))
cmd=()
TIMEOUT=$(command -v timeout || true)
# A run to be stopped keeps its time limit in its own wrapper: timeout
# would stand between the signal and vok.
[ -n "$TIMEOUT" ] && [ ! -f "$CASE/stop" ] && cmd+=("$TIMEOUT" -k 5 "$limit")
if [ -f "$CASE/sigxfsz_default" ]; then
    # An ignored signal stays ignored across exec in bash; env resets it.
    ENV=$(command -v env)
    if ! "$ENV" --default-signal=XFSZ true 2>/dev/null; then
        echo "$NAME: SKIPPED: env cannot reset a signal's action here"
        exit 77
    fi
    cmd+=("$ENV" --default-signal=XFSZ)
fi
if [ -f "$CASE/small_fs" ]; then
    read -r fs_size fs_dir <"$CASE/small_fs"
    UNSHARE=$(command -v unshare || true)
    mkdir "$TMP/probe"
    if [ -z "$UNSHARE" ] || ! "$UNSHARE" -rm sh -c 'mount -t tmpfs -o size=16k tmpfs "$1"' sh \
        "$TMP/probe" 2>/dev/null; then
        echo "$NAME: SKIPPED: unshare cannot mount a small file system here"
        exit 77
    fi
    mkdir "$TMP/saved"
    # shellcheck disable=SC2016  # expanded by the inner shell
    cmd+=("$UNSHARE" -rm "$(command -v bash)" -c '
        mount=$1 size=$2 dir=$3 cp=$4 umount=$5 saved=$6
        shift 6
        "$mount" -t tmpfs -o "size=$size" tmpfs "$dir" || exit 125
        "$@"
        status=$?
        "$cp" -a "$dir/." "$saved/" && "$umount" "$dir" && "$cp" -a "$saved/." "$dir/"
        exit $status' bash "$(command -v mount)" "$fs_size" "$fs_dir" "$(command -v cp)"
        "$(command -v umount)" "$TMP/saved")
fi
cmd+=("$VOK")
closing=
if [ -f "$CASE/closed_streams" ]; then
    read -r -a fds <"$CASE/closed_streams"
    for fd in "${fds[@]}"; do closing+=" $fd>&-"; done
fi
if [ -f "$CASE/stop" ]; then
    read -r stop_signal stop_when <"$CASE/stop"
    write_stop_wrapper
else
    {
        echo '#!/bin/bash'
        printf 'exec'
        printf ' %q' "${cmd[@]}"
        printf ' "$@"%s\n' "$closing"
    } >"$TMP/vok"
fi
chmod +x "$TMP/vok"

bash "$RUN_CASE" "$TMP/vok" "$COPY" | tee "$TMP/result"
status=${PIPESTATUS[0]}
if [ ! -f "$CASE/stop" ] && grep -q -E 'FAILED \(vok exit status (124|137)\)$' "$TMP/result"; then
    echo "$NAME: vok ran past ${limit}s and was killed: it hung"
fi
exit "$status"
