# shellcheck shell=bash
# The CI's rule for a wine run made again: which failed runs are wine's own faults rather than
# the program's. Sourced by .ci/lib.sh (wine_run, the console stage's panes) and by
# .ci/wine-emulator.sh; do not run it.
#
# Every program of the project writes something first (the program its banner, a test its
# runner's header) and ends with status 0 on every path. Two faults of wine's are seen on a busy
# machine, each a few times in some thousand runs, and only these runs are made again:
#   - wine fails to start the program at all: a status other than 0 and not a byte written;
#   - the host's dynamic loader stops wine's own process as it ends, after the program has
#     ended: its assertion in _dl_fini (a race of glibc's ld.so with a thread of wine's still
#     loading or unloading a library at the exit), printed as the line
#     "Inconsistency detected by ld.so: dl-fini.c: ...", and ld.so's fatal status, 127. The
#     program's own status is lost with it, so only a new run can tell it.
# A program cannot make either: it has no way to print before wine starts it, and its end is
# ExitProcess with status 0, which ld.so's message follows only in wine's process. Any other
# failing run is the program's failure; a run made again three times and failing still is too.

# wine_exit_assertion STATUS TEXT: true when STATUS and the text TEXT (a run's standard error, or
# what a console shows) are those of ld.so's assertion at wine's exit.
wine_exit_assertion() {
    [ "$1" = 127 ] && [[ $2 == *'Inconsistency detected by ld.so: dl-fini.c:'* ]]
}

# wine_fault STATUS OUT ERR: prints the reason and returns 0 when a run that ended with STATUS,
# its standard output in the file OUT and its standard error in the file ERR, failed by one of
# wine's faults above; returns 1 otherwise.
wine_fault() {
    local status=$1 out=$2 err=$3
    [ "$status" != 0 ] || return 1
    if [ ! -s "$out" ]; then
        echo "nothing written"
    elif wine_exit_assertion "$status" "$(tail -c 400 "$err" | tr -d '\0')"; then
        echo "ld.so's assertion at wine's exit"
    else
        return 1
    fi
}

# wine_restart_note WHAT STATUS REASON ATTEMPT [DETAIL]: logs one run made again to
# $TALVOR_WINE_RESTARTS, on one line whatever WHAT and DETAIL hold (an output check's tail may
# hold a line end): WHAT, the run; REASON, wine_fault's; DETAIL, its standard error, say.
wine_restart_note() {
    local line="made again after start $4: $1: status $2, $3${5:+; $5}"
    printf '%s\n' "${line//$'\n'/ }" >>"${TALVOR_WINE_RESTARTS:-/dev/null}"
}

# wine_run_by_rule OUT ERR WHAT COMMAND...: runs COMMAND with standard output to the file OUT and
# standard error to ERR, again while a run failed by one of wine's faults above, three runs at
# most, each restart logged as WHAT's with the start of its standard error; returns the last
# run's status.
wine_run_by_rule() {
    local out=$1 err=$2 what=$3 attempt status reason
    shift 3
    for attempt in 1 2 3; do
        status=0
        "$@" >"$out" 2>"$err" || status=$?
        [ "$attempt" != 3 ] || break
        reason=$(wine_fault "$status" "$out" "$err") || break
        wine_restart_note "$what" "$status" "$reason" "$attempt" \
            "standard error: $(head -c 300 "$err" | tr -d '\0')"
    done
    return "$status"
}

# wine_restart_count: the number of runs made again in $TALVOR_WINE_RESTARTS.
wine_restart_count() {
    grep -c '^made again after start [0-9]*: ' "$TALVOR_WINE_RESTARTS" || true
}
