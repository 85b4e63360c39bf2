#!/usr/bin/env bash
# Installation and packaging, the way the README tells a new user to do them: a release build,
# `cmake --install` to a prefix and with DESTDIR, the manual page through man, the consumer
# project built against the installed CMake package, and the Debian package unpacked and run.
# The checks compare exact bytes and the installed file lists; all of it happens in a temporary
# folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ clang groff-base man-db dpkg-dev binutils

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# quietly COMMAND...: runs it with its output kept back, and shown only when it fails.
quietly() {
    "$@" >"$work/log" 2>&1 || fail "$* (status $?):
$(cat "$work/log")"
}

# The bytes of a run in stream mode: the banner, then the given lines, each ended by CR LF.
expected_run() {
    printf '\r\nTALVOR Version 1.00  July 1, 1994\r\nDecimal / Hexadecimal Base Converter\r\n'
    printf 'Free software from the TALVOR project\r\n'
    local line
    for line in "$@"; do
        printf '%s\r\n' "$line"
    done
}

# check_run BINARY EXPECTED_LINE ARG...: the binary's whole output and exit status for ARGs.
check_run() {
    local binary=$1 line=$2
    shift 2
    local status=0
    "$binary" "$@" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 0 ] || fail "$binary $* exited with $status"
    [ ! -s "$work/err" ] || fail "$binary $* wrote to standard error: $(cat "$work/err")"
    expected_run "$line" >"$work/expected"
    cmp -s "$work/out" "$work/expected" ||
        fail "$binary $*: output differs (- expected, + got):
$(diff <(sed -n l "$work/expected") <(sed -n l "$work/out"))"
    return 0
}

# check_tree ROOT: the installed files under ROOT, each one where it belongs.
check_tree() {
    local root=$1 libdir
    [ -x "$root/bin/talvor" ] || fail "no program in $root/bin"
    cmp -s "$root/share/man/man1/talvor.1" docs/talvor.1 || fail "man page missing in $root"
    cmp -s "$root/share/doc/talvor/README.md" README.md || fail "README missing in $root"
    cmp -s "$root/share/doc/talvor/LICENSE" LICENSE || fail "LICENSE missing in $root"
    # Only the public headers, as they stand in include/talvor/.
    diff -r "$root/include/talvor" include/talvor >/dev/null ||
        fail "the installed headers in $root differ from include/talvor/"
    local config
    config=$(find "$root" -name talvorConfig.cmake)
    [ -n "$config" ] || fail "no CMake package in $root"
    libdir=$(dirname "$(dirname "$(dirname "$config")")")
    local f
    for f in libtalvor_numtext.a libtalvor_error.a cmake/talvor/talvorConfigVersion.cmake \
        cmake/talvor/talvorTargets.cmake; do
        [ -f "$libdir/$f" ] || fail "$libdir/$f missing"
    done
    [ ! -e "$libdir/libtalvor_runtime.a" ] || fail "the run time is installed in $libdir"
    # The number library needs nothing of the run time: the error type comes from the error
    # target, and raise_error is inline.
    local needs
    needs=$(nm -C --undefined-only "$libdir/libtalvor_numtext.a" | grep -o 'talvor::runtime::[a-z_:]*' |
        sort -u || true)
    [ -z "$needs" ] || fail "libtalvor_numtext.a needs the run time: $needs"
    # Nothing else: every file lies in one of the project's own places.
    local stray
    stray=$(find "$root" -type f -printf '%P\n' | grep -Ev \
        '^(bin/talvor|share/man/man1/talvor\.1|share/doc/talvor/|include/talvor/|lib(64)?/([a-z0-9_]+-linux-[a-z0-9]+/)?(libtalvor_[a-z]+\.a|cmake/talvor/))' ||
        true)
    [ -z "$stray" ] || fail "unexpected files in $root: $stray"
}

# check_examples NAME < PAIRS: each pair of lines on standard input, "$ talvor ARGS" and the line
# that follows the banner, is checked against a real run of the installed program.
check_examples() {
    local name=$1 count=0 command expected
    local -a args
    while IFS= read -r command <&3 && IFS= read -r expected <&3; do
        [[ $command == '$ talvor '* ]] || fail "$name: not a command: $command"
        eval "args=(${command#\$ talvor })"
        check_run "$prefix/bin/talvor" "$expected" "${args[@]}"
        count=$((count + 1))
    done 3<&0
    [ "$count" -ge 4 ] || fail "only $count examples found in $name"
    echo "   $count examples in $name match real runs"
}

# The examples of the rendered manual page: indented "$ talvor" lines and the line after each.
man_examples() {
    sed -n '/^EXAMPLES$/,/^[A-Z]/s/^ *//p' "$1" | grep -A1 --no-group-separator '^\$ talvor '
}

# The README's table rows whose last two cells are `talvor ARGS` and `RESULT LINE`.
readme_examples() {
    sed -n 's/^|.*| `\(talvor [^`]*\)` | `\([^`]*\)` |$/$ \1\n\2/p' README.md
}

echo "-- release build, as the README's installation section does it"
build=$work/build
quietly cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
quietly cmake --build "$build" -j "$(jobs)"

echo "-- cmake --install to a prefix"
prefix=$work/prefix
quietly cmake --install "$build" --prefix "$prefix"
check_tree "$prefix"
check_run "$prefix/bin/talvor" "255 (decimal) = FFh (hexadecimal)" 255

echo "-- cmake --install with DESTDIR"
DESTDIR=$work/destdir quietly cmake --install "$build" --prefix /opt/talvor
check_tree "$work/destdir/opt/talvor"
[ "$(ls "$work/destdir")" = opt ] || fail "DESTDIR holds more than opt/"

echo "-- the manual page through man"
cmake -DMAN_PAGE=docs/talvor.1 -P tests/docs/check_man_page.cmake
for how in "man -l $prefix/share/man/man1/talvor.1" "MANPATH=$prefix/share/man man talvor" \
    "unset MANPATH; PATH=$prefix/bin:\$PATH man talvor"; do
    env LC_ALL=C.UTF-8 MANWIDTH=100 MANPAGER=cat PAGER=cat sh -c "$how" </dev/null \
        >"$work/man.txt" 2>"$work/man.err" || fail "$how failed: $(cat "$work/man.err")"
    [ ! -s "$work/man.err" ] || fail "$how: $(cat "$work/man.err")"
    grep -q '^ *talvor - convert one number between decimal and hexadecimal$' "$work/man.txt" ||
        fail "$how did not show the page"
done
check_examples "the manual page" < <(man_examples "$work/man.txt")
check_examples README.md < <(readme_examples)

echo "-- the consumer project against the installed package"
# Once with g++ against the prefix, once with clang++ against the DESTDIR copy, whose files were
# installed for another prefix: the package finds itself from where it lies.
consumer_args=(255 '&HFFFF' 2.5 1E999 40000% 2147483648)
cat >"$work/consumer.expected" <<'EOF'
255 -> decimal " 255", hexadecimal "FF"
&HFFFF -> decimal "-1", hexadecimal "FFFFFFFF"
2.5 -> decimal " 2.5", hexadecimal "2"
1E999 -> error 6: Overflow
40000% -> error 13: Type mismatch
2147483648 -> error 6: Overflow
EOF
while read -r compiler root <&3; do
    consumer=$work/consumer-$compiler
    quietly cmake -S tests/consumer -B "$consumer" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
        -DCMAKE_PREFIX_PATH="$root"
    quietly cmake --build "$consumer"
    "$consumer/convert" "${consumer_args[@]}" >"$work/out" 2>"$work/err" ||
        fail "consumer ($compiler) exited with $?"
    [ ! -s "$work/err" ] || fail "consumer ($compiler) wrote to standard error: $(cat "$work/err")"
    diff "$work/consumer.expected" "$work/out" || fail "consumer ($compiler) output differs"
done 3<<EOF
g++ $prefix
clang++ $work/destdir/opt/talvor
EOF

echo "-- the consumer with no build system, against the one include root"
g++ -std=c++20 -I"$prefix/include" tests/consumer/convert.cpp -o "$work/convert-plain" \
    -L"$(dirname "$(find "$prefix" -name libtalvor_numtext.a)")" -ltalvor_numtext -ltalvor_error ||
    fail "plain g++ could not build the consumer against $prefix/include"
"$work/convert-plain" "${consumer_args[@]}" | diff "$work/consumer.expected" - ||
    fail "the plainly built consumer's output differs"

echo "-- the Debian package"
quietly cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb"
arch=$(dpkg --print-architecture)
debs=("$work/deb"/talvor_*_"$arch".deb)
{ [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ]; } ||
    fail "not one talvor_*_$arch.deb: $(ls "$work/deb")"
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = talvor ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Maintainer)" = "The TALVOR project <talvor@invalid>" ] ||
    fail "Maintainer: $(field Maintainer)"
field Description | grep -q . || fail "no Description"
dpkg-deb -x "$deb" "$work/unpacked"
check_tree "$work/unpacked/usr"
# Depends is what dpkg-shlibdeps read from the program: a statically linked program (the
# default build) needs no shared library and the field stays empty; a dynamically linked one
# needs libc6 and libstdc++6 at least.
if readelf -d "$work/unpacked/usr/bin/talvor" | grep -q '(NEEDED)'; then
    for lib in libc6 libstdc++6; do
        field Depends | tr , '\n' | sed 's/^ *//; s/ .*//' | grep -Fxq "$lib" ||
            fail "Depends lacks $lib: $(field Depends)"
    done
else
    [ -z "$(field Depends)" ] || fail "a static program, yet Depends: $(field Depends)"
fi
check_run "$work/unpacked/usr/bin/talvor" "255 (decimal) = FFh (hexadecimal)" 255
echo "   $(basename "$deb"): Depends: $(field Depends || true)"
