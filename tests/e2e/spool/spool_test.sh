#!/bin/bash
# End to end: "vok -s" hands the finished report to a real print queue.
#
#   bash spool_test.sh VOK
#
# Starts a private CUPS scheduler (cups-private.sh) whose only queue,
# "capture", stores every job's bytes in a file, and runs VOK in fresh
# working directories on the fixture foo.c:
#   a. "vok -s foo" with the queue accepting: the report is queued, printed,
#      and the printed bytes are exactly the report file's bytes;
#   b. "vok -s foo" with the queue rejecting jobs: the ERR message, lp's own
#      reason on the error stream, and the report still complete on disk.
# Both reports must equal the report of a plain "vok foo" run, with the
# headings' date and time masked.
#
# Exit status: 0 pass, 1 fail, 77 skipped (no CUPS installed).
# VOK_SPOOL_KEEP=1 keeps the temporary directory for inspection.

set -u

if [ $# -ne 1 ]; then
    echo "usage: spool_test.sh VOK" >&2
    exit 2
fi

here=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
cups=$here/cups-private.sh
fixture=$here/foo.c

# cupsd, lpadmin and cupsreject live in sbin.
PATH=$PATH:/usr/sbin:/sbin
export PATH
for tool in cupsd lp lpstat lpadmin cupsreject; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: cupsd is not installed ($tool not found; Debian packages" \
            "cups-daemon and cups-client): the print-queue test needs a real CUPS server"
        exit 77
    fi
done

if ! vok=$(realpath -e -- "$1" 2>/dev/null) || [ ! -x "$vok" ]; then
    echo "FAIL: no program at $1"
    exit 1
fi

ms() { echo $(($(date +%s%N) / 1000000)); }
t_begin=$(ms)

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# A short temporary root: the scheduler's socket path must fit in sun_path.
top=$(mktemp -d "${TMPDIR:-/tmp}/vok-spool.XXXXXX") || exit 1
if [ ${#top} -gt 60 ]; then
    rmdir -- "$top"
    top=$(mktemp -d /tmp/vok-spool.XXXXXX) || exit 1
fi
srv=$top/cups
vok_pid=

# shellcheck disable=SC2317  # run by the trap
cleanup() {
    [ -n "$vok_pid" ] && kill -TERM "$vok_pid" 2>/dev/null && wait "$vok_pid"
    sh "$cups" stop "$srv" || echo "WARNING: could not stop the scheduler in $srv"
    if [ "${VOK_SPOOL_KEEP:-0}" = 1 ]; then
        echo "kept $top"
    else
        rm -rf -- "$top"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The client must find the default destination on the private server only:
# no destination from the environment or from ~/.cups/lpoptions.
unset LPDEST PRINTER
export HOME=$top/home
mkdir -p "$HOME"

# The heading's date and time change from run to run.
mask() {
    LC_ALL=C sed 's/\t[A-Z][a-z]*day, [ 1-3][0-9] [A-Z][a-z][a-z] [0-9]\{4\} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\t/\tDATE TIME\t/' "$1"
}

# same_report FILE REFERENCE: equal apart from the date and time.
same_report() {
    if ! cmp -s <(mask "$1") <(mask "$2"); then
        fail "$1 differs from the report of a plain run ($2), date and time masked:"
        diff <(mask "$2" | cat -A) <(mask "$1" | cat -A) | head -n 20
    fi
}

# expect WHAT GOT EXPECTED: file GOT holds exactly the bytes of file EXPECTED.
expect() {
    if ! cmp -s -- "$2" "$3"; then
        fail "$1: expected"
        cat -A -- "$3"
        echo "--- got"
        cat -A -- "$2"
    fi
}

# run_vok DIR ARGS...: run VOK in DIR on a fresh copy of the fixture; its
# streams go to DIR.stdout and DIR.stderr, its status to $rc. A run that hangs
# is stopped after 30 s (so the trap still stops the scheduler).
run_vok() {
    local wd=$1
    shift
    mkdir -p "$wd"
    cp -- "$fixture" "$wd/foo.c"
    # In the background, so that a signal to this script is acted on at once.
    (cd "$wd" && exec timeout -k 5 30 "$vok" "$@") >"$wd.stdout" 2>"$wd.stderr" </dev/null &
    vok_pid=$!
    wait "$vok_pid"
    rc=$?
    vok_pid=
    case $rc in
    124 | 137) fail "vok $* in $wd did not finish within 30 s" ;;
    esac
}

# only_report WHAT DIR: the run left nothing in DIR but the fixture and foo.ref.
only_report() {
    local listing
    listing=$(cd "$2" && ls -A)
    [ "$listing" = $'foo.c\nfoo.ref' ] ||
        fail "$1: working directory holds ${listing//$'\n'/ }, expected foo.c foo.ref"
}

show_logs() {
    local f
    for f in "$srv/log/error_log" "$srv/log/cupsd.out"; do
        if [ -s "$f" ]; then
            echo "--- last lines of $f:"
            tail -n 15 "$f"
        fi
    done
}

# --- The reference report: the same run without -s.
run_vok "$top/ref" foo
[ "$rc" -eq 0 ] || fail "plain run: exit status $rc, expected 0"
ref=$top/ref/foo.ref
if [ ! -s "$ref" ]; then
    fail "plain run wrote no report $ref"
    cat "$top/ref.stderr"
    exit 1
fi
[ -s "$top/ref.stdout" ] && fail "plain run wrote to the standard output: $(cat "$top/ref.stdout")"
# The banner, all that a run without -s writes to the error stream.
banner=$top/ref.stderr
printf 'foo.ref queued for printing...\n' >"$top/queued.expected"
printf '%s\n' "ERR - Can't spool print foo.ref" >"$top/err.expected"

# --- A private scheduler with the default queue "capture".
t0=$(ms)
CUPS_SERVER=$(sh "$cups" start "$srv") || {
    echo "FAIL: cannot start a private CUPS server in $srv"
    exit 1
}
export CUPS_SERVER
t_start=$(($(ms) - t0))

# --- a. The queue accepts: the job is printed with the report's exact bytes.
t0=$(ms)
run_vok "$top/a" -s foo
t_run_a=$(($(ms) - t0))
expect "case a (queue accepting), standard output" "$top/a.stdout" "$top/queued.expected"
expect "case a (queue accepting), error stream" "$top/a.stderr" "$banner"
[ "$rc" -eq 0 ] || fail "case a (queue accepting): exit status $rc, expected 0"

t0=$(ms)
sh "$cups" wait "$srv" >/dev/null || fail "case a: the print job did not complete"
t_wait=$(($(ms) - t0))

jobs=("$srv"/out/job-*.out)
if [ ! -f "${jobs[0]}" ]; then
    fail "case a: nothing was printed (no job file in $srv/out)"
    show_logs
elif [ ${#jobs[@]} -ne 1 ]; then
    fail "case a: ${#jobs[@]} jobs printed, expected 1: ${jobs[*]}"
else
    job=${jobs[0]}
    n=${job##*/job-}
    n=${n%.out}
    grep -qF "[Job $n] Job completed." "$srv/log/error_log" || {
        fail "case a: job $n did not complete"
        show_logs
    }
    if ! cmp -- "$top/a/foo.ref" "$job"; then
        fail "case a: the printed bytes differ from foo.ref"
    fi
fi
same_report "$top/a/foo.ref" "$ref"
only_report "case a" "$top/a"

# --- b. The queue rejects jobs: the ERR message, lp's reason, the report kept.
if ! cupsreject capture; then
    fail "cupsreject capture failed"
fi
# What this lp says about a rejecting queue, word for word.
mkdir -p "$top/lp"
cp -- "$ref" "$top/lp/foo.ref"
(cd "$top/lp" && lp -- foo.ref) >/dev/null 2>"$top/lp.stderr" &&
    fail "lp itself queued a job on the rejecting queue"
grep -q 'not accepting jobs' "$top/lp.stderr" ||
    fail "lp on the rejecting queue said: $(cat "$top/lp.stderr")"
cat -- "$banner" "$top/lp.stderr" >"$top/b.stderr.expected"

t0=$(ms)
run_vok "$top/b" -s foo
t_run_b=$(($(ms) - t0))
expect "case b (queue rejecting), standard output" "$top/b.stdout" "$top/err.expected"
expect "case b (queue rejecting), error stream" "$top/b.stderr" "$top/b.stderr.expected"
[ "$rc" -eq 0 ] || fail "case b (queue rejecting): exit status $rc, expected 0"
[ -s "$top/b/foo.ref" ] || fail "case b: no report foo.ref on disk"
same_report "$top/b/foo.ref" "$ref"
only_report "case b" "$top/b"
sh "$cups" wait "$srv" >/dev/null || fail "case b: a job is left in the queue"
jobs_after=("$srv"/out/job-*.out)
[ ${#jobs_after[@]} -eq ${#jobs[@]} ] ||
    fail "case b: a job was printed although the queue rejects jobs: ${jobs_after[*]}"

t_total=$(($(ms) - t_begin))
if [ $failed -ne 0 ]; then
    exit 1
fi
echo "PASS: vok -s against a private CUPS server (server start ${t_start} ms," \
    "vok -s ${t_run_a} ms, print ${t_wait} ms, rejected vok -s ${t_run_b} ms, total ${t_total} ms)"
exit 0
