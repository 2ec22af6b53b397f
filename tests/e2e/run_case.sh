#!/usr/bin/env bash
# Runs one end-to-end case of vok and compares everything it produced.
#
#   run_case.sh VOK CASEDIR
#
# A case directory holds:
#   args              the command-line words, one per line (an empty line is
#                     an empty word); absent = no words
#   in/               the fixture tree, copied to a fresh working directory
#   setup.sh          optional: run by bash inside the working directory
#                     before vok (FIFOs, unreadable files, big fixtures)
#   ulimit            optional: arguments for bash's ulimit, applied to vok
#                     alone (e.g. "-f 4"); SIGXFSZ is ignored for it
#   skip_if_root      optional: the case needs file permissions to hold; as
#                     root vok runs without the DAC override capabilities,
#                     and the case is skipped when they cannot be dropped
#   check.sh          optional: run by bash inside the working directory
#                     after vok, for checks beyond the byte comparison
#   expected/stdout, expected/stderr, expected/status
#   expected/**/NAME.ref         the report NAME.ref, date and time masked
#   expected/**/NAME.ref.xz      the same, compressed with xz
#   expected/**/NAME.ref.prefix  the produced report must be a non-empty
#                                prefix of this one (a report cut short)
#
# VOK_E2E_SITE=CHECKER runs the case again with "-w vok-site" before its
# words: everything must be as the case expects (the site only adds files),
# and CHECKER (check_site.py) then checks the site against the report.
#
# vok runs in the working directory with stdin from /dev/null and a PATH
# that holds no `lp`, so that -s can never reach a real print queue.
# Exit status: 0 pass, 1 fail, 77 skipped.

set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 VOK CASEDIR" >&2
    exit 2
fi
VOK=$(realpath "$1")
CASE=$(realpath "$2")
NAME=$(basename "$CASE")

if [ ! -x "$VOK" ]; then
    echo "$NAME: no executable $VOK" >&2
    exit 1
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vok-e2e.XXXXXX") || exit 1
cleanup() {
    chmod -R u+rwX "$WORK" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

RUN=$WORK/run
mkdir "$RUN" "$WORK/nolp" "$WORK/out" || exit 1
if [ -d "$CASE/in" ]; then
    cp -a "$CASE/in/." "$RUN/" || exit 1
fi

# Capabilities to drop so that root meets file permissions like anyone.
PREFIX=()
if [ -e "$CASE/skip_if_root" ] && [ "$(id -u)" = 0 ]; then
    SETPRIV=$(command -v setpriv || true)
    skip=1
    if [ -n "$SETPRIV" ]; then
        PREFIX=("$SETPRIV" --bounding-set=-dac_override,-dac_read_search
                --inh-caps=-dac_override,-dac_read_search)
        probe=$WORK/probe
        : >"$probe" && chmod 000 "$probe"
        if "${PREFIX[@]}" /bin/true 2>/dev/null &&
            ! "${PREFIX[@]}" /bin/sh -c 'exec 3<"$1"' sh "$probe" 2>/dev/null; then
            skip=0
        fi
        rm -f "$probe"
    fi
    if [ "$skip" = 1 ]; then
        echo "$NAME: SKIPPED: running as root and cannot drop the DAC override capabilities"
        exit 77
    fi
fi

if [ -n "$(find "$CASE/expected" -name '*.ref.xz' -print -quit 2>/dev/null)" ] &&
    ! command -v xz >/dev/null 2>&1; then
    echo "$NAME: SKIPPED: xz is not installed (Debian package xz-utils): the expected report is compressed"
    exit 77
fi

# VOK_E2E_CPUS=LIST runs vok on those processors only (taskset), so that
# a case can also be run the way a one-processor machine runs it.
# VOK_E2E_NCPUS=N, without VOK_E2E_CPUS, runs it on N of the processors it
# may use, chosen by the case's name so that cases run side by side are
# spread over the machine.
if [ -z "${VOK_E2E_CPUS:-}" ] && [ -n "${VOK_E2E_NCPUS:-}" ]; then
    allowed=()
    IFS=, read -r -a ranges < <(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
    for r in "${ranges[@]}"; do
        for ((c = ${r%-*}; c <= ${r#*-}; c++)); do allowed+=("$c"); done
    done
    if [ ${#allowed[@]} -gt 0 ]; then
        at=$(($(cksum <<<"$NAME" | cut -d' ' -f1) % ${#allowed[@]}))
        picked=()
        for ((i = 0; i < VOK_E2E_NCPUS && i < ${#allowed[@]}; i++)); do
            picked+=("${allowed[$(((at + i) % ${#allowed[@]}))]}")
        done
        VOK_E2E_CPUS=$(IFS=,; echo "${picked[*]}")
    fi
fi
if [ -n "${VOK_E2E_CPUS:-}" ]; then
    PREFIX+=("$(command -v taskset)" -c "$VOK_E2E_CPUS")
fi

if [ -f "$CASE/setup.sh" ]; then
    if ! (cd "$RUN" && CASEDIR=$CASE bash "$CASE/setup.sh"); then
        echo "$NAME: setup.sh failed" >&2
        exit 1
    fi
fi

ARGS=()
if [ -f "$CASE/args" ]; then
    mapfile -t ARGS <"$CASE/args"
fi
CASE_ARGS=("${ARGS[@]}")
if [ -n "${VOK_E2E_SITE:-}" ]; then
    if [ -f "$CASE/ulimit" ]; then
        echo "$NAME: SKIPPED: with a file size limit the site's files would meet it first"
        exit 77
    fi
    ARGS=(-w vok-site "${ARGS[@]}")
fi
LIMIT=()
if [ -f "$CASE/ulimit" ]; then
    read -r -a LIMIT <"$CASE/ulimit"
fi

(
    cd "$RUN" || exit 125
    if [ ${#LIMIT[@]} -gt 0 ]; then
        trap '' XFSZ
        ulimit "${LIMIT[@]}" || exit 125
    fi
    export PATH=$WORK/nolp
    exec "${PREFIX[@]}" "$VOK" "${ARGS[@]}"
) </dev/null >"$WORK/out/stdout" 2>"$WORK/out/stderr"
echo $? >"$WORK/out/status"

FAILED=0

# show_diff EXPECTED PRODUCED LABEL
show_diff() {
    echo "---- $NAME: $3 differs (expected vs produced) ----"
    cmp -l "$1" "$2" 2>&1 | head -n 10
    echo "---- diff of cat -A views (< expected, > produced) ----"
    diff <(cat -A "$1") <(cat -A "$2") | head -n 60
    FAILED=1
}

for f in stdout stderr status; do
    if [ ! -f "$CASE/expected/$f" ]; then
        echo "$NAME: expected/$f is missing"
        FAILED=1
    elif ! cmp -s "$CASE/expected/$f" "$WORK/out/$f"; then
        show_diff "$CASE/expected/$f" "$WORK/out/$f" "$f"
    fi
done

# Replace the run's date and time in every page heading by fixed texts.
mask() {
    LC_ALL=C sed -E 's/\t(Sunday|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday), [ 1-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\tPage /\tDAY, DD MON YYYY HH:MM:SS\tPage /g' "$1"
}

declare -A WANTED=()
if [ -d "$CASE/expected" ]; then
    while IFS= read -r -d '' exp; do
        rel=${exp#"$CASE/expected/"}
        case $rel in
            *.ref.xz) ref=${rel%.xz} ;;
            *.ref.prefix) ref=${rel%.prefix} ;;
            *) ref=$rel ;;
        esac
        WANTED[$ref]=1
        produced=$RUN/$ref
        if [ ! -f "$produced" ]; then
            echo "$NAME: report $ref was not written"
            FAILED=1
            continue
        fi
        masked=$WORK/masked
        mask "$produced" >"$masked"
        case $rel in
            *.ref.xz)
                xz -dc "$exp" >"$WORK/expected" || { FAILED=1; continue; }
                cmp -s "$WORK/expected" "$masked" ||
                    show_diff "$WORK/expected" "$masked" "$ref"
                ;;
            *.ref.prefix)
                size=$(stat -c %s "$masked")
                if [ "$size" -eq 0 ]; then
                    echo "$NAME: report $ref is empty"
                    FAILED=1
                else
                    head -c "$size" "$exp" >"$WORK/expected"
                    cmp -s "$WORK/expected" "$masked" ||
                        show_diff "$WORK/expected" "$masked" "$ref (prefix)"
                fi
                ;;
            *)
                cmp -s "$exp" "$masked" || show_diff "$exp" "$masked" "$ref"
                ;;
        esac
    done < <(find "$CASE/expected" -type f \( -name '*.ref' -o -name '*.ref.xz' -o -name '*.ref.prefix' \) -print0)
fi

while IFS= read -r -d '' got; do
    rel=${got#"$RUN/"}
    if [ -z "${WANTED[$rel]+x}" ]; then
        echo "$NAME: unexpected report $rel"
        FAILED=1
    fi
done < <(find "$RUN" -name '*.ref' -type f -print0)

if [ -f "$CASE/check.sh" ]; then
    if ! (cd "$RUN" && CASEDIR=$CASE bash "$CASE/check.sh"); then
        echo "$NAME: check.sh failed"
        FAILED=1
    fi
fi

if [ -n "${VOK_E2E_SITE:-}" ]; then
    status=$(cat "$WORK/out/status")
    mapfile -t REPORTS < <(cd "$RUN" && find . -name '*.ref' -type f)
    if [ "$status" != 255 ] && [ ${#REPORTS[@]} -eq 1 ]; then
        if [ ! -f "$RUN/vok-site/index.html" ]; then
            echo "$NAME: no site was written"
            FAILED=1
        elif ! python3 "$VOK_E2E_SITE" "$RUN/vok-site" "$RUN/${REPORTS[0]}" "${CASE_ARGS[@]}"; then
            echo "$NAME: the site does not agree with the report"
            FAILED=1
        fi
    fi
fi

if [ "$FAILED" = 0 ]; then
    echo "$NAME: passed"
    exit 0
fi
echo "$NAME: FAILED (vok exit status $(cat "$WORK/out/status"))"
exit 1
