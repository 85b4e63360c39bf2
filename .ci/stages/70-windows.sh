#!/usr/bin/env bash
# The Windows program: cross-compiled with mingw-w64 and run under wine.
#
# Builds the windows preset and runs its suites under wine; runs the Windows binary over the
# generated command tails and requires the bytes of the g++ build on every tail without bytes of
# 128 and above, and the code page 437 bytes on a table of such texts; runs the real binary with
# its output to a file, a pipe, a pipe whose reader has gone, a read-only handle and a closed
# handle, and in tmux panes to the console's screen (the rows of the Linux program) and to the
# console's input (left alone); and builds the zip, whose one top folder holds talvor.exe, which
# must give the bytes of the Linux program, the README and the licence.
#
# Every wine run shares one prefix, made once, and one wine server kept for the whole stage
# (wineserver -p), which this stage ends when it ends.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ libgtest-dev googletest g++-mingw-w64-x86-64-posix wine wine64 pkg-config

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
# wine now and then fails to start a program at all (status 1, not a byte written: seen once in
# a full suite on a loaded machine), so a failed test is run again, twice at most; a test that
# really fails, fails each time.
ctest --preset windows -j "$(build_jobs)" --repeat until-pass:3 | tee "$log"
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
tests/output_check/run_tails.sh "$check/tails" "$check/linux.out" "$(build_jobs)" "$linux"
# One run under wine. The program ends with status 0 on every path and writes its banner before
# anything else, so a status other than 0 with no byte written is wine failing to start it
# (seen a few times in 3000 runs on a loaded machine): the run is made again, three times at
# most, and wine's own messages of each failed start are kept for the report.
cat >"$check/run.sh" <<'RUN'
#!/usr/bin/env bash
out=$WINDOWS_CHECK/stdout.$$ err=$WINDOWS_CHECK/stderr.$$
for start in 1 2 3; do
    status=0
    "$@" >"$out" 2>"$err" || status=$?
    [ "$status" != 0 ] && [ ! -s "$out" ] || break
    echo "status $status, start $start: $(cat "$err")" >>"$WINDOWS_CHECK/failed-starts"
done
cat "$out"
rm -f "$out" "$err"
exit "$status"
RUN
chmod +x "$check/run.sh"
export WINDOWS_CHECK=$check
# At most 4 wine runs at a time.
wine_jobs=$(($(build_jobs) < 4 ? $(build_jobs) : 4))
tests/output_check/run_tails.sh "$check/tails" "$check/windows.out" "$wine_jobs" "$check/run.sh" \
    "${windows[@]}"
finished=$(grep -c -a '^== exit 0$' "$check/windows.out" || true)
# The program ends with status 0 on every path; a status of 1 with no byte written is wine
# failing to start it, which was seen a few times in 3000 runs on a loaded machine. Then the
# whole check runs once more, and that pass must be clean.
second_pass=
if [ "$finished" != "$tail_count" ]; then
    second_pass=", a second pass after $((tail_count - finished)) failed starts"
    sed 's/^/    /' "$check/failed-starts" | head -n 20
    rm -f "$check/failed-starts"
    tests/output_check/run_tails.sh "$check/tails" "$check/windows.out" "$wine_jobs" \
        "$check/run.sh" "${windows[@]}"
    finished=$(grep -c -a '^== exit 0$' "$check/windows.out" || true)
fi
if [ "$finished" != "$tail_count" ]; then
    echo "only $finished of $tail_count runs of the Windows build ended with status 0" >&2
    head -n 20 "$check/failed-starts" >&2 || true
    exit 1
fi
if ! cmp "$check/linux.out" "$check/windows.out"; then
    echo "the Windows build's output differs from the g++ build's:" >&2
    diff -a "$check/linux.out" "$check/windows.out" | head -n 40 >&2 || true
    exit 1
fi
restarts=$(wc -l <"$check/failed-starts" 2>/dev/null || echo 0)
summary+=("output check: $tail_count tails, identical to g++$second_pass, $restarts wine starts made again, $((SECONDS - check_start)) s")

# Texts with characters beyond ASCII: each becomes its code page 437 byte, or one '?' where the
# code page lacks it (no best-fit: not '"' for U+FF02, not 'a' for a macron; a character
# outside the BMP is one '?'). A symbol that the screen draws for a byte below 32 or for 127 is
# that byte (☺ is 1, ¶ 20, § 21, ⌂ 127), but that of a byte that acts on the screen is '?' (•
# the bell's, ♪ the carriage return's). The result line shows the text: 12<byte> (decimal) = Ch.
failed=0
texts=0
while IFS=' ' read -r name text expected; do
    texts=$((texts + 1))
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
smiley \u263a \x01
pilcrow \u00b6 \x14
section-sign \u00a7 \x15
house \u2302 \x7f
bullet \u2022 ?
eighth-note \u266a ?
TABLE
[ "$failed" = 0 ]
summary+=("code page 437 texts: $texts, as expected")

echo "== windows: the real binary's output handles"
# wine_started COMMAND...: runs COMMAND (a wine run, with the caller's redirections). wine now
# and then fails to start a program at all (status 1, not a byte written: seen on a loaded
# 2-core machine), and the program itself ends with status 0 on every path, so a run that ends
# otherwise is made again, three times in all; a run that really fails, fails each time.
wine_started() {
    local start status=0
    for start in 1 2 3; do
        status=0
        "$@" || status=$?
        [ "$status" != 0 ] || return 0
    done
    return "$status"
}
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
wine_started wine "$exe" 255 >"$check/file" 2>"$check/stderr" </dev/null || status=$?
expect "output to a file" "$status" "$check/file"
wine_started wine "$exe" 255 2>"$check/stderr" </dev/null | cat >"$check/pipe"
expect "output to a pipe" "${PIPESTATUS[0]}" "$check/pipe"
# The reader ends before the program starts writing: every write fails, the run ends normally.
{
    status=0
    wine_started wine "$exe" 255 2>"$check/stderr" </dev/null || status=$?
    echo "$status" >"$check/status"
} | true
expect "output to a pipe whose reader has gone" "$(cat "$check/status")"
echo kept >"$check/read-only"
status=0
wine_started wine "$exe" 255 1<"$check/read-only" 2>"$check/stderr" </dev/null || status=$?
expect "output to a read-only handle" "$status"
[ "$(cat "$check/read-only")" = kept ]
status=0
wine_started wine "$exe" 255 >&- 2>"$check/stderr" </dev/null || status=$?
expect "output to a closed handle" "$status"
summary+=("output handles: file, pipe, gone reader, read-only, closed")

echo "== windows: the screen in tmux"
# wine in a tmux pane is a console: the Windows program's rows must be those of the Linux
# program in a pane of the same width. The texts: the banner and help screen, a result line of
# exactly 100 glyphs (80 + 20 on 80 columns), a tab, code page 437 glyphs and the symbols of
# bytes below 32 and of 127 (typed as Unicode on Windows, as their bytes on Linux), an escape
# sequence that must show as text, and the bytes that move the cursor or clear (11, 12, 28 to
# 31: sequences on Linux, console calls on Windows) inside a row and at its edges (two moves left
# from column 3 reach column 1). In the texts {last} stands for 79 or 39 glyphs, so that the next
# byte stands on the row's last column, {full} for 80 or 40, a full row, and {bottom} for enough
# moves down to reach the bottom row.
need_packages tmux
screen_start=$SECONDS
socket=
trap '[ -z "$socket" ] || tmux -S "$socket" kill-server 2>/dev/null; wineserver -k 2>/dev/null || true' EXIT
# pane_rows COLUMNS COMMAND...: the pane's rows once COMMAND has run in a fresh pane.
pane_count=0
# A pane on which the command wrote nothing at all before the end marker is wine failing to
# start it (every command here writes something): the pane is made again, three times in all.
pane_rows() {
    local columns=$1 i quoted start rows
    shift
    printf -v quoted '%q ' "$@"
    for start in 1 2 3; do
        # A server of its own for each pane, ended before the next one starts.
        pane_count=$((pane_count + 1))
        socket=$PWD/build/windows-tmux-$pane_count.sock
        tmux -S "$socket" -f /dev/null new-session -d -x "$columns" -y 40 \
            "$quoted </dev/null; echo; echo '<<end>>'; sleep 60"
        for ((i = 0; i < 200; i++)); do
            tmux -S "$socket" capture-pane -p | grep -q '<<end>>' && break
            sleep 0.05
        done
        rows=$(tmux -S "$socket" capture-pane -p)
        tmux -S "$socket" display -p '#{pane_title}' >"$check/pane-title"
        tmux -S "$socket" kill-server
        rm -f "$socket"
        sed '/<<end>>/,$d' <<<"$rows" | grep -q '[^[:space:]]' && break
    done
    printf '%s\n' "$rows"
}
hundred="1$(printf '%69s' '')2"
printf -v bottom '%b' "$(printf '\\x1f%.0s' {1..45})"
screen_cases=0
for columns in 80 40; do
    while IFS='|' read -r name linux_text windows_text; do
        printf -v linux_bytes '%b' "$linux_text"
        printf -v windows_chars '%b' "$windows_text"
        [ "$name" = hundred ] && linux_bytes=$hundred windows_chars=$hundred
        last="1$(printf "%$((columns - 3))s" '')2"
        full="1$(printf "%$((columns - 2))s" '')2"
        for text in linux_bytes windows_chars; do
            value=${!text}
            value=${value//\{last\}/$last}
            value=${value//\{full\}/$full}
            value=${value//\{bottom\}/$bottom}
            printf -v "$text" '%s' "$value"
        done
        want=$(pane_rows "$columns" "$linux" "$linux_bytes")
        got=$(pane_rows "$columns" "${windows[@]}" "$windows_chars")
        if [ "$want" != "$got" ]; then
            echo "screen, $columns columns, $name: the Windows rows differ from Linux's:" >&2
            diff <(echo "$want") <(echo "$got") | head -n 20 >&2 || true
            exit 1
        fi
        screen_cases=$((screen_cases + 1))
    done <<'TABLE'
help||
hundred||
tab|1\t2|1\t2
glyphs|12\x82\x81\xe1\xb0\xdb|12\u00e9\u00fc\u00df\u2591\u2588
symbols|12\x01\x14\x15\x1b\x7f|12\u263a\u00b6\u00a7\u2190\u2302
escape|12\x1b[2J\x1b[31m|12\x1b[2J\x1b[31m
home|12\x0b34|12\x0b34
home at column 1|12\x1d\x1d\x0b34|12\x1d\x1d\x0b34
home at the last column|{last}\x0b34|{last}\x0b34
clear|12\x0c34|12\x0c34
clear at column 1|12\x1d\x1d\x0c34|12\x1d\x1d\x0c34
clear at the last column|{last}\x0c34|{last}\x0c34
right|12\x1c34|12\x1c34
right at column 1|12\x1d\x1d\x1c34|12\x1d\x1d\x1c34
right at the last column|{last}\x1c34|{last}\x1c34
right on a full row|{full}\x1c34|{full}\x1c34
left|12\x1d34|12\x1d34
left at column 1|12\x1d\x1d\x1d34|12\x1d\x1d\x1d34
left at the last column|{last}\x1d34|{last}\x1d34
left on a full row|{full}\x1d34|{full}\x1d34
up|12\x1e34|12\x1e34
up at column 1|12\x1d\x1d\x1e34|12\x1d\x1d\x1e34
up at the last column|{last}\x1e34|{last}\x1e34
up at the top row|12\x0b\x1e34|12\x0b\x1e34
down|12\x1f34|12\x1f34
down at column 1|12\x1d\x1d\x1f34|12\x1d\x1d\x1f34
down at the last column|{last}\x1f34|{last}\x1f34
down at the bottom row|12{bottom}34|12{bottom}34
TABLE
done
# The rows of the 100-glyph line on 80 columns: its first 80 glyphs, then the other 20.
line="$hundred (decimal) = Ch (hexadecimal)"
rows=$(pane_rows 80 "${windows[@]}" "$hundred")
grep -qxF -- "${line:0:80}" <<<"$rows"
grep -qxF -- "${line:80}" <<<"$rows"
[ "${#line}" = 100 ]
summary+=("screen in tmux: $screen_cases cases at 80 and 40 columns, as on Linux, $((SECONDS - screen_start)) s")

echo "== windows: the console's input as standard output"
# As `talvor 255 > CONIN$` in cmd.exe: a console handle, but no screen buffer. The run takes
# stream mode, writes nothing to it (no input event appears), leaves its mode alone for the
# whole run and ends with status 0. The helper, in a pane so that there is a console, runs the
# program and reads the input's mode over and over while the run goes on, since the end of a
# run would put back a mode it had changed; it prints "ok: ..." or what failed.
helper=build/windows/tests/console_input_as_output.exe
program=$(winepath -w "$exe")
console_input_runs=0
for run in 255 255 255 help; do
    args=(255)
    [ "$run" = help ] && args=()
    rows=$(pane_rows 120 wine "$helper" "$program" "${args[@]}")
    if ! grep -q '^ok: ' <<<"$rows"; then
        echo "the console's input as standard output, talvor ${args[*]}:" >&2
        grep -v '^$' <<<"$rows" | head -n 5 >&2
        exit 1
    fi
    console_input_runs=$((console_input_runs + 1))
done
summary+=("console input as standard output: $console_input_runs runs, nothing written, its mode unchanged")

echo "== windows: a console opened for writing alone as standard output"
# `> CON` in cmd.exe, and a parent's CreateFile of CONOUT$ with GENERIC_WRITE alone: a console
# on which GetConsoleMode and GetConsoleScreenBufferInfo fail. The run must draw on it as on any
# console, so that no byte of the command text acts on it: for texts with an escape sequence
# that sets the title, one that clears the screen, one that sets a colour and the symbols of
# bytes below 32 and of 127, the pane's rows must be those of the run without the redirect
# (less the line "Invalid function." and the blank line after it, which wine 8's cmd prints for
# any redirect to CON, `echo hi > CON` too) and its title unchanged. Through write_only_console, with no cmd in between,
# the same rows, and the console's mode back as it was after the run; with a write-only handle
# of an inactive screen buffer, the run is drawn on the active one, and the inactive buffer
# stays blank. `> NUL` keeps its bytes: nothing reaches the pane.
write_only=build/windows/tests/write_only_console.exe
# without_cmd_message: the rows less cmd's "Invalid function." and the blank line after it.
without_cmd_message() { awk 'skip && $0 == "" { skip = 0; next } { skip = 0 } $0 == "Invalid function." { skip = 1; next } 1'; }
write_only_runs=0
# same_rows NAME WANT GOT: the rows of a run with the redirect are those without it.
same_rows() {
    if [ "$2" != "$3" ]; then
        echo "a console opened for writing alone, $1: the rows differ from a plain run's:" >&2
        diff <(echo "$2") <(echo "$3") | head -n 20 >&2 || true
        exit 1
    fi
    if [ "$(cat "$check/pane-title")" != "$plain_title" ]; then
        echo "a console opened for writing alone, $1: the pane's title became $(cat "$check/pane-title")" >&2
        exit 1
    fi
    write_only_runs=$((write_only_runs + 1))
}
while read -r escaped; do
    printf -v text '%b' "$escaped"
    want=$(pane_rows 120 "${windows[@]}" "$text")
    plain_title=$(cat "$check/pane-title")
    [ "$plain_title" != PWNED ] || { echo "the plain run set the pane's title" >&2; exit 1; }
    got=$(pane_rows 120 wine cmd /c "$program $text > CON" | without_cmd_message)
    same_rows "cmd, $escaped > CON" "$want" "$got"
    got=$(pane_rows 120 wine cmd /c "$program $text > CONOUT\$" | without_cmd_message)
    same_rows "cmd, $escaped > CONOUT\$" "$want" "$got"
    for buffer in active inactive; do
        rows=$(pane_rows 120 wine "$write_only" "$buffer" "$program" "$text")
        if ! grep -q '^ok: ' <<<"$rows"; then
            echo "a write-only handle of the $buffer screen buffer, $escaped:" >&2
            grep -v '^$' <<<"$rows" | head -n 8 >&2
            exit 1
        fi
        same_rows "write_only_console $buffer, $escaped" "$want" "$(grep -v '^ok: ' <<<"$rows")"
    done
    rows=$(pane_rows 120 wine cmd /c "$program $text > NUL")
    if [ "$(grep -v '^$' <<<"$rows")" != '<<end>>' ]; then
        echo "cmd, $escaped > NUL: something reached the pane:" >&2
        grep -v '^$' <<<"$rows" | head -n 5 >&2
        exit 1
    fi
done <<'TEXTS'
12\x1b]2;PWNED\x1b\\X
12\x1b[2JX
12\x1b[41mRED
12\u263a\u00b6\u00a7\u2190\u2302
TEXTS
socket=
summary+=("console opened for writing alone: $write_only_runs runs (> CON, > CONOUT\$, write-only active and inactive buffers) drawn as a console, title kept, modes put back; > NUL silent")

echo "== windows: the zip"
rm -f build/windows/talvor-*.zip
(cd build/windows && cpack -G ZIP >/dev/null)
# One top folder of the zip's own name, holding the program, the README and the licence and
# nothing else (the folder's own entry, should the zip have one, aside).
top=talvor-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)-windows-x86_64
zip=build/windows/$top.zip
listing=$(unzip -Z1 "$zip" | grep -vxF "$top/" | sort | tr '\n' ' ')
if [ "$listing" != "$top/LICENSE $top/README.md $top/talvor.exe " ]; then
    echo "the zip holds: $listing" >&2
    exit 1
fi
rm -rf "$check/zip"
mkdir -p "$check/zip"
unzip -q "$zip" -d "$check/zip"
status=0
wine_started wine "$check/zip/$top/talvor.exe" 255 >"$check/zip-255" 2>"$check/stderr" </dev/null || status=$?
expect "the zip's talvor.exe" "$status" "$check/zip-255"
summary+=("zip: $(basename "$zip"), the program component only, in its folder $top")

echo "== windows: the library, installed and used"
# What an MSYS2 or vcpkg port does: `cmake --install` of the windows build lays out bin/talvor.exe,
# share/doc/talvor/, the static libraries, the headers, the CMake package and talvor.pc; a build
# of the libraries alone (TALVOR_BUILD_PROGRAM=OFF) as DLLs puts them in bin/ and their import
# libraries in lib/. Each DLL exports the names of .ci/exports/ (those of the Linux .so) and
# imports the system's DLLs and the project's own alone (libstdc++, libgcc, winpthread and libssp
# are linked in). A consumer built with the mingw toolchain against each install, by its CMake
# package and by talvor.pc, runs under wine and catches in its executable the RunError that the
# number library throws (error 6 for 1E999, raised inside the DLL in the shared install).
library_start=$SECONDS
library=$PWD/build/windows-library
rm -rf "$library"
mkdir -p "$library"
toolchain=$PWD/cmake/toolchains/x86_64-w64-mingw32.cmake
cmake --install build/windows --prefix "$library/static" >/dev/null
cmake -S . -B "$library/shared-build" -G Ninja --toolchain "$toolchain" -DBUILD_SHARED_LIBS=ON \
    -DTALVOR_BUILD_PROGRAM=OFF -DTALVOR_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$library/shared-build" >/dev/null
cmake --install "$library/shared-build" --prefix "$library/shared" >/dev/null
# installed_files PREFIX: the files under PREFIX, the CMake package's per-configuration file
# named for any configuration.
installed_files() {
    (cd "$1" && find . -type f | sed 's|^\./||; s|talvorTargets-[a-z]*\.cmake$|talvorTargets-CONFIG.cmake|' |
        LC_ALL=C sort | tr '\n' ' ')
}
# The public headers are those of include/talvor/ in the source tree.
package_files=$(cd include && LC_ALL=C ls talvor/*.hpp | sed 's|^|include/|' | tr '\n' ' ')
package_files+="lib/cmake/talvor/talvorConfig.cmake lib/cmake/talvor/talvorConfigVersion.cmake"
package_files+=" lib/cmake/talvor/talvorTargets-CONFIG.cmake lib/cmake/talvor/talvorTargets.cmake"
want="bin/talvor.exe $package_files lib/libtalvor_error.a lib/libtalvor_numtext.a"
want+=" lib/pkgconfig/talvor.pc share/doc/talvor/LICENSE share/doc/talvor/README.md "
got=$(installed_files "$library/static")
[ "$got" = "$want" ] || fail "the windows build's install holds: $got
not: $want"
want="bin/libtalvor_error.dll bin/libtalvor_numtext.dll $package_files"
want+=" lib/libtalvor_error.dll.a lib/libtalvor_numtext.dll.a lib/pkgconfig/talvor.pc "
got=$(installed_files "$library/shared")
[ "$got" = "$want" ] || fail "the shared libraries' install holds: $got
not: $want"
# A consumer of the DLLs imports their names: TALVOR_DLL from talvor.pc and the CMake package of
# the shared install, and from neither of the static one's.
grep -q '^Cflags: .* -DTALVOR_DLL$' "$library/shared/lib/pkgconfig/talvor.pc" ||
    fail "the shared install's talvor.pc gives no -DTALVOR_DLL: $(grep '^Cflags' "$library/shared/lib/pkgconfig/talvor.pc")"
! grep -q TALVOR_DLL "$library/static/lib/pkgconfig/talvor.pc" "$library/static/lib/cmake/talvor/"*.cmake ||
    fail "the static install names TALVOR_DLL"

# dll_exports DLL: the demangled names of the DLL's export table, one a line.
dll_exports() {
    x86_64-w64-mingw32-objdump -p "$1" |
        sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^[[:space:]]*\[ *[0-9]+\] / {print $NF}' |
        c++filt | LC_ALL=C sort -u
}
# dll_imports BINARY: the DLLs that BINARY loads, one a line.
dll_imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p' | LC_ALL=C sort -u; }
for name in error numtext; do
    dll=$library/shared/bin/libtalvor_$name.dll
    # A PE export table names the type information, not the string of its name that it points
    # to, which the DLL keeps as its own data: the ELF list's "typeinfo name" line is left out.
    grep -vx 'typeinfo name for talvor::RunError' ".ci/exports/$name.exports" >"$library/$name.exports"
    dll_exports "$dll" | diff "$library/$name.exports" - ||
        fail "$dll exports other names than these (< allowed, > exported)"
    allowed='ADVAPI32.dll KERNEL32.dll msvcrt.dll'
    [ "$name" = error ] || allowed+=' libtalvor_error.dll'
    for import in $(dll_imports "$dll"); do
        [[ " $allowed " == *" $import "* ]] || fail "$dll loads $import, neither a system DLL nor the project's"
    done
done

consumer_expected=$library/consumer.expected
expected_consumer_output >"$consumer_expected"
# run_consumer PREFIX PROGRAM: PROGRAM's output under wine, with the prefix's DLLs and the
# toolchain's (winpthread, for a build by talvor.pc against the import libraries, which -static
# would not take) on its path, must be the consumer's lines (its standard output is in text mode: CR LF line ends).
run_consumer() {
    local status=0
    WINEPATH="$(winepath -w "$1/bin");$(winepath -w /usr/x86_64-w64-mingw32/lib)" wine "$2" "${consumer_args[@]}" >"$library/out" \
        2>"$library/stderr" </dev/null || status=$?
    [ "$status" = 0 ] && [ ! -s "$library/stderr" ] ||
        fail "$2: status $status, standard error: $(head -c 200 "$library/stderr")"
    tr -d '\r' <"$library/out" | diff "$consumer_expected" - || fail "$2: output differs (< expected, > got)"
}
consumers=0
for flavour in static shared; do
    prefix=$library/$flavour
    # The toolchain file finds packages under the mingw root alone: the package's folder is
    # named as a port's build names it.
    cmake -S tests/consumer -B "$library/$flavour-consumer" -G Ninja --toolchain "$toolchain" \
        -Dtalvor_DIR="$prefix/lib/cmake/talvor" >/dev/null
    cmake --build "$library/$flavour-consumer" >/dev/null
    exe=$library/$flavour-consumer/convert.exe
    if [ "$flavour" = shared ]; then
        grep -q -- '-DTALVOR_DLL' "$library/$flavour-consumer/build.ninja" ||
            fail "the CMake package's shared talvor::numtext gives its consumer no TALVOR_DLL"
    fi
    run_consumer "$prefix" "$exe"
    # By talvor.pc, as a build without CMake takes it.
    pc_exe=$library/$flavour-pkg-config.exe
    static=-static
    [ "$flavour" = static ] || static="-static-libgcc -static-libstdc++"
    # shellcheck disable=SC2046,SC2086  # pkg-config's words are the compiler's arguments
    x86_64-w64-mingw32-g++-posix -std=c++17 -O1 $static tests/consumer/convert.cpp -o "$pc_exe" \
        $(PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig pkg-config --cflags --libs talvor)
    run_consumer "$prefix" "$pc_exe"
    if [ "$flavour" = shared ]; then
        for program in "$exe" "$pc_exe"; do
            dll_imports "$program" | grep -qx libtalvor_numtext.dll ||
                fail "$program does not load libtalvor_numtext.dll"
        done
    fi
    consumers=$((consumers + 2))
done
summary+=("library: the windows install and the DLLs' (TALVOR_BUILD_PROGRAM=OFF) laid out, exports and imports checked, $consumers consumers run under wine, $((SECONDS - library_start)) s")

summary+=("stage: $((SECONDS - start)) s")
printf '%s\n' "${summary[@]}"
