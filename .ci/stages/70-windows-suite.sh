#!/usr/bin/env bash
# The Windows build's suites: the windows preset, cross-compiled with mingw-w64, and its tests
# run under wine through .ci/wine-emulator.sh, which makes a run again only when wine failed to
# start the program (see wine_run in .ci/lib.sh). A test that fails, fails the stage.
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ libgtest-dev googletest g++-mingw-w64-x86-64-posix wine wine64 pkg-config

start=$SECONDS
summary=()
start_wine suite

echo "== windows: build and test"
windows_build all
log=build/windows-ctest.log
status=0
ctest --preset windows -j "$(build_jobs)" 2>&1 | tee "$log" || status=$?
[ "$status" = 0 ] ||
    fail "the windows suite under wine: expected every test to pass, ctest ended with status $status:
$(sed -n '/tests passed, .* tests failed out of/,$p' "$log")"
total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")
[ -n "$total" ] ||
    fail "the windows suite under wine: expected ctest's line '100% tests passed, 0 tests failed out of N' in $log, found none"
skipped=$(grep -c '(Skipped)$' "$log" || true)
summary+=("windows: $total tests under wine, $skipped of them skipped, $((SECONDS - start)) s")

finish_windows_stage
