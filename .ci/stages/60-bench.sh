#!/usr/bin/env bash
# Benchmarks, so that they cannot rot: the `bench` preset (a Release build with the benchmarks),
# each benchmark once and briefly, and the process-level benchmark in its quick mode. Nothing
# here judges a figure: the speed targets are checked by reading the figures, never by CI.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ libbenchmark-dev libc6-dev strace valgrind

cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(build_jobs)"

echo "-- each benchmark of the number rules, briefly"
./build/bench/bench/bench_numtext --benchmark_min_time=0.01

echo "-- the process-level benchmark, quick mode"
bash bench/process_benchmark.sh --quick build/bench/talvor
