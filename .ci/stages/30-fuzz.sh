#!/usr/bin/env bash
# Coverage-guided fuzzing: every libFuzzer target of fuzz/ runs for a bounded time
# (TALVOR_FUZZ_SECONDS, 15 s by default) from its committed seeds, under AddressSanitizer and
# UndefinedBehaviorSanitizer. Any finding (a broken invariant, a sanitizer report, a crash, an
# input that takes more than 10 s) fails the stage; the inputs that made it are kept in
# build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build clang libclang-rt-14-dev

seconds=${TALVOR_FUZZ_SECONDS:-15}

cmake --preset fuzz
cmake --build --preset fuzz -j "$(build_jobs)"
# Each target once over its seeds.
ctest --preset fuzz

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"
findings=build/fuzz/findings
rm -rf "$findings"
failed=()
for target in build/fuzz/fuzz/fuzz_*; do
    [[ -f $target && -x $target ]] || continue
    name=${target##*/}
    mkdir -p "$work/$name" "$findings"
    # New inputs go to the scratch folder first; the committed seeds are only read.
    if "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/$name-" "$work/$name" "fuzz/corpus/$name" \
        >"$work/$name.log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
        echo "   $name: $runs executions in $seconds s, no finding"
    else
        echo "$name: a finding; its input is in $findings:" >&2
        ls "$findings" >&2
        tail -n 60 "$work/$name.log" >&2
        failed+=("$name")
    fi
done
[ ${#failed[@]} -eq 0 ] ||
    fail "expected no finding, ${#failed[@]} targets found some: ${failed[*]} (their logs above; the inputs in $findings)"
