#!/usr/bin/env bash
# The hardening of the program of a plain build (Release by default): linked with -z now, every
# relocated table inside the read-only-after-relocation segment, the stack protector in the
# project's own objects, FORTIFY at level 3 where nothing set a level; and the configure output,
# which names FORTIFY only where the compile lines carry it and keeps a level that the builder
# set. All of it happens in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ binutils

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"

# The configure output's hardening line, for a failure's message.
hardening_line() { grep 'hardening:' "$work/log" || echo "no hardening line"; }

echo "-- a plain build, as the README's installation section does it: Release by default"
build=$work/build
quietly cmake -S . -B "$build" -G Ninja
grep -q -- '^-- hardening: .*-D_FORTIFY_SOURCE=3' "$work/log" ||
    fail "a release build: expected the configure output to name -D_FORTIFY_SOURCE=3, it says: $(hardening_line)"
quietly cmake --build "$build" --target talvor -j "$(build_jobs)"

echo "-- hardening of the program"
program=$build/talvor
readelf -lW "$program" >"$work/segments"
readelf -SW "$program" >"$work/sections"
readelf -dW "$program" >"$work/dynamic"
grep -q 'BIND_NOW' "$work/dynamic" ||
    fail "expected the program linked with -z now (BIND_NOW), its dynamic section has no BIND_NOW: $(cat "$work/dynamic")"
# The GOT (and every other relocated table) lies inside the read-only-after-relocation segment.
relro=$(awk '$1 == "GNU_RELRO" {print $3, $6}' "$work/segments")
[ -n "$relro" ] || fail "expected a GNU_RELRO segment in the program, found none: $(cat "$work/segments")"
read -r relro_start relro_size <<<"$relro"
while read -r name address size; do
    start=$((16#$address)) end=$((16#$address + 16#$size))
    [[ $start -ge $((relro_start)) && $end -le $((relro_start + relro_size)) ]] ||
        fail "expected $name inside GNU_RELRO ($relro_start + $relro_size), it lies at $address + $size"
done < <(sed -n 's/^ *\[ *[0-9]*\] \(\.got[^ ]*\|\.data\.rel\.ro\|\.init_array\|\.fini_array\) *[A-Z_]* *\([0-9a-f]*\) [0-9a-f]* \([0-9a-f]*\).*/\1 \2 \3/p' "$work/sections")
# The stack protector guards the project's own functions that need it.
for object in runtime/CMakeFiles/talvor_runtime.dir/strings.cpp.o \
    numtext/CMakeFiles/talvor_numtext.dir/format_decimal.cpp.o \
    converter/CMakeFiles/talvor_converter.dir/driver.cpp.o; do
    nm "$build/$object" >"$work/symbols"
    grep -q ' U __stack_chk_fail$' "$work/symbols" ||
        fail "$object: expected the stack protector (an undefined __stack_chk_fail), nm shows none"
done
echo "   BIND_NOW, the GOT inside GNU_RELRO, stack protector in the project's objects"
grep -q -- '-D_FORTIFY_SOURCE=3' "$build/build.ninja" ||
    fail "expected -D_FORTIFY_SOURCE=3 in the compile lines where nothing set a level, build.ninja has none"

echo "-- the configure output names FORTIFY only where the compile lines carry it"
# A Debug build compiles without the optimiser, so without FORTIFY; a multi-configuration
# build carries it in its optimising configurations alone, and says which.
quietly cmake -S . -B "$work/fortify" -G Ninja -DCMAKE_BUILD_TYPE=Debug
! grep -q -- '-D_FORTIFY_SOURCE=[0-9]' "$work/log" ||
    fail "Debug: expected no FORTIFY in the configure output, it says: $(hardening_line)"
! grep -q -- '-D_FORTIFY_SOURCE' "$work/fortify/build.ninja" ||
    fail "Debug: expected no -D_FORTIFY_SOURCE in the compile lines, build.ninja has it"
rm -rf "$work/fortify"
quietly cmake -S . -B "$work/fortify" -G "Ninja Multi-Config" -DCMAKE_CONFIGURATION_TYPES="Debug;Release"
grep -q -- '^-- hardening: .*-D_FORTIFY_SOURCE=3 (in Release) ' "$work/log" ||
    fail "Debug;Release: expected the configure output to name FORTIFY in Release alone, it says: $(hardening_line)"
rm -rf "$work/fortify"

echo "-- a _FORTIFY_SOURCE that the builder sets is kept"
for flags in "-O2 -D_FORTIFY_SOURCE=3" "-O2 -D_FORTIFY_SOURCE=1"; do
    CXXFLAGS=$flags quietly cmake -S . -B "$work/fortify" -G Ninja
    grep -q 'hardening: .*_FORTIFY_SOURCE as the build.s flags set it' "$work/log" ||
        fail "CXXFLAGS=$flags: expected the configure output to say the builder's level is kept, it says: $(hardening_line)"
    ! grep -q -- '-U_FORTIFY_SOURCE' "$work/fortify/build.ninja" ||
        fail "CXXFLAGS=$flags: expected the builder's _FORTIFY_SOURCE kept, build.ninja undefines it (-U_FORTIFY_SOURCE)"
    grep -q -- "$flags" "$work/fortify/build.ninja" ||
        fail "CXXFLAGS=$flags: expected the flags in the compile lines, build.ninja lacks them"
    rm -rf "$work/fortify"
done
