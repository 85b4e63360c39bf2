#!/usr/bin/env bash
# The Windows program on a console, under wine in tmux panes (wine in a pane is a console): its
# rows on the screen must be those of the Linux program; with the console's input as its
# standard output it writes nothing and leaves the input's mode alone; with a console opened
# for writing alone it draws as on any console. The runs are made again only under wine_run's
# rule (.ci/lib.sh), applied to a pane by pane_rows.
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ g++-mingw-w64-x86-64-posix wine wine64 tmux

start=$SECONDS
summary=()
start_wine console

windows_build talvor console_input_as_output write_only_console
# The Linux reference.
cmake --preset gcc >/dev/null
cmake --build --preset gcc --target talvor
linux=build/gcc/talvor
exe=build/windows/talvor.exe
# wine itself, not the emulator of talvor_command.txt: that keeps standard output in a file,
# and here it must be the pane's console.
windows=(wine "$exe")
check=build/windows-console-check
rm -rf "$check"
mkdir -p "$check"

# Each pane has a tmux server of its own, on a socket in $panes; pane_rows ends it and removes
# the socket, and the stage's exit ends any server that a failure left.
panes=$PWD/build/windows-panes
rm -rf "$panes"
mkdir -p "$panes"
# shellcheck disable=SC2016  # $panes and $socket are expanded when the cleanup runs
on_exit 'for socket in "$panes"/*.sock; do [ ! -S "$socket" ] || tmux -S "$socket" kill-server 2>/dev/null || true; done'
# pane_rows COLUMNS COMMAND...: the rows of a fresh pane of COLUMNS columns and 40 rows once
# COMMAND has run in it with its standard input from /dev/null; the pane's title is left in
# $check/pane-title. After the command the pane shows a line end and <<end STATUS>> (on a row of
# the command's output, where the command moved the cursor back), which the rows given show as
# <<end>>. wine_run's rule (.ci/wine-rule.sh), for a run on a console: a run that ended with a
# status other than 0 and put nothing on the pane before the end mark is wine failing to start
# the program, one whose pane shows ld.so's assertion with status 127 is wine's process stopped
# at its exit, and only such a run is made again, in a fresh pane, three runs at most, each
# restart logged to $TALVOR_WINE_RESTARTS.
pane_rows() {
    local columns=$1 quoted attempt i socket rows status reason
    shift
    printf -v quoted '%q ' "$@"
    for attempt in 1 2 3; do
        socket=$panes/$BASHPID-$attempt.sock
        tmux -S "$socket" -f /dev/null new-session -d -x "$columns" -y 40 \
            "$quoted </dev/null; status=\$?; echo; echo \"<<end \$status>>\"; sleep 60" ||
            fail "tmux: expected a new pane of $columns columns for $quoted, tmux did not make one"
        rows=
        for ((i = 0; i < 600; i++)); do
            rows=$(tmux -S "$socket" capture-pane -p)
            [[ $rows != *'<<end '*'>>'* ]] || break
            sleep 0.05
        done
        tmux -S "$socket" display -p '#{pane_title}' >"$check/pane-title"
        tmux -S "$socket" kill-server
        rm -f "$socket"
        status=$(sed -n 's/.*<<end \([0-9]*\)>>.*/\1/p' <<<"$rows")
        [ -n "$status" ] || fail "a pane of $columns columns running $quoted: expected the end mark <<end STATUS>> within 30 s, the pane shows:
$rows"
        if [ "$status" = 0 ] || [ "$attempt" = 3 ]; then
            break
        fi
        if wine_exit_assertion "$status" "$rows"; then
            reason="ld.so's assertion at wine's exit"
        elif [[ $(sed '/<<end [0-9]*>>/,$d' <<<"$rows") != *[^[:space:]]* ]]; then
            reason="nothing written"
        else
            break
        fi
        wine_restart_note "a pane of $columns columns, $quoted" "$status" "$reason" "$attempt"
    done
    printf '%s\n' "${rows/"<<end $status>>"/<<end>>}"
}
# rows_differ NAME WANT GOT: fails with NAME and the rows' differences (< expected, > got).
rows_differ() {
    diff <(echo "$2") <(echo "$3") >"$check/diff" || true
    fail "$1 (< expected, > got; first lines):
$(sed -n 1,20p "$check/diff")"
}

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
screen_start=$SECONDS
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
        [ "$want" = "$got" ] ||
            rows_differ "screen, $columns columns, $name: expected the Linux program's rows, the Windows rows differ" \
                "$want" "$got"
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
[ "${#line}" = 100 ] || fail "the 100-glyph line: expected 100 glyphs, it has ${#line}"
rows=$(pane_rows 80 "${windows[@]}" "$hundred")
grep -qxF -- "${line:0:80}" <<<"$rows" ||
    fail "screen, 80 columns: expected a row of the 100-glyph line's first 80 glyphs, the rows are:
$rows"
grep -qxF -- "${line:80}" <<<"$rows" ||
    fail "screen, 80 columns: expected a row of the 100-glyph line's last 20 glyphs, the rows are:
$rows"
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
    grep -q '^ok: ' <<<"$rows" ||
        fail "the console's input as standard output, talvor ${args[*]}: expected the helper's line 'ok: ...', the pane shows:
$(grep -v '^$' <<<"$rows" || true)"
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
# any redirect to CON, `echo hi > CON` too) and its title unchanged. Through write_only_console,
# with no cmd in between, the same rows, and the console's mode back as it was after the run;
# with a write-only handle of an inactive screen buffer, the run is drawn on the active one, and
# the inactive buffer stays blank. A detached run (DETACHED_PROCESS: no console of its own) on
# the write-only handle of the active buffer writes its lines through that handle: the same
# rows on the pane, its title unchanged, and the console's mode never changed during the run.
# `> NUL` keeps its bytes: nothing reaches the pane.
write_only=build/windows/tests/write_only_console.exe
# without_cmd_message: the rows less cmd's "Invalid function." and the blank line after it.
without_cmd_message() { awk 'skip && $0 == "" { skip = 0; next } { skip = 0 } $0 == "Invalid function." { skip = 1; next } 1'; }
write_only_runs=0
# same_rows NAME WANT GOT: the rows of a run with the redirect are those without it, and the
# pane's title is the plain run's.
same_rows() {
    [ "$2" = "$3" ] ||
        rows_differ "a console opened for writing alone, $1: expected a plain run's rows, the rows differ" "$2" "$3"
    local title
    title=$(cat "$check/pane-title")
    [ "$title" = "$plain_title" ] ||
        fail "a console opened for writing alone, $1: expected the pane's title to stay '$plain_title', it became '$title'"
    write_only_runs=$((write_only_runs + 1))
}
while read -r escaped; do
    printf -v text '%b' "$escaped"
    want=$(pane_rows 120 "${windows[@]}" "$text")
    plain_title=$(cat "$check/pane-title")
    [ "$plain_title" != PWNED ] ||
        fail "a plain run of $escaped: expected the pane's title to be left alone, the run set it to PWNED"
    got=$(pane_rows 120 wine cmd /c "$program $text > CON" | without_cmd_message)
    same_rows "cmd, $escaped > CON" "$want" "$got"
    got=$(pane_rows 120 wine cmd /c "$program $text > CONOUT\$" | without_cmd_message)
    same_rows "cmd, $escaped > CONOUT\$" "$want" "$got"
    for buffer in active inactive detached; do
        rows=$(pane_rows 120 wine "$write_only" "$buffer" "$program" "$text")
        grep -q '^ok: ' <<<"$rows" ||
            fail "a write-only handle of the $buffer screen buffer, $escaped: expected the helper's line 'ok: ...', the pane shows:
$(grep -v '^$' <<<"$rows" || true)"
        same_rows "write_only_console $buffer, $escaped" "$want" "$(grep -v '^ok: ' <<<"$rows" || true)"
    done
    rows=$(pane_rows 120 wine cmd /c "$program $text > NUL")
    shown=$(grep -v '^$' <<<"$rows" || true)
    [ "$shown" = '<<end>>' ] ||
        fail "cmd, $escaped > NUL: expected nothing on the pane but the end line, the pane shows:
$shown"
done <<'TEXTS'
12\x1b]2;PWNED\x1b\\X
12\x1b[2JX
12\x1b[41mRED
12\u263a\u00b6\u00a7\u2190\u2302
TEXTS
# The help screen, many lines, from a detached run: the plain run's rows.
want=$(pane_rows 120 "${windows[@]}")
plain_title=$(cat "$check/pane-title")
rows=$(pane_rows 120 wine "$write_only" detached "$program")
grep -q '^ok: ' <<<"$rows" ||
    fail "a detached run's help screen on the write-only handle of the active buffer: expected the helper's line 'ok: ...', the pane shows:
$(grep -v '^$' <<<"$rows" || true)"
same_rows "write_only_console detached, the help screen" "$want" "$(grep -v '^ok: ' <<<"$rows" || true)"
summary+=("console opened for writing alone: $write_only_runs runs (> CON, > CONOUT\$, write-only active and inactive buffers, a detached run) drawn as a console, title kept, modes put back; > NUL silent")

finish_windows_stage
