#!/usr/bin/env bash
# The whole tree, tests included, built with the flags that a distribution's package build gives
# it: those of Fedora's %cmake and of Ubuntu's defaults (-O2, link-time optimisation with fat
# objects, the C++ library's assertions, FORTIFY at level 3 and the stack protector, all from
# the builder's CXXFLAGS; -z relro and -z now on the link), no build type (so the project's
# default, Release, whose own flags Fedora sets to -DNDEBUG alone), the prefix /usr with the
# libraries in lib64 and the program linked dynamically. The build must give no warning at all:
# with link-time optimisation the compiler's warnings on the code come at the link, which
# -Werror on the compile lines does not reach, so the build's log is read for them. Then its
# tests pass, its program writes the g++ build's bytes over the generated command tails (the
# output check of .ci/lib.sh), and its install puts the libraries, the CMake package and
# talvor.pc in usr/lib64. All of it happens in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ libgtest-dev binutils

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"
start=$SECONDS

compile_flags="-O2 -flto=auto -ffat-lto-objects -Wp,-D_GLIBCXX_ASSERTIONS -Wp,-D_FORTIFY_SOURCE=3 -fstack-protector-strong"
link_flags="-flto=auto -Wl,-z,relro -Wl,-z,now"

echo "-- the tree with the distribution's flags, tests on"
build=$work/distribution-flags
quietly cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_CXX_FLAGS="$compile_flags" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_EXE_LINKER_FLAGS="$link_flags" -DCMAKE_SHARED_LINKER_FLAGS="$link_flags" \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib64 \
    -DTALVOR_STATIC=OFF -DTALVOR_WERROR=ON -DTALVOR_BUILD_TESTS=ON
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" ||
    fail "a build that names no type: expected CMAKE_BUILD_TYPE Release, found: $(grep '^CMAKE_BUILD_TYPE:' "$build/CMakeCache.txt" || echo none)"
quietly cmake --build "$build" -j "$(build_jobs)"
# Each warning with the lines before it (where the code was inlined from) and after.
if grep -B 12 -A 4 'warning:' "$work/log" >"$work/warnings"; then
    fail "expected a build without warnings, the build gave these:
$(cat "$work/warnings")"
fi
# The flags reached the build: the libraries hold link-time optimisation data beside their
# code, and the program is linked dynamically.
readelf -SW "$build/numtext/libtalvor_numtext.a" >"$work/sections"
grep -F '.gnu.lto_' "$work/sections" >/dev/null ||
    fail "expected link-time optimisation sections (.gnu.lto_*) in libtalvor_numtext.a, readelf shows none"
grep -F '.text' "$work/sections" >/dev/null ||
    fail "expected machine code (.text) beside the link-time optimisation data in libtalvor_numtext.a, readelf shows none"
readelf -lW "$build/talvor" >"$work/segments"
grep -F 'INTERP' "$work/segments" >/dev/null ||
    fail "expected the program linked dynamically (an INTERP segment), readelf shows: $(cat "$work/segments")"
echo "   built without a warning: link-time optimisation data in the libraries, the program dynamic"

echo "-- its tests"
quietly ctest --test-dir "$build" -j "$(build_jobs)" --output-on-failure --no-tests=error
tests_passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$work/log")
[ -n "$tests_passed" ] || fail "expected ctest's summary 'tests passed, 0 tests failed out of N', its log: $(cat "$work/log")"
echo "   $tests_passed tests passed"

echo "-- the output check against the g++ build"
# The g++ build of the earlier steps (configured and built here when the stage runs alone).
cmake --preset gcc >/dev/null
cmake --build --preset gcc --target talvor generate_tails
output_check "$work/output-check" build/gcc "$build"
echo "   $output_check_tails tails, the same bytes as the g++ build's"

echo "-- installed with DESTDIR: the libraries in usr/lib64"
root=$work/destdir/usr
DESTDIR=$work/destdir quietly cmake --install "$build"
check_install_tree "$build/package" "$root"
for file in libtalvor_numtext.a libtalvor_error.a cmake/talvor/talvorConfig.cmake pkgconfig/talvor.pc; do
    [ -f "$root/lib64/$file" ] || fail "expected $root/lib64/$file, found none"
done
[ ! -e "$root/lib" ] || fail "expected nothing in $root/lib, found: $(find "$root/lib" -printf '%P\n')"
libdir_line=$(grep '^libdir=' "$root/lib64/pkgconfig/talvor.pc" || true)
# shellcheck disable=SC2016  # the file's own ${prefix}, as it stands
[ "$libdir_line" = 'libdir=${prefix}/lib64' ] ||
    fail "expected talvor.pc to say libdir=\${prefix}/lib64, it says: ${libdir_line:-no libdir}"
echo "   the libraries, the CMake package and talvor.pc in usr/lib64"

echo "stage: $((SECONDS - start)) s"
