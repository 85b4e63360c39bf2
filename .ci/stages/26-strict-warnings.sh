#!/usr/bin/env bash
# The number library as a strict parent project builds it: its flags in CMAKE_CXX_FLAGS, every
# warning an error. Only the libraries are built (error/ and numtext/, with the public headers
# they include), as a project that takes them in gets them.
#
# - g++ with the conversion, sign, shadowing and useless-cast warnings;
# - clang++ with every warning (-Weverything) but these, which no code base of this kind takes:
#   - c++98-compat: what an older standard lacks (C++98's, and with clang++ 14 also C++14's
#     and C++17's), for sources written in C++20;
#   - c++20-compat: what a standard before C++20 lacks (constinit), likewise;
#   - padded: the padding that a member's alignment leaves in a class, which is no fault;
#   - float-equal: compare_double (numtext/compare.cpp) is the exact comparison of two numbers,
#     as its header says, so == on doubles is what it means.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ clang

work=build/strict-warnings
rm -rf "$work"
mkdir -p "$work"

strict_build() {
    local name=$1 compiler=$2 flags=$3
    cmake -S . -B "$work/$name" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
        -DTALVOR_BUILD_PROGRAM=OFF -DTALVOR_INSTALL=OFF "-DCMAKE_CXX_FLAGS=$flags" >"$work/log" 2>&1 ||
        fail "configure with $compiler $flags: $(cat "$work/log")"
    cmake --build "$work/$name" -j "$(build_jobs)" >"$work/log" 2>&1 ||
        fail "the libraries do not build with $compiler $flags:
$(grep -E 'error|warning' "$work/log")"
    echo "$compiler $flags: no warning"
}

strict_build gcc g++ "-Werror -Wshadow -Wconversion -Wsign-conversion -Wuseless-cast"
strict_build clang clang++ "-Werror -Weverything -Wno-c++98-compat -Wno-c++20-compat -Wno-padded \
-Wno-float-equal"
