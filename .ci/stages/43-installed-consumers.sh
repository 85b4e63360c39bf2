#!/usr/bin/env bash
# The number library as a user takes it from an install of the plain build: the consumer project
# built against the installed CMake package (with g++ against the prefix, with clang++ against a
# DESTDIR copy installed for another prefix), find_package with components, the consumer built
# with no build system and with pkg-config, the README's library example as C++17, and an install
# whose include and library folders are absolute and outside the prefix. All of it happens in a
# temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ clang pkg-config

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"

echo "-- a plain build, installed to a prefix and with DESTDIR"
build=$work/build
prefix=$work/prefix
quietly cmake -S . -B "$build" -G Ninja
quietly cmake --build "$build" -j "$(build_jobs)"
quietly cmake --install "$build" --prefix "$prefix"
DESTDIR=$work/destdir quietly cmake --install "$build" --prefix /opt/talvor

echo "-- the consumer project against the installed package"
# Once with g++ against the prefix, once with clang++ against the DESTDIR copy, whose files were
# installed for another prefix: the package finds itself from where it lies.
while read -r compiler root <&3; do
    consumer=$work/consumer-$compiler
    quietly cmake -S tests/consumer -B "$consumer" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
        -DCMAKE_PREFIX_PATH="$root"
    quietly cmake --build "$consumer"
    check_consumer "the consumer ($compiler, against $root)" "$consumer/convert"
done 3<<ROOTS
g++ $prefix
clang++ $work/destdir/opt/talvor
ROOTS

echo "-- find_package with components: the two libraries, and one the package does not have"
consumer=$work/consumer-components
quietly cmake -S tests/consumer -B "$consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DTALVOR_COMPONENTS="numtext;error"
quietly cmake --build "$consumer"
check_consumer "the consumer that asks for COMPONENTS numtext error" "$consumer/convert"
rm -rf "$consumer"
if cmake -S tests/consumer -B "$consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DTALVOR_COMPONENTS="numtext;nosuch" >"$work/components.log" 2>&1; then
    fail "find_package(talvor COMPONENTS numtext nosuch): expected a failure, it succeeded"
fi
grep -q 'talvor has no component nosuch' "$work/components.log" ||
    fail "find_package(talvor COMPONENTS nosuch): expected a failure that names it, got: $(cat "$work/components.log")"
echo "   COMPONENTS numtext error found; nosuch refused by name"

echo "-- the consumer with no build system, against the one include root"
g++ -std=c++20 -I"$prefix/include" tests/consumer/convert.cpp -o "$work/convert-plain" \
    -L"$(dirname "$(find "$prefix" -name libtalvor_numtext.a)")" -ltalvor_numtext -ltalvor_error ||
    fail "plain g++: expected the consumer to build against $prefix/include, it did not (above)"
check_consumer "the plainly built consumer" "$work/convert-plain"

echo "-- the consumer with pkg-config, against the installed prefix"
pc_dir=$(dirname "$(find "$prefix" -name talvor.pc)")
# shellcheck disable=SC2046  # pkg-config's words are the compiler's arguments
g++ tests/consumer/convert.cpp -o "$work/convert-pc" $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs talvor) ||
    fail "g++ with pkg-config: expected the consumer to build against $prefix, it did not (above)"
check_consumer "the consumer built with pkg-config" "$work/convert-pc"

echo "-- the README's library example, against the installed prefix as C++17"
# Its output lines are the quoted comments of its printing lines, in order.
# shellcheck disable=SC2016  # the backquotes are Markdown's code fence, not a command
sed -n '/^## The number library/,/^## /p' README.md | sed -n '/^```cpp$/,/^```$/p' | sed '1d;$d' \
    >"$work/readme_example.cpp"
grep 'std::cout' "$work/readme_example.cpp" | sed -n 's|.*// "\(.*\)"$|\1|p' \
    >"$work/readme_example.expected"
[ -s "$work/readme_example.expected" ] ||
    fail "expected a library example with its output in README.md's section 'The number library', found none"
# shellcheck disable=SC2046  # pkg-config's words are the compiler's arguments
g++ -std=c++17 -Wall -Wextra -Werror "$work/readme_example.cpp" -o "$work/readme_example" \
    $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs talvor) ||
    fail "the README's library example: expected it to build against $prefix, it did not (above)"
check_output "$work/readme_example.expected" "$work/readme_example"

echo "-- absolute include and library folders outside the prefix (as Nix passes them)"
# GNUInstallDirs takes an absolute folder as it is; talvor.pc and the CMake package must name it
# so, and the consumers must find the header and the libraries there.
abs=$work/absolute
quietly cmake -S . -B "$abs/build" -G Ninja -DTALVOR_BUILD_PROGRAM=OFF -DTALVOR_INSTALL=ON \
    -DCMAKE_INSTALL_PREFIX="$abs/prefix" -DCMAKE_INSTALL_INCLUDEDIR="$abs/dev/include" \
    -DCMAKE_INSTALL_LIBDIR="$abs/lib/lib"
quietly cmake --build "$abs/build"
quietly cmake --install "$abs/build"
[[ -f $abs/dev/include/talvor/numtext.hpp && -f $abs/lib/lib/libtalvor_numtext.a ]] ||
    fail "expected the headers in $abs/dev/include and the libraries in $abs/lib/lib, the install holds: $(find "$abs" -path "$abs/build" -prune -o -type f -printf '%P ' || true)"
pc=$abs/lib/lib/pkgconfig/talvor.pc
if ! grep -qxF "includedir=$abs/dev/include" "$pc" || ! grep -qxF "libdir=$abs/lib/lib" "$pc"; then
    fail "expected talvor.pc to name the absolute folders, it reads: $(cat "$pc")"
fi
# shellcheck disable=SC2046  # pkg-config's words are the compiler's arguments
g++ tests/consumer/convert.cpp -o "$abs/convert-pc" \
    $(PKG_CONFIG_PATH=$abs/lib/lib/pkgconfig pkg-config --cflags --libs talvor) ||
    fail "g++ with pkg-config: expected the consumer to build against the absolute folders, it did not (above)"
check_consumer "the consumer built with pkg-config against the absolute folders" "$abs/convert-pc"
quietly cmake -S tests/consumer -B "$abs/consumer" -G Ninja \
    -Dtalvor_DIR="$abs/lib/lib/cmake/talvor"
quietly cmake --build "$abs/consumer"
check_consumer "the consumer built with find_package against the absolute folders" "$abs/consumer/convert"
