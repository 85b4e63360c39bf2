#!/usr/bin/env bash
# wine-emulator.sh PROGRAM ARG...: runs `wine PROGRAM ARG...` under the CI's rule for wine
# (wine_run in .ci/lib.sh), as the emulator of the windows build's tests
# (-DCMAKE_CROSSCOMPILING_EMULATOR=<this file's absolute path>) and of its output check.
#
# wine now and then fails to start a program at all: a status other than 0 and not a byte
# written. Every program of the project writes something first and ends with 0 on every path, so
# such a run, and only such a run, is made again, three runs at most; each restart is logged to
# $TALVOR_WINE_RESTARTS. Standard output is kept in a file until the last run, then written out;
# the status is the last run's. Standard input and standard error are the caller's, untouched.
set -uo pipefail

out=$(mktemp "${TMPDIR:-/tmp}/talvor-wine-stdout.XXXXXX") || exit 125
trap 'rm -f "$out"' EXIT
for attempt in 1 2 3; do
    status=0
    wine "$@" >"$out" || status=$?
    if [ "$status" = 0 ] || [ -s "$out" ] || [ "$attempt" = 3 ]; then
        break
    fi
    # One line whatever the arguments hold (an output check's tail may hold a line end).
    printf 'wine%s: status %d with nothing written, start %d\n' "$(printf ' %q' "$@")" "$status" \
        "$attempt" >>"${TALVOR_WINE_RESTARTS:-/dev/null}"
done
cat "$out" || exit 125
exit "$status"
