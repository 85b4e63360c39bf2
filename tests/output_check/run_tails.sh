#!/usr/bin/env bash
# run_tails.sh LIST OUTPUT JOBS COMMAND...
#
# Runs COMMAND (the talvor binary, after an emulator and its arguments if the binary needs one)
# once for each command tail in LIST (NUL-separated, as generate_tails writes it), with the tail
# as its one argument, standard input from /dev/null and standard output to a file, so that the
# program writes in stream mode. OUTPUT receives, for each tail in order, a header line naming
# it, every byte the program wrote, and a line with its exit status; after a status other than
# 0, a line with the start of what it wrote to standard error. JOBS runs share the list.
set -euo pipefail

list=$1 output=$2 jobs=$3
shift 3
command=("$@")

mapfile -d '' tails <"$list"
count=${#tails[@]}
parts=$(mktemp -d)
trap 'rm -rf "$parts"' EXIT

# Tails first to last - 1, each record appended to the part file.
run_range() {
    local first=$1 last=$2 part=$3 i status
    for ((i = first; i < last; i++)); do
        printf '== tail %d: %q\n' "$i" "${tails[i]}" >>"$part"
        status=0
        "${command[@]}" "${tails[i]}" </dev/null >>"$part" 2>"$part.err" || status=$?
        printf '\n== exit %d\n' "$status" >>"$part"
        if [ "$status" != 0 ]; then
            printf '== standard error: %s\n' "$(head -c 300 "$part.err" | tr '\n\0' '  ')" >>"$part"
        fi
    done
    rm -f "$part.err"
}

pids=()
for ((job = 0; job < jobs; job++)); do
    run_range $((count * job / jobs)) $((count * (job + 1) / jobs)) "$parts/$job" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid"
done

: >"$output"
for ((job = 0; job < jobs; job++)); do
    [ -e "$parts/$job" ] && cat "$parts/$job" >>"$output"
done
echo "$count tails, output in $output"
