#!/usr/bin/env bash
# The coverage build: the preset `coverage` (g++ --coverage, linked dynamically) gives a program
# that writes gcov's counters on every way out of the process, although a run ends by _exit
# (or, from the key prompt, by a signal) and not by exit. Only the program is built. Each run
# below starts with no counters written, must end with status 0 and must leave the counters of
# the converter's and the run time's sources: a normal end, the warning and the help screen
# after a trapped error, output to a full disk (the bytes are lost and the run ends normally),
# and output to a closed handle (the untrapped report, after which the run ends by _exit too).
# The report itself is gcovr's business (README); CI does not need it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ libgtest-dev

build=build/coverage
talvor=$build/talvor

cmake --preset coverage >/dev/null
cmake --build --preset coverage --target talvor -j "$(build_jobs)"

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"

# The sources whose counters every run must leave: the converter's labels, the run frame, the
# console and the platform layer with its ways out.
sources=(converter/driver.cpp converter/convert_number.cpp runtime/program.cpp
    runtime/console.cpp runtime/platform_shared.cpp runtime/platform_posix.cpp)

# run_case OUTPUT ARG...: one run with no counters written yet, its standard output to
# $work/out (file), to /dev/full (full) or closed (closed). It must end with status 0, write
# nothing to standard error and leave the counters of every source above.
run_case() {
    local output=$1 what status=0 source
    shift
    what="talvor $*"
    find "$build" -name '*.gcda' -delete
    case $output in
        file) "$talvor" "$@" >"$work/out" 2>"$work/err" || status=$? ;;
        full)
            what+=" >/dev/full"
            "$talvor" "$@" >/dev/full 2>"$work/err" || status=$?
            ;;
        closed)
            what+=" >&-"
            "$talvor" "$@" >&- 2>"$work/err" || status=$?
            ;;
    esac
    [ "$status" -eq 0 ] || fail "$what exited with $status"
    [ ! -s "$work/err" ] || fail "$what wrote to standard error: $(cat "$work/err")"
    for source in "${sources[@]}"; do
        [ -n "$(find "$build/${source%%/*}" -name "${source##*/}.gcda")" ] ||
            fail "$what left no counters for $source"
    done
    echo "   $what: status 0, $(find "$build" -name '*.gcda' | wc -l) counter files"
}

run_case file 255
expected_run "255 (decimal) = FFh (hexadecimal)" | cmp -s - "$work/out" ||
    fail "talvor 255: the output differs: $(sed -n l "$work/out")"

run_case file 40000%
expected_run --warning --help | cmp -s - "$work/out" ||
    fail "talvor 40000%: not the warning and the help screen: $(sed -n l "$work/out")"

run_case full 255
run_case closed 255
