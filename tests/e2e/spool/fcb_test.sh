#!/usr/bin/env bash
# vok -s with a stand-in print command that records what it was asked to
# print: which file the 8.3 name resolves to, and what is never printed.
set -u
VOK=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cat >"$work/bin/lp" <<'LP'
#!/bin/sh
printf '%s\n' "$*" >>"$LP_LOG"
[ -n "${LP_FAIL:-}" ] && { echo "lp: refused" >&2; exit 1; }
exit 0
LP
chmod +x "$work/bin/lp"
export PATH="$work/bin:/usr/bin:/bin" LP_LOG="$work/lp.log"
fails=0

# check NAME EXPECTED-STDOUT EXPECTED-LP-ARGS (empty: lp must not run)
#       EXPECTED-STDERR (after the banner) -- vok args
check() {
    local name=$1 want_out=$2 want_lp=$3 want_err=$4
    shift 5
    rm -f "$LP_LOG"
    local out err
    out=$("$VOK" "$@" 2>"$work/err")
    err=$(sed 1d "$work/err")
    local got_lp=""
    [ -f "$LP_LOG" ] && got_lp=$(cat "$LP_LOG")
    if [ "$out" != "$want_out" ] || [ "$got_lp" != "$want_lp" ] || [ "$err" != "$want_err" ]; then
        echo "FAIL $name: stdout '$out' (want '$want_out'), lp '$got_lp' (want '$want_lp')," \
            "stderr '$err' (want '$want_err')"
        fails=$((fails + 1))
    else
        echo "ok   $name"
    fi
}

# The line that says why a report cannot be found by its 8.3 name.
why() { # name reason lp-word
    echo "Cannot find $1 by its 8.3 name: $2. Print it by hand: lp $3"
}

cd "$work" && mkdir run && cd run
printf 'int a;\n' >a.c
mkdir sub -- -d
check plain "a.ref queued for printing..." "-- a.ref" "" -- -s a
check long-name "LONGNAME1.ref queued for printing..." "-- LONGNAME1.ref" "" -- -s -o LONGNAME1 a
check dash-name "-x.ref queued for printing..." "-- -x.ref" "" -- -s -o -x a
echo other >out.ref
check drive-prefix "ERR - Can't spool print c:out.ref" "" \
    "$(why c:out.ref 'the name names a drive' c:out.ref)" -- -s -o c:out a
check leading-blank "ERR - Can't spool print  out.ref" "" \
    "$(why ' out.ref' 'the name begins with a blank' "' out.ref'")" -- -s -o " out" a
check directory-part "ERR - Can't spool print sub/x.ref" "" \
    "$(why sub/x.ref 'the name has a directory part' sub/x.ref)" -- -s -o sub/x a
check other-drive "ERR - Can't spool print b:y.ref" "" \
    "$(why b:y.ref 'the name names a drive' b:y.ref)" -- -s -o b:y a
check dash-directory "ERR - Can't spool print -d/it's.ref" "" \
    "$(why "-d/it's.ref" 'the name has a directory part' "'./-d/it'\\''s.ref'")" -- -s -o "-d/it's" a
echo other >A.REF
check not-unique "ERR - Can't spool print a.ref" "" \
    "$(why a.ref 'another file here has the same 8.3 name, A.REF' a.ref)" -- -s a
rm A.REF
LP_FAIL=1 check lp-refuses "ERR - Can't spool print a.ref" "-- a.ref" "lp: refused" -- -s a
[ "$(cat out.ref)" = other ] || { echo "FAIL out.ref was overwritten"; fails=$((fails + 1)); }

echo "$(( 10 - fails )) passed, $fails failed"
[ "$fails" -eq 0 ]
