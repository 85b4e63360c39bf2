#!/usr/bin/env bash
# Static analysis of the program's own code: converter/, numtext/, runtime/, error/ and the
# public headers in include/ (not the tests, the fuzzers or the benchmarks). clang-tidy, with the
# checks of the top .clang-tidy, and cppcheck read every file of two builds: the Linux one (a
# clang++ configure in build/static) and the Windows one (the windows preset in
# build/static-windows, its platform layer and console among them, read for the
# x86_64-w64-mingw32 target, where long is 32 bits). Both take the files and their flags from
# the build's compile commands; nothing is compiled. Any finding fails the stage: it is mended, or
# suppressed at its line (NOLINT(check): / cppcheck-suppress id ;) with the reason why it does
# not apply.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

# The windows preset's toolchain looks for wine when it is configured.
need_packages cmake ninja-build clang clang-tidy cppcheck g++-mingw-w64-x86-64-posix wine wine64

jobs=$(build_jobs)
# The source folder as a pattern of grep -E and of clang-tidy's header filter.
source_pattern=$(printf '%s' "$PWD" | sed 's/[][\\.*^$+?(){}|]/\\&/g')
linux=build/static
windows=build/static-windows
work=build/static
mkdir -p "$work"

echo "== configure: the Linux and the Windows build's compile commands"
quietly cmake --preset clang -B "$linux" -DTALVOR_BUILD_TESTS=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
quietly cmake --preset windows -B "$windows" -DTALVOR_BUILD_TESTS=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

# The Windows build's commands are mingw-w64 g++'s. clang-tidy reads them as clang++ for the
# Windows target, with g++'s own C++ library headers (clang's driver would look for them under
# /usr/include/c++), and without the two g++ options that clang does not know (-fno-gnu-unique,
# -fno-keep-inline-dllexport: they change only which symbols an object exports).
mingw_cxx=x86_64-w64-mingw32-g++-posix
mapfile -t mingw_cxx_includes < <("$mingw_cxx" -x c++ -E -v - </dev/null 2>&1 |
    sed -n '/^#include <...> search starts here:$/,/^End of search list\.$/p' |
    sed -n 's|^ \(/.*/include/c++.*\)$|\1|p')
[ ${#mingw_cxx_includes[@]} -gt 0 ] || fail "no C++ library headers in $mingw_cxx's search list"
mkdir -p "$windows/tidy"
sed -e 's/ -fno-gnu-unique\b//g' -e 's/ -fno-keep-inline-dllexport\b//g' \
    "$windows/compile_commands.json" >"$windows/tidy/compile_commands.json"
windows_args=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
for dir in "${mingw_cxx_includes[@]}"; do
    windows_args+=("--extra-arg=-isystem$dir")
done

# product_files DATABASE: the sources that the build compiles, one a line.
product_files() {
    sed -n 's|^ *"file": "\(.*\)",\{0,1\}$|\1|p' "$1/compile_commands.json" |
        grep -E "^$source_pattern/(converter|numtext|runtime|error)/" | sort -u
}

# tidy DATABASE NAME [ARG...]: clang-tidy on each of the build's sources, as many at a time as
# the machine has cores, each file's findings kept apart in $work/tidy-NAME/ and shown together.
tidy() {
    local database=$1 name=$2
    shift 2
    local logs=$work/tidy-$name
    rm -rf "$logs"
    mkdir -p "$logs"
    local status=0
    # shellcheck disable=SC2016  # the command is sh -c's, and its parameters expand there
    product_files "$database" | tr '\n' '\0' |
        xargs -0 -P "$jobs" -I{} sh -c \
            'clang-tidy "$@" >"$0/$(printf %s "$1" | tr / _).log" 2>&1' \
            "$logs" {} -p "$database" --quiet --warnings-as-errors='*' \
            --header-filter="^$source_pattern/(converter|numtext|runtime|error|include/talvor)/" \
            "$@" || status=$?
    local count
    count=$(cat "$logs"/*.log | grep -c -E ': (warning|error): ' || true)
    if [ "$status" -ne 0 ] || [ "$count" -ne 0 ]; then
        cat "$logs"/*.log | grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2
        fail "clang-tidy ($name): $count findings"
    fi
    echo "   $name: $(product_files "$database" | wc -l) files, no finding"
}

echo "== clang-tidy"
start=$SECONDS
tidy "$linux" linux
tidy "$windows/tidy" windows "${windows_args[@]}"
echo "   $((SECONDS - start)) s"

# Checks of cppcheck's that the project does not follow, and why:
# - useStlAlgorithm: a search of a few lines that returns from inside its loop (the message
#   table, the locale variables, the write-failure rows) reads as plainly as std::find_if with a
#   lambda; the check asks for the algorithm wherever a loop could be one.
# - shadowFunction: the number library's factories name their locals after the field that each
#   becomes (negative, exponent, significand), which are also the names of its accessors.
# And one misreading: cppcheck defines none of the compiler's feature macros, so it reads
# error/error.hpp as if __cpp_exceptions and __cpp_rtti were not defined and takes the #error
# there (preprocessorErrorDirective). The compilers define both for every target of the
# project, which turns them on where a parent turns them off; that #error is for a compiler
# that was given them off by some other way.
echo "== cppcheck"
start=$SECONDS
# cppcheck_build DATABASE PLATFORM: cppcheck on the build's sources (with the tests off, the
# product's alone) and the headers they include.
cppcheck_build() {
    mkdir -p "$1/cppcheck"
    cppcheck --project="$1/compile_commands.json" --platform="$2" --std=c++20 \
        --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 \
        --suppress=useStlAlgorithm --suppress=shadowFunction \
        --suppress=preprocessorErrorDirective:error/error.hpp \
        --cppcheck-build-dir="$1/cppcheck" -j "$jobs" --quiet \
        --template='{file}:{line}:{column}: {severity}: {message} [{id}]' ||
        fail "cppcheck ($2): findings above"
}
cppcheck_build "$linux" native
cppcheck_build "$windows" win64
echo "   $((SECONDS - start)) s"
