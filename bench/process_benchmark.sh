#!/usr/bin/env bash
# Whole-process cost of talvor beside the physical limit of a process that prints: a static C
# program that makes one write of the same bytes and exits, built here from process/reference.c
# for each case. For each case it prints
#   - the median wall time of each over RUNS alternating runs, output to a file, and the ratio;
#   - the system calls of each (strace -c -f);
#   - the peak resident memory of each (VmHWM, see process/peak_memory.c) and the ratio;
#   - the user-space instructions of each (valgrind --tool=callgrind) and the ratio;
# and then the instructions of talvor with a 126-byte and with a 100 KiB argument.
#
# usage: bench/process_benchmark.sh [--quick] [TALVOR_BINARY]
#   TALVOR_BINARY defaults to build/bench/talvor (the `bench` preset). --quick makes 20 runs
#   instead of 2000, for CI, where only the script's working is checked, never a figure.
# Needs gcc with the static C library, strace and valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=2000
if [ "${1:-}" = --quick ]; then
    runs=20
    shift
fi
talvor=$(realpath "${1:-build/bench/talvor}")
[ -x "$talvor" ] || {
    echo "no program at $talvor: build the bench preset first" >&2
    exit 2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gcc -O2 -o "$work/alternate" bench/process/alternate.c
gcc -O2 -o "$work/peak_memory" bench/process/peak_memory.c

# peak_memory PROGRAM ARG...: the median peak resident memory of five runs, in KiB.
peak_memory() {
    for _ in 1 2 3 4 5; do
        "$work/peak_memory" "$@"
    done | sort -n | sed -n 3p
}

# instructions PROGRAM ARG...: the user-space instructions of one run, output to a file.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >"$work/callgrind.out" \
        2>"$work/callgrind.log"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.log"
}

# system_calls PROGRAM ARG...: the number of system calls of one run, output to a file.
system_calls() {
    strace -c -f -o "$work/strace.log" "$@" >"$work/strace.out"
    awk '$NF == "total" { print $4 }' "$work/strace.log"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b / a }'; }

printf '%-10s %5s | %9s %9s %6s | %4s %4s %5s | %6s %6s %6s | %9s %9s %6s %5s\n' \
    case lines ref_us talvor_us ratio ref sys limit ref_kb kb ratio ref_ir talvor_ir ratio limit
# case NAME INSTRUCTION_LIMIT ARG...: one row of the table.
case_row() {
    local name=$1 limit=$2
    shift 2
    "$talvor" "$@" >"$work/expected" || true
    local lines
    lines=$(grep -c $'\r$' "$work/expected" || true)
    # The reference writes the same bytes: output.h holds them as an array.
    {
        printf 'static const char output[] = {'
        od -An -v -tx1 "$work/expected" | tr -s ' \n' ' ' | sed 's/ \([0-9a-f][0-9a-f]\)/0x\1,/g'
        printf '};\n'
    } >"$work/output.h"
    gcc -static -O2 -I"$work" -o "$work/reference" bench/process/reference.c
    "$work/reference" >"$work/reference.out"
    cmp -s "$work/expected" "$work/reference.out" || {
        echo "the reference of $name writes other bytes" >&2
        exit 1
    }
    local ref_us talvor_us wall_ratio ref_kb talvor_kb ref_sys talvor_sys ref_ir talvor_ir
    read -r ref_us talvor_us wall_ratio < <("$work/alternate" "$runs" "$work/timed.out" -- \
        "$work/reference" -- "$talvor" "$@")
    ref_kb=$(peak_memory "$work/reference")
    talvor_kb=$(peak_memory "$talvor" "$@")
    ref_sys=$(system_calls "$work/reference")
    talvor_sys=$(system_calls "$talvor" "$@")
    ref_ir=$(instructions "$work/reference")
    talvor_ir=$(instructions "$talvor" "$@")
    printf '%-10s %5s | %9s %9s %6s | %4s %4s %5s | %6s %6s %6s | %9s %9s %6s %5s\n' \
        "$name" "$lines" "$ref_us" "$talvor_us" "$wall_ratio" "$ref_sys" "$talvor_sys" \
        "$((24 + lines))" "$ref_kb" "$talvor_kb" "$(ratio "$ref_kb" "$talvor_kb")" "$ref_ir" "$talvor_ir" \
        "$(ratio "$ref_ir" "$talvor_ir")" "$limit"
}

case_row 255 2.5 255
case_row ffh 2.5 ffh
case_row help 2.5
case_row warning 5 40000%

# The command tail keeps 126 bytes; a longer argument must cost the program nothing more.
short=$(head -c 126 /dev/zero | tr '\0' 7)
long=$(head -c 102400 /dev/zero | tr '\0' 7)
short_ir=$(instructions "$talvor" "$short")
long_ir=$(instructions "$talvor" "$long")
echo "command_tail: $short_ir instructions with 126 bytes, $long_ir with 100 KiB:" \
    "ratio $(ratio "$short_ir" "$long_ir") (limit 1.010)"
