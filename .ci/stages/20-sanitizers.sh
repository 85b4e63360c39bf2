#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer: the preset `asan`
# builds everything with g++'s sanitizers (their run times, libasan and libubsan, come with g++),
# linked dynamically, and stops at the first finding. The end-to-end tests run the sanitized
# binary too: a finding there ends it with a non-zero status and a report on standard error,
# both of which the tests check.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ libgtest-dev tmux

cmake --preset asan
cmake --build --preset asan -j "$(build_jobs)"
ctest --preset asan -j "$(build_jobs)"
