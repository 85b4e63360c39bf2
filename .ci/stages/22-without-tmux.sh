#!/usr/bin/env bash
# The terminal tests on a machine without tmux: the g++ build's terminal_tests runs with a PATH
# that holds every program of the usual one but tmux. It must end with status 0; every test of
# the suites that run in a tmux pane (TerminalScreen, TerminalKeyPrompt) must skip with the
# reason that tmux is not on PATH, and every test on a bare pseudo-terminal
# (TerminalCharacterSet, TerminalHangUp) must run and pass. ctest, under the same PATH, must
# count the tmux tests as skipped, not as failed.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ libgtest-dev

cmake --preset gcc >/dev/null
cmake --build --preset gcc --target terminal_tests -j "$(build_jobs)"
tests=build/gcc/tests/terminal_tests

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"

# A PATH of one folder: a link to each program of the current PATH (the first of each name),
# tmux left out.
mkdir "$work/bin"
IFS=: read -ra folders <<<"$PATH"
for folder in "${folders[@]}"; do
    [ -d "$folder" ] || continue
    for program in "$folder"/*; do
        name=${program##*/}
        if [ "$name" != tmux ] && [ -f "$program" ] && [ -x "$program" ] &&
            [ ! -e "$work/bin/$name" ]; then
            ln -s "$program" "$work/bin/$name"
        fi
    done
done
PATH=$work/bin command -v tmux >/dev/null && fail "tmux is still on the PATH without it"

reason="tmux (Debian package tmux) is not on PATH; this test runs in a tmux pane"

# Which test is which, from the binary's own list.
"$tests" --gtest_list_tests >"$work/list"
awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }' "$work/list" >"$work/all"
grep -E '^(TerminalScreen|TerminalKeyPrompt)\.' "$work/all" >"$work/in_tmux" || true
grep -E '^(TerminalCharacterSet|TerminalHangUp)\.' "$work/all" >"$work/on_pty" || true
[ -s "$work/in_tmux" ] || fail "no tmux tests listed"
[ -s "$work/on_pty" ] || fail "no bare-pty tests listed"
[ "$(wc -l <"$work/all")" -eq "$(cat "$work/in_tmux" "$work/on_pty" | wc -l)" ] ||
    fail "tests in neither group: $(grep -vxFf <(cat "$work/in_tmux" "$work/on_pty") "$work/all")"

status=0
PATH=$work/bin "$tests" >"$work/out" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    cat "$work/out"
    fail "terminal_tests without tmux ended with status $status"
fi

# The name in each result line of one kind, "[  SKIPPED ] Suite.Name (0 ms)".
results() { sed -n "s/^\[ *$1 *\] \([A-Za-z0-9_]*\.[A-Za-z0-9_]*\) (.*/\1/p" "$work/out" | sort; }
results SKIPPED >"$work/skipped"
results OK >"$work/passed"
if ! diff <(sort "$work/in_tmux") "$work/skipped" || ! diff <(sort "$work/on_pty") "$work/passed"; then
    cat "$work/out"
    fail "the tmux tests must skip and the bare-pty tests pass (diff above: expected, got)"
fi
# Each skip gives the reason, on the line before its result line.
unexplained=$(awk -v reason="$reason" '/^\[  SKIPPED \] .*\(/ && previous != reason { print $4 }
    { previous = $0 }' "$work/out")
[ -z "$unexplained" ] || fail "skipped without the reason: $unexplained"

# ctest reads the skips from GoogleTest's output.
status=0
PATH=$work/bin ctest --test-dir build/gcc -R '^Terminal(Screen|KeyPrompt)\.' \
    >"$work/ctest" 2>&1 || status=$?
tail -n 3 "$work/ctest"
[ "$status" -eq 0 ] || fail "ctest without tmux ended with status $status"
ctest_skipped=$(grep -cE '^[[:space:]]*[0-9]+ - Terminal(Screen|KeyPrompt)\..* \(Skipped\)$' \
    "$work/ctest" || true)
[ "$ctest_skipped" -eq "$(wc -l <"$work/in_tmux")" ] ||
    fail "ctest counted $ctest_skipped tmux tests as skipped, not $(wc -l <"$work/in_tmux")"

echo "without tmux: $(wc -l <"$work/skipped") tmux tests skipped with the reason," \
    "$(wc -l <"$work/passed") bare-pty tests passed; ctest: $ctest_skipped skipped"
