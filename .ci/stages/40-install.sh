#!/usr/bin/env bash
# Installation and packaging, the way the README tells a new user and a distribution to do them:
# a plain build (Release by default), `cmake --install` to a prefix and with DESTDIR, the manual
# page through man, the consumers built against the installed CMake and pkg-config packages, the
# hardening of the program, the two Debian packages (lintian-clean, byte-identical from two
# build folders, installed and used, removed again) and the source archive built as the README
# says. The checks compare exact bytes and the installed file lists; all of it happens in a
# temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ clang groff-base man-db dpkg-dev binutils lintian pkg-config

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check_tree ROOT [program|development] [debian]: the installed files under ROOT (both
# components by default), each one where it belongs, and nothing else; with "debian", also the
# files that only the project's own Debian packages hold.
check_tree() {
    local root=$1 part=${2:-both} debian=${3:-} libdir
    if [ "$part" != development ]; then
        [ -x "$root/bin/talvor" ] || fail "no program in $root/bin"
        zcmp -s "$root/share/man/man1/talvor.1.gz" "$build/package/talvor.1" ||
            fail "man page missing in $root"
        cmp -s "$root/share/doc/talvor/README.md" README.md || fail "README missing in $root"
        cmp -s "$root/share/doc/talvor/LICENSE" LICENSE || fail "LICENSE missing in $root"
        if [ -n "$debian" ]; then
            cmp -s "$root/share/doc/talvor/copyright" "$build/package/copyright" ||
                fail "copyright missing in $root"
            zcmp -s "$root/share/doc/talvor/changelog.gz" "$build/package/changelog" ||
                fail "changelog missing in $root"
            [ -f "$root/share/lintian/overrides/talvor" ] || fail "lintian override missing in $root"
        fi
    fi
    if [ "$part" != program ]; then
        # Only the public headers, as they stand in include/talvor/.
        diff -r "$root/include/talvor" include/talvor >/dev/null ||
            fail "the installed headers in $root differ from include/talvor/"
        local config
        config=$(find "$root" -name talvorConfig.cmake)
        [ -n "$config" ] || fail "no CMake package in $root"
        libdir=$(dirname "$(dirname "$(dirname "$config")")")
        local f
        for f in libtalvor_numtext.a libtalvor_error.a cmake/talvor/talvorConfigVersion.cmake \
            cmake/talvor/talvorTargets.cmake pkgconfig/talvor.pc; do
            [ -f "$libdir/$f" ] || fail "$libdir/$f missing"
        done
        [ ! -e "$libdir/libtalvor_runtime.a" ] || fail "the run time is installed in $libdir"
        # The number library needs nothing of the run time: the error type comes from the
        # error target, and raise_error is inline.
        local needs
        needs=$(nm -C --undefined-only "$libdir/libtalvor_numtext.a" |
            grep -o 'talvor::runtime::[a-z_:]*' | sort -u || true)
        [ -z "$needs" ] || fail "libtalvor_numtext.a needs the run time: $needs"
        if [ -n "$debian" ]; then
            cmp -s "$root/share/doc/libtalvor-dev/copyright" "$build/package/copyright" ||
                fail "the development copyright file missing in $root"
        fi
    fi
    # Nothing else: every file lies in one of the project's own places, and the Debian files
    # only in a Debian package.
    local allowed='^(bin/talvor|share/man/man1/talvor\.1\.gz|share/doc/talvor/(README\.md|LICENSE)|include/talvor/|lib(64)?/([a-z0-9_]+-linux-[a-z0-9]+/)?(libtalvor_[a-z]+\.a|cmake/talvor/|pkgconfig/talvor\.pc))'
    if [ -n "$debian" ]; then
        allowed+='|^(share/doc/(talvor|libtalvor-dev)/(copyright|changelog\.gz)|share/lintian/overrides/talvor)$'
    fi
    local stray
    stray=$(find "$root" -type f -printf '%P\n' | grep -Ev "$allowed" || true)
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
    # shellcheck disable=SC2016  # "$ talvor": the command's prompt, written as it stands
    sed -n 's/^|.*| `\(talvor [^`]*\)` | `\([^`]*\)` |$/$ \1\n\2/p' README.md
}

echo "-- a plain build, as the README's installation section does it: Release by default"
build=$work/build
quietly cmake -S . -B "$build" -G Ninja
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" ||
    fail "a build that names no type is not a release build"
grep -q -- '^-- hardening: .*-D_FORTIFY_SOURCE=3' "$work/log" ||
    fail "the configure output of a release build does not name -D_FORTIFY_SOURCE=3"
quietly cmake --build "$build" -j "$(build_jobs)"
# A distribution's build runs the test target whether or not tests were built.
quietly cmake --build "$build" --target test

echo "-- hardening of the program"
program=$build/talvor
readelf -lW "$program" >"$work/segments"
readelf -SW "$program" >"$work/sections"
readelf -dW "$program" >"$work/dynamic"
grep -q 'BIND_NOW' "$work/dynamic" || fail "the program is not linked with -z now"
# The GOT (and every other relocated table) lies inside the read-only-after-relocation segment.
relro=$(awk '$1 == "GNU_RELRO" {print $3, $6}' "$work/segments")
[ -n "$relro" ] || fail "the program has no GNU_RELRO segment"
read -r relro_start relro_size <<<"$relro"
while read -r name address size; do
    start=$((16#$address)) end=$((16#$address + 16#$size))
    [[ $start -ge $((relro_start)) && $end -le $((relro_start + relro_size)) ]] ||
        fail "$name ($address + $size) lies outside GNU_RELRO ($relro_start + $relro_size)"
done < <(sed -n 's/^ *\[ *[0-9]*\] \(\.got[^ ]*\|\.data\.rel\.ro\|\.init_array\|\.fini_array\) *[A-Z_]* *\([0-9a-f]*\) [0-9a-f]* \([0-9a-f]*\).*/\1 \2 \3/p' "$work/sections")
# The stack protector guards the project's own functions that need it.
for object in runtime/CMakeFiles/talvor_runtime.dir/strings.cpp.o \
    numtext/CMakeFiles/talvor_numtext.dir/format_decimal.cpp.o \
    converter/CMakeFiles/talvor_converter.dir/driver.cpp.o; do
    nm "$build/$object" | grep -q ' U __stack_chk_fail$' || fail "$object has no stack protector"
done
echo "   BIND_NOW, the GOT inside GNU_RELRO, stack protector in the project's objects"
grep -q -- '-D_FORTIFY_SOURCE=3' "$build/build.ninja" || fail "no -D_FORTIFY_SOURCE=3 where nothing set a level"

echo "-- the configure output names FORTIFY only where the compile lines carry it"
# A Debug build compiles without the optimiser, so without FORTIFY; a multi-configuration
# build carries it in its optimising configurations alone, and says which.
quietly cmake -S . -B "$work/fortify" -G Ninja -DCMAKE_BUILD_TYPE=Debug
! grep -q -- '-D_FORTIFY_SOURCE=[0-9]' "$work/log" ||
    fail "Debug: the configure output claims FORTIFY: $(grep 'hardening:' "$work/log")"
! grep -q -- '-D_FORTIFY_SOURCE' "$work/fortify/build.ninja" || fail "Debug: compiled with FORTIFY"
rm -rf "$work/fortify"
quietly cmake -S . -B "$work/fortify" -G "Ninja Multi-Config" -DCMAKE_CONFIGURATION_TYPES="Debug;Release"
grep -q -- '^-- hardening: .*-D_FORTIFY_SOURCE=3 (in Release) ' "$work/log" ||
    fail "Debug;Release: the configure output does not name Release alone: $(grep 'hardening:' "$work/log")"
rm -rf "$work/fortify"

echo "-- a _FORTIFY_SOURCE that the builder sets is kept"
for flags in "-O2 -D_FORTIFY_SOURCE=3" "-O2 -D_FORTIFY_SOURCE=1"; do
    CXXFLAGS=$flags quietly cmake -S . -B "$work/fortify" -G Ninja
    grep -q 'hardening: .*_FORTIFY_SOURCE as the build.s flags set it' "$work/log" ||
        fail "CXXFLAGS=$flags: the configure output does not say the builder's level is kept"
    ! grep -q -- '-U_FORTIFY_SOURCE' "$work/fortify/build.ninja" ||
        fail "CXXFLAGS=$flags: the build replaces the builder's _FORTIFY_SOURCE"
    grep -q -- "$flags" "$work/fortify/build.ninja" || fail "CXXFLAGS=$flags: not in the build"
    rm -rf "$work/fortify"
done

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
cmake -DMAN_PAGE="$build/package/talvor.1" -P tests/docs/check_man_page.cmake
version=$(project_version)
date=$(sed -n 's/^set(TALVOR_RELEASE_DATE \([0-9-]*\))$/\1/p' CMakeLists.txt)
grep -qxF ".TH TALVOR 1 \"$date\" \"talvor $version\" \"User Commands\"" "$build/package/talvor.1" ||
    fail "the manual page does not carry the release date $date and version $version"
for how in "man -l $prefix/share/man/man1/talvor.1.gz" "MANPATH=$prefix/share/man man talvor" \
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
expected_consumer_output >"$work/consumer.expected"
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

echo "-- find_package with components: the two libraries, and one the package does not have"
consumer=$work/consumer-components
quietly cmake -S tests/consumer -B "$consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DTALVOR_COMPONENTS="numtext;error"
quietly cmake --build "$consumer"
"$consumer/convert" "${consumer_args[@]}" | diff "$work/consumer.expected" - ||
    fail "the consumer that asks for COMPONENTS numtext error differs"
rm -rf "$consumer"
if cmake -S tests/consumer -B "$consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DTALVOR_COMPONENTS="numtext;nosuch" >"$work/components.log" 2>&1; then
    fail "find_package(talvor COMPONENTS numtext nosuch) succeeded"
fi
grep -q 'talvor has no component nosuch' "$work/components.log" ||
    fail "find_package(talvor COMPONENTS nosuch) fails without naming it: $(cat "$work/components.log")"
echo "   COMPONENTS numtext error found; nosuch refused by name"

echo "-- the consumer with no build system, against the one include root"
g++ -std=c++20 -I"$prefix/include" tests/consumer/convert.cpp -o "$work/convert-plain" \
    -L"$(dirname "$(find "$prefix" -name libtalvor_numtext.a)")" -ltalvor_numtext -ltalvor_error ||
    fail "plain g++ could not build the consumer against $prefix/include"
"$work/convert-plain" "${consumer_args[@]}" | diff "$work/consumer.expected" - ||
    fail "the plainly built consumer's output differs"

echo "-- the consumer with pkg-config, against the installed prefix"
pc_dir=$(dirname "$(find "$prefix" -name talvor.pc)")
# shellcheck disable=SC2046
g++ tests/consumer/convert.cpp -o "$work/convert-pc" $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs talvor) ||
    fail "g++ with pkg-config could not build the consumer against $prefix"
"$work/convert-pc" "${consumer_args[@]}" | diff "$work/consumer.expected" - ||
    fail "the consumer built with pkg-config differs"

echo "-- the README's library example, against the installed prefix as C++17"
# Its output lines are the quoted comments of its printing lines, in order.
sed -n '/^## The number library/,/^## /p' README.md | sed -n '/^```cpp$/,/^```$/p' | sed '1d;$d' \
    >"$work/readme_example.cpp"
grep 'std::cout' "$work/readme_example.cpp" | sed -n 's|.*// "\(.*\)"$|\1|p' \
    >"$work/readme_example.expected"
[ -s "$work/readme_example.expected" ] || fail "no library example with its output in README.md"
# shellcheck disable=SC2046
g++ -std=c++17 -Wall -Wextra -Werror "$work/readme_example.cpp" -o "$work/readme_example" \
    $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs talvor) ||
    fail "the README's library example does not build against $prefix"
"$work/readme_example" | diff "$work/readme_example.expected" - ||
    fail "the README's library example does not print what its comments say"

echo "-- absolute include and library folders outside the prefix (as Nix passes them)"
# GNUInstallDirs takes an absolute folder as it is; talvor.pc and the CMake package must name it
# so, and the consumers must find the header and the libraries there.
abs=$work/absolute
quietly cmake -S . -B "$abs/build" -G Ninja -DTALVOR_BUILD_PROGRAM=OFF -DTALVOR_INSTALL=ON \
    -DCMAKE_INSTALL_PREFIX="$abs/prefix" -DCMAKE_INSTALL_INCLUDEDIR="$abs/dev/include" \
    -DCMAKE_INSTALL_LIBDIR="$abs/lib/lib"
quietly cmake --build "$abs/build"
quietly cmake --install "$abs/build"
[ -f "$abs/dev/include/talvor/numtext.hpp" ] && [ -f "$abs/lib/lib/libtalvor_numtext.a" ] ||
    fail "the headers or the libraries are not in the absolute folders"
grep -qxF "includedir=$abs/dev/include" "$abs/lib/lib/pkgconfig/talvor.pc" &&
    grep -qxF "libdir=$abs/lib/lib" "$abs/lib/lib/pkgconfig/talvor.pc" ||
    fail "talvor.pc does not name the absolute folders: $(cat "$abs/lib/lib/pkgconfig/talvor.pc")"
# shellcheck disable=SC2046
g++ tests/consumer/convert.cpp -o "$abs/convert-pc" \
    $(PKG_CONFIG_PATH=$abs/lib/lib/pkgconfig pkg-config --cflags --libs talvor) ||
    fail "g++ with pkg-config could not build the consumer against the absolute folders"
"$abs/convert-pc" "${consumer_args[@]}" | diff "$work/consumer.expected" - ||
    fail "the consumer built with pkg-config against the absolute folders differs"
quietly cmake -S tests/consumer -B "$abs/consumer" -G Ninja \
    -Dtalvor_DIR="$abs/lib/lib/cmake/talvor"
quietly cmake --build "$abs/consumer"
"$abs/consumer/convert" "${consumer_args[@]}" | diff "$work/consumer.expected" - ||
    fail "the consumer built with find_package against the absolute folders differs"

echo "-- the Debian packages, built twice from two folders, once under umask 077"
# As a distribution builds them: prefix /usr (the libraries then go to the multiarch folder).
# The second copy is checked out, built and packed under umask 077: the packages' modes must
# not depend on it.
arch=$(dpkg --print-architecture)
for copy in one "second-folder-with-a-longer-path"; do
    (
        [ "$copy" = one ] || umask 077
        mkdir -p "$work/$copy"
        git ls-files -z | xargs -0 cp --parents -t "$work/$copy"
        quietly cmake -S "$work/$copy" -B "$work/$copy/build" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr
        quietly cmake --build "$work/$copy/build" -j "$(build_jobs)"
        cd "$work/$copy/build" && quietly cpack -G DEB -B "$work/$copy/debs"
    )
done
debs=()
for package in talvor libtalvor-dev; do
    deb=$work/one/debs/${package}_${version}_$arch.deb
    [ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/one/debs")"
    # What dpkg installs from, byte for byte: the control and the data archive. (The .deb's
    # own ar container records its members' modes as cpack's umask made them; dpkg reads no
    # mode from it.)
    other=$work/second-folder-with-a-longer-path/debs/$(basename "$deb")
    cmp <(dpkg-deb --ctrl-tarfile "$deb") <(dpkg-deb --ctrl-tarfile "$other") ||
        fail "$(basename "$deb"): the control archive differs between two build folders"
    cmp <(dpkg-deb --fsys-tarfile "$deb") <(dpkg-deb --fsys-tarfile "$other") ||
        fail "$(basename "$deb"): the data archive differs between two build folders"
    [ "$(ar t "$deb")" = "$(ar t "$other")" ] || fail "$(basename "$deb"): other members"
    debs+=("$deb")
done
echo "   both packages' contents byte-identical from two folders and two umasks"
for deb in "$work"/one/debs/*.deb; do
    modes=$(dpkg-deb -c "$deb" | awk '{print $1}' | grep -Evx -- '-rw-r--r--|-rwxr-xr-x|drwxr-xr-x' || true)
    [ -z "$modes" ] || fail "$(basename "$deb") has modes ${modes//$'\n'/ }"
done
for deb in "${debs[@]}"; do
    [ "$(deb_field "$deb" Architecture)" = "$arch" ] ||
        fail "$deb: Architecture: $(deb_field "$deb" Architecture)"
    [ "$(deb_field "$deb" Priority)" = optional ] ||
        fail "$deb: Priority: $(deb_field "$deb" Priority)"
    [ "$(deb_field "$deb" Maintainer)" = "The TALVOR project <talvor@talvor.invalid>" ] ||
        fail "$deb: Maintainer: $(deb_field "$deb" Maintainer)"
    deb_field "$deb" Description | awk 'length > 79 {exit 1}' ||
        fail "$deb: a description line is too long"
done
program_deb=${debs[0]} dev_deb=${debs[1]}
[ "$(deb_field "$program_deb" Section)" = utils ] ||
    fail "Section: $(deb_field "$program_deb" Section)"
[ "$(deb_field "$dev_deb" Section)" = libdevel ] || fail "Section: $(deb_field "$dev_deb" Section)"
[ -z "$(deb_field "$dev_deb" Depends)" ] ||
    fail "libtalvor-dev depends on $(deb_field "$dev_deb" Depends)"
dpkg-deb -x "$program_deb" "$work/unpacked-program"
check_tree "$work/unpacked-program/usr" program debian
dpkg-deb -x "$dev_deb" "$work/unpacked-dev"
check_tree "$work/unpacked-dev/usr" development debian
# Depends is what dpkg-shlibdeps read from the program: a statically linked program (the
# default build) needs no shared library and the field stays empty; a dynamically linked one
# needs libc6 and libstdc++6 at least.
if readelf -d "$work/unpacked-program/usr/bin/talvor" | grep -q '(NEEDED)'; then
    for lib in libc6 libstdc++6; do
        deb_field "$program_deb" Depends | tr , '\n' | sed 's/^ *//; s/ .*//' | grep -Fxq "$lib" ||
            fail "Depends lacks $lib: $(deb_field "$program_deb" Depends)"
    done
else
    [ -z "$(deb_field "$program_deb" Depends)" ] ||
        fail "a static program, yet Depends: $(deb_field "$program_deb" Depends)"
fi

echo "-- lintian"
# Errors and warnings fail; information tags are shown. Overrides stand in the package, each
# with its reason (cmake/package/talvor.lintian-overrides).
lintian -EIL +pedantic --tag-display-limit 0 "${debs[@]}" >"$work/lintian" 2>&1 || true
grep -v 'running with root privileges' "$work/lintian" | sed 's/^/   /'
! grep -qE '^[EW]: ' "$work/lintian" || fail "lintian found errors or warnings"

echo "-- the packages installed, used and removed"
if dpkg -s talvor >/dev/null 2>&1 || dpkg -s libtalvor-dev >/dev/null 2>&1; then
    fail "talvor or libtalvor-dev is installed already: this stage would remove it"
fi
trap 'dpkg -r libtalvor-dev talvor >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
quietly dpkg -i "${debs[@]}"
check_run /usr/bin/talvor "255 (decimal) = FFh (hexadecimal)" 255
# shellcheck disable=SC2046
g++ tests/consumer/convert.cpp -o "$work/convert-deb" $(pkg-config --cflags --libs talvor) ||
    fail "g++ with pkg-config could not build the consumer against libtalvor-dev"
"$work/convert-deb" "${consumer_args[@]}" | diff "$work/consumer.expected" - ||
    fail "the consumer built against libtalvor-dev differs"
# For the system prefix pkg-config leaves out the system folders.
pc_flags=$(pkg-config --cflags --libs talvor | sed 's/ *$//')
[ "$pc_flags" = "-ltalvor_numtext -ltalvor_error" ] ||
    fail "pkg-config for /usr gives: $(pkg-config --cflags --libs talvor)"
quietly dpkg -r libtalvor-dev talvor
[ ! -e /usr/bin/talvor ] || fail "/usr/bin/talvor is still there after removal"
echo "   installed, talvor 255 and the pkg-config consumer checked, removed"

echo "-- the source archive, built as the README says"
(cd "$build" && quietly cpack --config CPackSourceConfig.cmake -B "$work/source")
archive=$work/source/talvor-$version.tar.gz
[ -f "$archive" ] || fail "no $(basename "$archive"): $(ls "$work/source")"
! tar -tzf "$archive" | grep -qE '(^|/)(\.git|build)(/|$)' || fail "the source archive holds .git or build"
tar -xzf "$archive" -C "$work/source"
(
    cd "$work/source/talvor-$version"
    quietly cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
    quietly cmake --build build/release -j "$(build_jobs)"
    check_run build/release/talvor "255 (decimal) = FFh (hexadecimal)" 255
)
echo "   $(basename "$archive") unpacked, built and run"

echo "-- the source archive from a checkout under a folder named build, with build folders inside"
# A path with "+" and "." in it, below a folder named build; a copy made under umask 077 with a
# version-control folder, the build folder it is packed from, and another build folder made
# after that one was configured. The archive holds exactly the tracked files, 0644 or 0755.
checkout="$work/build/tal+vor.x"
(
    umask 077
    mkdir -p "$checkout/.git"
    git ls-files -z | xargs -0 cp --parents -t "$checkout"
    echo "ref: refs/heads/main" >"$checkout/.git/HEAD"
    quietly cmake -S "$checkout" -B "$checkout/build" -G Ninja
    quietly cmake -S "$checkout" -B "$checkout/_build" -G Ninja
    cd "$checkout/build"
    cpack --config CPackSourceConfig.cmake -B "$work/source2" >"$work/cpack.log" 2>&1 ||
        fail "cpack failed: $(cat "$work/cpack.log")"
)
! grep -qi 'warning' "$work/cpack.log" || fail "cpack warned: $(cat "$work/cpack.log")"
archive2=$work/source2/talvor-$version.tar.gz
diff <(tar -tzf "$archive2" | grep -v '/$' | sed "s|^talvor-$version/||" | sort) \
    <(git ls-files | sort) >"$work/archive.diff" ||
    fail "the archive's files differ from git ls-files (< archive, > git): $(cat "$work/archive.diff")"
modes=$(tar -tzvf "$archive2" | awk '{print $1}' | grep -Evx -- '-rw-r--r--|-rwxr-xr-x|drwxr-xr-x' || true)
[ -z "$modes" ] || fail "the archive has modes ${modes//$'\n'/ }"
echo "   the archive holds the $(git ls-files | wc -l) tracked files and nothing else, modes 0644/0755"
