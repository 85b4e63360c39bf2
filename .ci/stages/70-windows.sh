#!/usr/bin/env bash
# The Windows program: cross-compiled with mingw-w64 and run under wine.
#
# Builds the windows preset and runs its suites under wine; runs the Windows binary over the
# generated command tails and requires the bytes of the g++ build on every tail without bytes of
# 128 and above, and the code page 437 bytes on a table of such texts; runs the real binary with
# its output to a file, a pipe, a pipe whose reader has gone, a read-only handle and a closed
# handle; and builds the zip, whose talvor.exe must give the bytes of the Linux program.
#
# Every wine run shares one prefix, made once, and one wine server kept for the whole stage
# (wineserver -p), which this stage ends when it ends.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ libgtest-dev googletest g++-mingw-w64-x86-64-posix wine wine64

start=$SECONDS
summary=()

# wine turns the Linux argument bytes into UTF-16 by the Linux locale; without WINEDEBUG=-all it
# writes its own messages to standard error.
export LC_ALL=C.UTF-8 WINEDEBUG=-all
export WINEPREFIX=$PWD/build/wine-prefix
if [ ! -e "$WINEPREFIX/system.reg" ]; then
    prefix_start=$SECONDS
    wineboot --init >/dev/null 2>&1
    wineserver -w
    summary+=("wine prefix made in $((SECONDS - prefix_start)) s")
fi
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# The first run in a server starts wine's own services, which stay as long as the server does
# and would hold on to that run's standard output: started here, they hold nothing of a test's.
wineboot </dev/null >/dev/null 2>&1

echo "== windows: build and test"
cmake --preset windows >/dev/null
cmake --build --preset windows
log=build/windows-ctest.log
ctest --preset windows -j "$(jobs)" | tee "$log"
total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")
skipped=$(grep -c '(Skipped)$' "$log" || true)
summary+=("windows: $total tests under wine, $skipped of them skipped, $((SECONDS - start)) s")

# The Linux reference, built here too when this stage runs on its own.
cmake --preset gcc >/dev/null
cmake --build --preset gcc --target talvor generate_tails
linux=build/gcc/talvor
mapfile -t windows <build/windows/talvor_command.txt

echo "== windows: output check"
check_start=$SECONDS
check=build/windows-output-check
rm -rf "$check"
mkdir -p "$check"
# The tails without bytes of 128 and above: those bytes are code page 437 text on Windows and
# reach the program as given on Linux.
build/gcc/tests/generate_tails | perl -0 -ne 'print unless /[\x80-\xff]/' >"$check/tails"
tail_count=$(tr -cd '\0' <"$check/tails" | wc -c)
tests/output_check/run_tails.sh "$check/tails" "$check/linux.out" "$(jobs)" "$linux"
tests/output_check/run_tails.sh "$check/tails" "$check/windows.out" "$(jobs)" "${windows[@]}"
finished=$(grep -c -a '^== exit 0$' "$check/windows.out" || true)
if [ "$finished" != "$tail_count" ]; then
    echo "only $finished of $tail_count runs of the Windows build ended with status 0" >&2
    exit 1
fi
if ! cmp "$check/linux.out" "$check/windows.out"; then
    echo "the Windows build's output differs from the g++ build's:" >&2
    diff -a "$check/linux.out" "$check/windows.out" | head -n 40 >&2 || true
    exit 1
fi
summary+=("output check: $tail_count tails, identical to g++, $((SECONDS - check_start)) s")

# Texts with characters beyond ASCII: each becomes its code page 437 byte, or one '?' where the
# code page lacks it (no best-fit: not '"' for U+FF02, not 'a' for a macron; a character
# outside the BMP is one '?'). The result line shows the text: 12<byte> (decimal) = Ch.
failed=0
while IFS=' ' read -r name text expected; do
    printf -v text_bytes '%b' "$text"
    printf -v expected_bytes '%b' "$expected"
    out=$("${windows[@]}" "12$text_bytes" 2>"$check/stderr" </dev/null | od -An -tx1 | tr -d ' \n')
    want=$("$linux" "12$expected_bytes" </dev/null | od -An -tx1 | tr -d ' \n')
    line=$(printf '12%s (decimal) = Ch (hexadecimal)\r\n' "$expected_bytes" | od -An -tx1 |
        tr -d ' \n')
    if [ "$out" != "$want" ] || [[ $out != *"$line" ]] || [ -s "$check/stderr" ]; then
        echo "code page 437 text $name: the Windows build's output differs" >&2
        failed=1
    fi
done <<'TABLE'
e-acute \u00e9 \x82
u-umlaut \u00fc \x81
sharp-s \u00df \xe1
fullwidth-quotation-mark \uff02 ?
a-macron \u0101 ?
emoji \U0001F600 ?
TABLE
[ "$failed" = 0 ]
summary+=("code page 437 texts: 6, as expected")

echo "== windows: the real binary's output handles"
exe=build/windows/talvor.exe
expected=$check/expected-255
"$linux" 255 >"$expected"
# run_case NAME: checks the last run's status, its standard error and, with a file, its bytes.
expect() {
    local name=$1 status=$2 bytes=${3:-}
    if [ "$status" != 0 ] || [ -s "$check/stderr" ]; then
        echo "$name: exit status $status, standard error: $(head -c 200 "$check/stderr")" >&2
        exit 1
    fi
    if [ -n "$bytes" ] && ! cmp "$bytes" "$expected"; then
        echo "$name: not the bytes of the Linux program" >&2
        exit 1
    fi
}
status=0
wine "$exe" 255 >"$check/file" 2>"$check/stderr" </dev/null || status=$?
expect "output to a file" "$status" "$check/file"
wine "$exe" 255 2>"$check/stderr" </dev/null | cat >"$check/pipe"
expect "output to a pipe" "${PIPESTATUS[0]}" "$check/pipe"
# The reader ends before the program starts writing: every write fails, the run ends normally.
{
    status=0
    wine "$exe" 255 2>"$check/stderr" </dev/null || status=$?
    echo "$status" >"$check/status"
} | true
expect "output to a pipe whose reader has gone" "$(cat "$check/status")"
echo kept >"$check/read-only"
status=0
wine "$exe" 255 1<"$check/read-only" 2>"$check/stderr" </dev/null || status=$?
expect "output to a read-only handle" "$status"
[ "$(cat "$check/read-only")" = kept ]
status=0
wine "$exe" 255 >&- 2>"$check/stderr" </dev/null || status=$?
expect "output to a closed handle" "$status"
summary+=("output handles: file, pipe, gone reader, read-only, closed")

echo "== windows: the zip"
rm -f build/windows/talvor-*.zip
(cd build/windows && cpack -G ZIP >/dev/null)
zip=build/windows/talvor-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' \
    build/windows/CMakeCache.txt)-windows-x86_64.zip
listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
if [ "$listing" != "LICENSE README.md talvor.exe " ]; then
    echo "the zip holds: $listing" >&2
    exit 1
fi
rm -rf "$check/zip"
mkdir -p "$check/zip"
unzip -q "$zip" -d "$check/zip"
status=0
wine "$check/zip/talvor.exe" 255 >"$check/zip-255" 2>"$check/stderr" </dev/null || status=$?
expect "the zip's talvor.exe" "$status" "$check/zip-255"
summary+=("zip: $(basename "$zip"), the program component only")

summary+=("stage: $((SECONDS - start)) s")
printf '%s\n' "${summary[@]}"
