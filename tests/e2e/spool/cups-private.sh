#!/bin/sh
# A private, throw-away CUPS scheduler for tests.
#
#   cups-private.sh start DIR    start cupsd in DIR, print the CUPS_SERVER value
#   cups-private.sh wait DIR     wait until no job is pending, held or processing
#   cups-private.sh status DIR   exit 0 when the scheduler runs and answers
#   cups-private.sh stop DIR     stop the scheduler; exit 0 when none was running
#
# Everything lives in DIR: the configuration, the spool, the logs (DIR/log) and
# the UNIX socket DIR/cups.sock, the only address the scheduler listens on.
# There is one raw queue, "capture", set as the default destination. Its
# backend copies the bytes of job N verbatim to DIR/out/job-N.out, so a test
# can compare exactly what was printed. No filters run for a raw queue; the
# installed filters are there for queues a test adds with a PPD of its own.
#
# Environment:
#   CUPS_PRIVATE_TIMEOUT     seconds to wait for start-up and for jobs (10)
#   CUPS_PRIVATE_LOGLEVEL    cupsd LogLevel (info; "debug" traces every job)
#   CUPS_PRIVATE_COPY_CUPSD  1: run a copy of cupsd from DIR/bin (escapes an
#                            AppArmor profile bound to the installed path);
#                            0: never; unset: only when AppArmor is enabled
#   CUPSD                    the cupsd binary (found on PATH or in /usr/sbin)
#   CUPS_SYSTEM_SERVERBIN    the installed ServerBin, for daemon/cups-exec
#                            (/usr/lib/cups)
#
# Use a fresh DIR (mktemp -d) for every run: job ids restart at 1 in a DIR
# whose scheduler was killed, and old job files would be overwritten.

set -u

PATH=$PATH:/usr/sbin:/sbin
export PATH

prog=${0##*/}
timeout=${CUPS_PRIVATE_TIMEOUT:-10}
loglevel=${CUPS_PRIVATE_LOGLEVEL:-info}
sysbin=${CUPS_SYSTEM_SERVERBIN:-/usr/lib/cups}

die() {
    echo "$prog: $*" >&2
    exit 1
}

usage() {
    echo "usage: $prog start|wait|status|stop DIR" >&2
    exit 2
}

case $timeout in
'' | *[!0-9]*) die "CUPS_PRIVATE_TIMEOUT must be a whole number of seconds" ;;
esac

now() {
    date +%s
}

# Set dir, sock, pidfile from the DIR argument (which must exist).
set_dir() {
    dir=$(cd -- "$1" 2>/dev/null && pwd -P) || return 1
    sock=$dir/cups.sock
    pidfile=$dir/cupsd.pid
}

# True when process $1 exists and is not a zombie. A dead cupsd may stay a
# zombie for a while until its parent reaps it; it no longer serves anything.
alive() {
    if [ -r "/proc/$1/stat" ]; then
        st=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
        [ -n "$st" ] && [ "$st" != Z ] && [ "$st" != X ]
    else
        kill -0 "$1" 2>/dev/null
    fi
}

# Print the pid of this DIR's scheduler and succeed, if one is alive. The pid
# must still belong to a cupsd started on this DIR's configuration, so that a
# reused pid is never signalled.
our_pid() {
    [ -f "$pidfile" ] || return 1
    p=$(cat "$pidfile" 2>/dev/null)
    case $p in
    '' | *[!0-9]*) return 1 ;;
    esac
    alive "$p" || return 1
    if [ -r "/proc/$p/cmdline" ]; then
        tr '\000' '\n' <"/proc/$p/cmdline" | grep -qxF -- "$dir/cupsd.conf" ||
            return 1
    fi
    echo "$p"
}

answering() {
    [ "$(CUPS_SERVER=$sock lpstat -r 2>/dev/null)" = "scheduler is running" ]
}

log_tail() {
    for f in "$dir/log/cupsd.out" "$dir/log/error_log"; do
        if [ -s "$f" ]; then
            echo "--- last lines of $f:" >&2
            tail -n 20 "$f" >&2
        fi
    done
}

use_copy() {
    case ${CUPS_PRIVATE_COPY_CUPSD:-} in
    1) return 0 ;;
    0) return 1 ;;
    esac
    [ "$(cat /sys/module/apparmor/parameters/enabled 2>/dev/null)" = Y ]
}

write_config() {
    cat >"$dir/cupsd.conf" <<EOF
Listen $sock
Browsing Off
WebInterface No
LogLevel $loglevel
MaxLogSize 0
ErrorPolicy abort-job
PreserveJobHistory Yes
PreserveJobFiles No
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order Allow,Deny
  </Limit>
</Policy>
EOF
    cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
StateDir $dir/state
CacheDir $dir/cache
RequestRoot $dir/spool
TempDir $dir/spool/tmp
ServerBin $dir/bin
Printcap $dir/printcap
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
EOF
    # Mode 0700: when cupsd runs as root it then runs the backend as root
    # too, rather than as user lp, which could not write to a root-owned out/.
    cat >"$dir/bin/backend/capture" <<'EOF'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture jobs to files"'; exit 0; fi
[ $# -ge 5 ] || { echo "Usage: capture job user title copies options [file]" >&2; exit 1; }
umask 022
out="${DEVICE_URI#capture:}/job-$1.out"
if [ $# -ge 6 ]; then cat -- "$6" >"$out.tmp"; else cat >"$out.tmp"; fi || exit 1
mv -f -- "$out.tmp" "$out" || exit 1
echo "INFO: captured to $out" >&2
exit 0
EOF
    chmod 0700 "$dir/bin/backend/capture"
}

cmd_start() {
    # Refuse a DIR that cannot work before creating anything.
    case $1 in
    /*) want=$1 ;;
    *) want=$PWD/$1 ;;
    esac
    [ $((${#want} + 10)) -le 100 ] ||
        die "DIR too long for a socket path (at most 90 bytes): $want"
    mkdir -p -- "$1" 2>/dev/null || die "cannot create $1"
    set_dir "$1" || die "cannot enter $1"
    case $dir in
    *[!A-Za-z0-9._/+-]*)
        die "DIR may hold only letters, digits and . _ / + - : $dir" ;;
    esac
    # sun_path holds 108 bytes; keep a margin.
    [ ${#sock} -le 100 ] ||
        die "socket path too long (${#sock} bytes, at most 100): $sock"
    if p=$(our_pid); then
        die "already running in $dir (pid $p)"
    fi

    cupsd=${CUPSD:-$(command -v cupsd)} || die "cupsd is not installed"
    [ -x "$cupsd" ] || die "cupsd is not installed"
    command -v lpstat >/dev/null 2>&1 || die "lpstat is not installed"
    command -v lpadmin >/dev/null 2>&1 || die "lpadmin is not installed"
    [ -x "$sysbin/daemon/cups-exec" ] ||
        die "$sysbin/daemon/cups-exec not found (set CUPS_SYSTEM_SERVERBIN)"

    # Left over from a scheduler that was killed.
    rm -f -- "$sock" "$pidfile" "$dir/state/cupsd.pid"
    mkdir -p "$dir/spool/tmp" "$dir/log" "$dir/cache" "$dir/state" \
        "$dir/out" "$dir/ppd" "$dir/ssl" "$dir/bin/backend" ||
        die "cannot create the directories in $dir"
    # cupsd starts every child through ServerBin/daemon/cups-exec.
    ln -sfn "$sysbin/daemon" "$dir/bin/daemon" || die "cannot link $dir/bin/daemon"
    # The installed filters, for queues that are not raw (cups-filters').
    if [ -d "$sysbin/filter" ]; then
        ln -sfn "$sysbin/filter" "$dir/bin/filter" || die "cannot link $dir/bin/filter"
    fi
    write_config || die "cannot write the configuration in $dir"
    if use_copy; then
        cp -f -- "$cupsd" "$dir/bin/cupsd" || die "cannot copy $cupsd"
        cupsd=$dir/bin/cupsd
    fi

    # cupsd -f reports configuration errors only in its error_log, if at all;
    # the check mode prints them.
    if ! "$cupsd" -t -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
        >"$dir/log/cupsd-check.out" 2>&1; then
        cat "$dir/log/cupsd-check.out" >&2
        die "configuration check failed"
    fi

    # All three standard streams redirected: a caller reading our output
    # through a pipe must not wait for cupsd to exit.
    "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
        </dev/null >>"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$pidfile"
    p=$!

    deadline=$(($(now) + timeout))
    until answering; do
        if ! alive "$p"; then
            log_tail
            die "cupsd exited during start-up"
        fi
        if [ "$(now)" -gt "$deadline" ]; then
            cmd_stop "$dir" >/dev/null 2>&1
            log_tail
            die "cupsd did not answer within $timeout s"
        fi
        sleep 0.05
    done

    if ! CUPS_SERVER=$sock lpadmin -p capture -v "capture:$dir/out" -E \
        >>"$dir/log/lpadmin.out" 2>&1 ||
        ! CUPS_SERVER=$sock lpadmin -d capture >>"$dir/log/lpadmin.out" 2>&1; then
        cat "$dir/log/lpadmin.out" >&2
        cmd_stop "$dir" >/dev/null 2>&1
        log_tail
        die "cannot set up the queue capture"
    fi
    echo "$sock"
}

cmd_wait() {
    set_dir "$1" || die "no such directory: $1"
    our_pid >/dev/null || die "not running in $dir"
    deadline=$(($(now) + timeout))
    while :; do
        # lpstat prints nothing when the server is gone, so ask for its
        # status as well; an empty job list alone proves nothing.
        jobs=$(CUPS_SERVER=$sock lpstat -W not-completed -o 2>&1) ||
            die "lpstat failed: $jobs"
        answering || { log_tail; die "the scheduler in $dir stopped answering"; }
        [ -z "$jobs" ] && break
        if [ "$(now)" -gt "$deadline" ]; then
            echo "$jobs" >&2
            die "jobs not completed within $timeout s"
        fi
        sleep 0.02
    done
    for f in "$dir"/out/job-*.out; do
        [ -f "$f" ] && echo "$f"
    done
    return 0
}

cmd_status() {
    set_dir "$1" || { echo "not running ($1 does not exist)"; exit 1; }
    if p=$(our_pid) && answering; then
        echo "running in $dir (pid $p), CUPS_SERVER=$sock"
        CUPS_SERVER=$sock lpstat -p -a 2>&1
        return 0
    fi
    echo "not running in $dir"
    exit 1
}

cmd_stop() {
    set_dir "$1" || return 0
    if p=$(our_pid); then
        kill -TERM "$p" 2>/dev/null
        # Up to 10 s for an orderly shutdown (cupsd saves its state and
        # removes its socket), then SIGKILL.
        deadline=$(($(now) + 10))
        while alive "$p"; do
            if [ "$(now)" -gt "$deadline" ]; then
                kill -KILL "$p" 2>/dev/null
                deadline=$(($(now) + 5))
                while alive "$p" && [ "$(now)" -le "$deadline" ]; do
                    sleep 0.05
                done
                alive "$p" && die "cannot stop cupsd (pid $p)"
                break
            fi
            sleep 0.02
        done
    fi
    rm -f -- "$pidfile" "$sock"
    return 0
}

[ $# -eq 2 ] || usage
case $1 in
start) cmd_start "$2" ;;
wait) cmd_wait "$2" ;;
status) cmd_status "$2" ;;
stop) cmd_stop "$2" ;;
*) usage ;;
esac
