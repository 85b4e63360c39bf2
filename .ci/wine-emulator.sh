#!/usr/bin/env bash
# wine-emulator.sh PROGRAM ARG...: runs `wine PROGRAM ARG...` under the CI's rule for wine
# (.ci/wine-rule.sh), as the emulator of the windows build's tests
# (-DCMAKE_CROSSCOMPILING_EMULATOR=<this file's absolute path>) and of its output check.
#
# A run that failed by one of wine's own faults (it did not start the program, or the host's
# dynamic loader stopped wine's process as it ended), and only such a run, is made again, three
# runs at most; each restart is logged to $TALVOR_WINE_RESTARTS. Standard output and standard
# error are kept in files until the last run, then written out, each to its own stream; the
# status is the last run's. Standard input is the caller's, untouched.
set -uo pipefail
# shellcheck source=SCRIPTDIR/wine-rule.sh
. "$(dirname "${BASH_SOURCE[0]}")/wine-rule.sh"

out=$(mktemp "${TMPDIR:-/tmp}/talvor-wine-stdout.XXXXXX") || exit 125
err=$(mktemp "${TMPDIR:-/tmp}/talvor-wine-stderr.XXXXXX") || exit 125
trap 'rm -f "$out" "$err"' EXIT
status=0
wine_run_by_rule "$out" "$err" "wine$(printf ' %q' "$@")" wine "$@" || status=$?
cat "$err" >&2
cat "$out" || exit 125
exit "$status"
