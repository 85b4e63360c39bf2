#!/usr/bin/env bash
# The Windows program's bytes, under wine: over the generated command tails without bytes of 128
# and above it must write the bytes of the g++ build; on a table of texts beyond ASCII, their
# code page 437 bytes; and with its output to a file, a pipe, a pipe whose reader has gone, a
# read-only handle and a closed handle, the bytes of the Linux program or nothing, status 0 and
# nothing on standard error; with its output to a full pipe in non-blocking mode, every byte
# once the pipe is read, and status 0 with no hang when the pipe's reader closes it. Every wine
# run follows wine_run's rule (.ci/lib.sh).
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ g++-mingw-w64-x86-64-posix wine wine64 perl

start=$SECONDS
summary=()
start_wine output

windows_build talvor nowait_pipe_output
# The Linux reference.
cmake --preset gcc >/dev/null
cmake --build --preset gcc --target talvor generate_tails
linux=build/gcc/talvor
# The emulator (.ci/wine-emulator.sh) and the program.
mapfile -t windows <build/windows/talvor_command.txt
exe=build/windows/talvor.exe
check=build/windows-output-check
rm -rf "$check"
mkdir -p "$check"

echo "== windows: output check"
check_start=$SECONDS
# The tails without bytes of 128 and above: those bytes are code page 437 text on Windows and
# reach the program as given on Linux.
build/gcc/tests/generate_tails | perl -0 -ne 'print unless /[\x80-\xff]/' >"$check/tails"
tail_count=$(tr -cd '\0' <"$check/tails" | wc -c)
tests/output_check/run_tails.sh "$check/tails" "$check/linux.out" "$(build_jobs)" "$linux"
restarts_before=$(wine_restart_count)
# At most 4 wine runs at a time, each through the emulator, which makes a run again only when it
# failed by one of wine's own faults (.ci/wine-rule.sh).
wine_jobs=$(($(build_jobs) < 4 ? $(build_jobs) : 4))
tests/output_check/run_tails.sh "$check/tails" "$check/windows.out" "$wine_jobs" "${windows[@]}"
finished=$(grep -c -a '^== exit 0$' "$check/windows.out" || true)
if [ "$finished" != "$tail_count" ]; then
    awk '/^== tail [0-9]+: / { tail = $0 } /^== exit [0-9]+$/ && $3 != 0 { print tail " -> status " $3 }
        /^== standard error: / { print "   " $0 }' \
        "$check/windows.out" >"$check/failed-runs"
    fail "the output check: expected all $tail_count runs of the Windows build to end with status 0, $finished did; the first of the others:
$(sed -n 1,20p "$check/failed-runs")"
fi
if ! cmp -s "$check/linux.out" "$check/windows.out"; then
    diff -a "$check/linux.out" "$check/windows.out" >"$check/diff" || true
    fail "the output check: expected the g++ build's bytes on every tail, the Windows build's differ (< g++, > Windows; first lines):
$(sed -n 1,40p "$check/diff")"
fi
restarts=$(wine_restart_count)
summary+=("output check: $tail_count tails, identical to g++, $((restarts - restarts_before)) wine runs made again, $((SECONDS - check_start)) s")

echo "== windows: code page 437 texts"
# Texts with characters beyond ASCII: each becomes its code page 437 byte, or one '?' where the
# code page lacks it (no best-fit: not '"' for U+FF02, not 'a' for a macron; a character
# outside the BMP is one '?'). A symbol that the screen draws for a byte below 32 or for 127 is
# that byte (☺ is 1, ¶ 20, § 21, ⌂ 127), but that of a byte that acts on the screen is '?' (•
# the bell's, ♪ the carriage return's). The result line shows the text: 12<byte> (decimal) = Ch.
failures=
texts=0
while IFS=' ' read -r name text expected; do
    texts=$((texts + 1))
    printf -v text_bytes '%b' "$text"
    printf -v expected_bytes '%b' "$expected"
    status=0
    wine_run "$check/text.out" "$check/stderr" wine "$exe" "12$text_bytes" </dev/null || status=$?
    out=$(od -An -tx1 <"$check/text.out" | tr -d ' \n')
    "$linux" "12$expected_bytes" </dev/null >"$check/text.want"
    want=$(od -An -tx1 <"$check/text.want" | tr -d ' \n')
    line=$(printf '12%s (decimal) = Ch (hexadecimal)\r\n' "$expected_bytes" | od -An -tx1 |
        tr -d ' \n')
    if [ "$status" != 0 ] || [ "$out" != "$want" ] || [[ $out != *"$line" ]] || [ -s "$check/stderr" ]; then
        failures+="
code page 437 text $name: expected status 0, nothing on standard error and the bytes of the Linux program for 12$expected ending in the line $line; got status $status, standard error '$(head -c 200 "$check/stderr")', bytes $out"
    fi
done <<'TABLE'
e-acute \u00e9 \x82
u-umlaut \u00fc \x81
sharp-s \u00df \xe1
fullwidth-quotation-mark \uff02 ?
a-macron \u0101 ?
emoji \U0001F600 ?
smiley \u263a \x01
pilcrow \u00b6 \x14
section-sign \u00a7 \x15
house \u2302 \x7f
bullet \u2022 ?
eighth-note \u266a ?
TABLE
[ -z "$failures" ] || fail "the Windows build's output differs on code page 437 texts:$failures"
summary+=("code page 437 texts: $texts, as expected")

echo "== windows: the real binary's output handles"
expected=$check/expected-255
"$linux" 255 >"$expected"
# expect NAME STATUS [FILE]: the run ended with status 0 and wrote nothing to standard error,
# and FILE, if given, holds the bytes of the Linux program.
expect() {
    local name=$1 status=$2 bytes=${3:-}
    [ "$status" = 0 ] ||
        fail "$name: expected status 0, got $status; standard error: $(head -c 200 "$check/stderr")"
    [ ! -s "$check/stderr" ] ||
        fail "$name: expected nothing on standard error, got: $(head -c 200 "$check/stderr")"
    if [ -n "$bytes" ] && ! cmp -s "$bytes" "$expected"; then
        fail "$name: expected the bytes of the Linux program's talvor 255 ($(od -An -c "$expected")), got: $(od -An -c "$bytes")"
    fi
    return 0
}
# Each run is a wine_run; where the program's standard output is not wine_run's file, these
# put it where the case wants it. A pipe's reader copies what it reads to that file, so that
# wine_run sees whether anything was written. On a gone reader, a read-only or a closed handle
# nothing can reach the file: there a run that fails is made again as a failed start would be,
# and a program that fails, fails each of its three runs.
through_pipe() { "$@" | cat; }
# The reader ends before the program starts writing: every write fails, the run ends normally.
reader_gone() { "$@" | true; }
read_only() {
    local file=$1
    shift
    "$@" 1<"$file"
}
closed() { "$@" >&-; }
status=0
wine_run "$check/file" "$check/stderr" wine "$exe" 255 </dev/null || status=$?
expect "output to a file" "$status" "$check/file"
status=0
wine_run "$check/pipe" "$check/stderr" through_pipe wine "$exe" 255 </dev/null || status=$?
expect "output to a pipe" "$status" "$check/pipe"
status=0
wine_run "$check/gone" "$check/stderr" reader_gone wine "$exe" 255 </dev/null || status=$?
expect "output to a pipe whose reader has gone" "$status"
echo kept >"$check/read-only"
status=0
wine_run "$check/read-only.out" "$check/stderr" read_only "$check/read-only" wine "$exe" 255 </dev/null ||
    status=$?
expect "output to a read-only handle" "$status"
kept=$(cat "$check/read-only")
[ "$kept" = kept ] ||
    fail "output to a read-only handle: expected the file to hold 'kept' still, it holds: $kept"
status=0
wine_run "$check/closed.out" "$check/stderr" closed wine "$exe" 255 </dev/null || status=$?
expect "output to a closed handle" "$status"
summary+=("output handles: file, pipe, gone reader, read-only, closed")

echo "== windows: a full pipe in non-blocking mode"
# tests/windows/nowait_pipe_output.cpp fills a named pipe in PIPE_NOWAIT mode through the
# program's own handle, starts the program with it as standard output and a second later reads
# the pipe (drain: it passes on the bytes after its filling) or closes its end (close). It fails
# when the run has ended before that (its bytes cannot have gone), when the run is not over
# 60 s after its start, or on a status other than 0. The program waits for room: every byte
# arrives, those of the Linux program; a reader that closes ends the run normally. A failing
# helper writes nothing to standard output (its reason goes to standard error), so wine_run
# makes it again as a failed start, and a real failure fails all three runs.
helper=build/windows/tests/nowait_pipe_output.exe
program=$(winepath -w "$exe")
nowait_runs=0
for text in 255 '' 40000%; do
    args=()
    [ -z "$text" ] || args=("$text")
    name="a full PIPE_NOWAIT pipe, talvor ${text:-(no argument)}"
    status=0
    wine_run "$check/nowait.out" "$check/stderr" wine "$helper" drain "$program" "${args[@]}" \
        </dev/null || status=$?
    if [ "$status" != 0 ] || [ -s "$check/stderr" ]; then
        fail "$name, drained late: expected status 0 and nothing on standard error, got status $status: $(head -c 300 "$check/stderr")"
    fi
    "$linux" "${args[@]}" </dev/null >"$check/nowait.want"
    cmp -s "$check/nowait.want" "$check/nowait.out" ||
        fail "$name, drained late: expected the $(wc -c <"$check/nowait.want") bytes of the Linux program, $(wc -c <"$check/nowait.out") arrived: $(od -An -c "$check/nowait.out" | sed -n 1,6p)"
    status=0
    wine_run "$check/nowait-close.out" "$check/stderr" wine "$helper" close "$program" \
        "${args[@]}" </dev/null || status=$?
    report=$(cat "$check/nowait-close.out")
    if [ "$status" != 0 ] || [[ $report != 'ok: '* ]] || [ -s "$check/stderr" ]; then
        fail "$name, its reader closing it during the run: expected the helper's 'ok: ...' and status 0, got status $status, '$report': $(head -c 300 "$check/stderr")"
    fi
    nowait_runs=$((nowait_runs + 2))
done
summary+=("full PIPE_NOWAIT pipe: $nowait_runs runs (255, the help screen, the warning; drained late and closed), every byte, status 0")

finish_windows_stage
