#!/usr/bin/env bash
# The project as a distribution packages it: the source archive that `cpack --config
# CPackSourceConfig.cmake` makes, unpacked beside itself as the orig tarball, with the minimal
# debian/ folder kept in .ci/debian/ (the source tree ships none: a distribution writes its
# own), built by dpkg-buildpackage and debhelper's cmake+ninja build system with every hardening
# feature on. One build gives every package: the program (talvor), a runtime package per SONAME
# with its symbols file (libtalvor-numtext1, libtalvor-error1), and the development package
# with the shared and the static libraries (libtalvor-dev). The build runs the tests; dh_missing
# checks that every file of the default install lands in a package. Then blhc reads the build
# log, lintian the packages, and the packages are installed, used by consumers of either form
# and removed again. A second build of the same source from a folder of another path length,
# without its tests (nocheck must not change a byte), must give the same packages. All of it
# happens in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages build-essential debhelper dpkg-dev lintian blhc cmake ninja-build g++ libgtest-dev \
    tmux groff-base pkg-config

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"

# The stage installs the packages it builds and removes them afterwards: with_packages_installed
# checks, under its lock, that none of them is installed already. (Not before the builds: another
# run on the machine may hold its own copies installed for a moment.)

version=$(project_version)
package_version=$(dpkg-parsechangelog -l .ci/debian/changelog -S Version)
[ "${package_version%-*}" = "$version" ] ||
    fail ".ci/debian/changelog is for $package_version, the project is at $version"
[ "$(dpkg-parsechangelog -l .ci/debian/changelog -S Distribution)" != UNRELEASED ] ||
    fail ".ci/debian/changelog is UNRELEASED"
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

echo "-- the source archive, from a plain build folder outside the tree"
quietly cmake -S . -B "$work/build" -G Ninja
archive=$(source_archive "$work/build" "$work/source")
tar -tzf "$archive" >"$work/archive.list"
if grep -vE "^talvor-$version(/|$)" "$work/archive.list" >"$work/archive.outside"; then
    fail "expected every file of the source archive in talvor-$version/, found: $(cat "$work/archive.outside")"
fi
if grep -E "^talvor-$version/debian(/|$)" "$work/archive.list" >"$work/archive.debian"; then
    fail "expected no debian/ folder in the source archive, found: $(cat "$work/archive.debian")"
fi

echo "-- the Debian packages, built by dpkg-buildpackage (hardening=+all)"
# The source format 3.0 (quilt) takes the upstream archive as it is, as the orig tarball beside
# the unpacked tree; debian/ comes from the project's CI files.
# debian_build FOLDER [DEB_BUILD_OPTIONS]: the orig tarball and the unpacked tree with debian/ in
# FOLDER, built there; the log is FOLDER/talvor_<version>_<arch>.build.
debian_build() {
    local folder=$1 options=${2:-} tree=$1/talvor-$version log
    mkdir -p "$folder"
    cp "$archive" "$folder/talvor_$version.orig.tar.gz"
    tar -xzf "$archive" -C "$folder"
    cp -r .ci/debian "$tree/debian"
    log=$folder/talvor_${package_version}_$arch.build
    (cd "$tree" && DEB_BUILD_OPTIONS=$options DEB_BUILD_MAINT_OPTIONS=hardening=+all \
        dpkg-buildpackage -us -uc -b -j"$(build_jobs)") >"$log" 2>&1 ||
        fail "dpkg-buildpackage in $folder${options:+ ($options)} failed (status $?); the end of its log:
$(tail -n 60 "$log")"
}
build_start=$SECONDS
deb=$work/deb
debian_build "$deb"
echo "   built and tested in $((SECONDS - build_start)) s"
log=$deb/talvor_${package_version}_$arch.build
grep -q 'dh_auto_test' "$log" || fail "expected the build to run dh_auto_test, its log has none"
grep -qE '^100% tests passed, 0 tests failed out of [1-9]' "$log" ||
    fail "expected the build's test run to pass every test, its log says: $(grep -E 'tests (passed|failed)' "$log" || echo 'no test summary')"
echo "   $(grep -E '^100% tests passed' "$log")"
grep -E 'shared_library_through_its_public_api \.+ +Passed' "$log" >/dev/null ||
    fail "expected the test of the shared library through its public API to run and pass, the log says: $(grep -F shared_library_through_its_public_api "$log" || echo nothing)"
changes=$deb/talvor_${package_version}_$arch.changes
[ -f "$changes" ] || fail "no $(basename "$changes"): $(ls "$deb")"
packages=(talvor libtalvor-numtext1 libtalvor-error1 libtalvor-dev talvor-dbgsym
    libtalvor-numtext1-dbgsym libtalvor-error1-dbgsym)
expect_packages "$deb" "$package_version" "${packages[@]}"
program_deb=${debs[0]} numtext_deb=${debs[1]} error_deb=${debs[2]} dev_deb=${debs[3]}

echo "-- blhc on the build log"
# Every compile and link line of the build must carry the distribution's flags (CPPFLAGS,
# CXXFLAGS, LDFLAGS of dpkg-buildflags with hardening=+all). --debian: Debian's g++ makes
# position-independent executables by default, so dpkg-buildflags passes no -fPIE or -pie for
# hardening=+pie ("Builtin: yes"), and --all alone would want them on every line; the program
# is checked to be one below.
status=0
blhc --all --debian "$log" >"$work/blhc" 2>&1 || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/blhc" ]; then
    fail "blhc (status $status):
$(cat "$work/blhc")"
fi
# blhc passes a log without a single compile line too: the log must have some.
[ "$(grep -cE '(^|/)(c\+\+|g\+\+)(-[0-9]+)? .* -c ' "$log")" -ge 10 ] ||
    fail "the build log shows no compile lines: blhc had nothing to read"
echo "   no missing flags"

echo "-- lintian"
# Information and pedantic tags are shown; an override stands beside its reason in
# .ci/debian/*.lintian-overrides.
lintian_clean -EvIL +pedantic "$changes" "${debs[@]}"

echo "-- the packages' fields and files"
dpkg-deb -x "$program_deb" "$work/program"
readelf -hW "$work/program/usr/bin/talvor" >"$work/program.header"
grep -Eq '^ *Type: *DYN ' "$work/program.header" ||
    fail "expected /usr/bin/talvor to be a position-independent executable (Type: DYN), it is: $(grep -E '^ *Type:' "$work/program.header" || echo 'of no type')"
readelf -dW "$work/program/usr/bin/talvor" >"$work/program.dynamic"
grep -q 'BIND_NOW' "$work/program.dynamic" ||
    fail "expected /usr/bin/talvor linked with -z now (BIND_NOW), its dynamic section has none"
# The program holds the number library, as the README says: it loads the shared C and C++
# libraries alone, and none of the project's.
if grep -F 'Shared library: [libtalvor_' "$work/program.dynamic" >"$work/program.talvor"; then
    fail "expected /usr/bin/talvor to hold the number library, it loads: $(cat "$work/program.talvor")"
fi
# Depends of the program is what dpkg-shlibdeps read from it: linked against the shared C and
# C++ libraries.
depends=$(deb_field "$program_deb" Depends | tr , '\n' | sed 's/^ *//; s/ .*//')
for lib in libc6 libstdc++6; do
    grep -Fxq "$lib" <<<"$depends" ||
        fail "expected $lib in talvor's Depends, found: $(deb_field "$program_deb" Depends)"
done
if grep -E '^libtalvor' <<<"$depends" >"$work/program.depends"; then
    fail "expected talvor to depend on none of the project's libraries, it depends on: $(cat "$work/program.depends")"
fi
field_is "$program_deb" Section utils
field_is "$dev_deb" Section libdevel
field_is "$dev_deb" Multi-Arch same
field_is "$dev_deb" Depends \
    "libtalvor-numtext1 (= $package_version), libtalvor-error1 (= $package_version)"
for file in "${debs[@]}"; do
    field_is "$file" Architecture "$arch"
    field_is "$file" Version "$package_version"
done
deb_files "$program_deb" >"$work/program.files"
printf '%s\n' usr/bin/talvor usr/share/doc/talvor/LICENSE usr/share/doc/talvor/README.md.gz \
    usr/share/doc/talvor/changelog.Debian.gz usr/share/doc/talvor/copyright \
    usr/share/man/man1/talvor.1.gz >"$work/program.expected"
diff -u "$work/program.expected" "$work/program.files" >"$work/program.diff" ||
    fail "talvor: expected these files (- expected, + packed):
$(cat "$work/program.diff")"
# The development package: the files of development_files (.ci/lib.sh) for the multiarch folder
# and the build type none (debhelper names none), the static export set and talvor-static.pc,
# both forms of both libraries, and the package's Debian files; below usr/.
libdir=lib/$multiarch
development_files "$libdir" none "$libdir/cmake/talvor/talvorStaticTargets.cmake" \
    "$libdir/cmake/talvor/talvorStaticTargets-none.cmake" "$libdir/pkgconfig/talvor-static.pc" \
    "$libdir/libtalvor_error.a" "$libdir/libtalvor_numtext.a" \
    "$libdir/libtalvor_error.so" "$libdir/libtalvor_numtext.so" \
    share/doc/libtalvor-dev/changelog.Debian.gz share/doc/libtalvor-dev/copyright |
    sed 's|^|usr/|' >"$work/dev.expected"
deb_files "$dev_deb" >"$work/dev.files"
diff -u "$work/dev.expected" "$work/dev.files" >"$work/dev.diff" ||
    fail "libtalvor-dev: expected these files (- expected, + packed):
$(cat "$work/dev.diff")"
# Each runtime package holds its one library, named by its SONAME, and the symbols file that
# its users' dependencies are made from; libtalvor_numtext.so.1 needs the error library, and
# its Depends says so from libtalvor-error1's symbols file.
for pair in "$numtext_deb:libtalvor_numtext" "$error_deb:libtalvor_error"; do
    file=${pair%%:*} lib=${pair#*:}
    name=$(deb_field "$file" Package)
    field_is "$file" Section libs
    field_is "$file" Multi-Arch same
    deb_files "$file" >"$work/$name.files"
    # A package's lintian overrides are those of .ci/debian/, where it has any.
    overrides=()
    [ ! -f ".ci/debian/$name.lintian-overrides" ] || overrides=("usr/share/lintian/overrides/$name")
    printf '%s\n' "usr/$libdir/$lib.so.1" "usr/$libdir/$lib.so.$version" \
        "usr/share/doc/$name/changelog.Debian.gz" "usr/share/doc/$name/copyright" \
        "${overrides[@]}" | LC_ALL=C sort >"$work/$name.expected"
    diff -u "$work/$name.expected" "$work/$name.files" >"$work/$name.diff" ||
        fail "$name: expected these files (- expected, + packed):
$(cat "$work/$name.diff")"
    dpkg-deb -x "$file" "$work/$name"
    readelf -dW "$work/$name/usr/$libdir/$lib.so.$version" >"$work/$name.dynamic"
    grep -Fq "Library soname: [$lib.so.1]" "$work/$name.dynamic" ||
        fail "expected $lib.so.$version to have the SONAME $lib.so.1, it has: $(grep -F SONAME "$work/$name.dynamic" || echo none)"
    dpkg-deb --ctrl-tarfile "$file" | tar -xO ./symbols >"$work/$name.symbols" ||
        fail "expected a symbols file in $name, found none"
    symbols_head=$(sed -n 1p "$work/$name.symbols")
    [ "$symbols_head" = "$lib.so.1 $name #MINVER#" ] ||
        fail "expected $name's symbols file to begin '$lib.so.1 $name #MINVER#', it begins: $symbols_head"
done
# The number library needs the error library's names, which its symbols file dates: the newest
# of their versions is the least version of libtalvor-error1 that it can run with.
error_minimum=$(sed -n 's/^ (c++)".*" \([0-9.]*\)$/\1/p' .ci/debian/libtalvor-error1.symbols | sort -V | tail -n 1)
numtext_depends=$(deb_field "$numtext_deb" Depends | tr , '\n' | sed 's/^ *//')
grep -Fxq "libtalvor-error1 (>= $error_minimum)" <<<"$numtext_depends" ||
    fail "expected libtalvor-error1 (>= $error_minimum) in libtalvor-numtext1's Depends, found: $(deb_field "$numtext_deb" Depends)"
echo "   talvor Depends: $(deb_field "$program_deb" Depends)"
echo "   libtalvor-numtext1 Depends: $(deb_field "$numtext_deb" Depends)"

echo "-- the packages installed, used and removed"
# check_form HOW BINARY FORM: the consumer BINARY, built by HOW, runs as it should
# (check_consumer); with FORM shared it loads the installed libtalvor_numtext.so.1 (from
# /usr/lib/<triplet>, or /lib/<triplet> where /lib is a link to it), with FORM static it holds
# the libraries and loads none of them.
check_form() {
    local how=$1 binary=$2 form=$3
    check_consumer "the $how consumer of libtalvor-dev's $form libraries" "$binary"
    readelf -dW "$binary" >"$work/consumer.dynamic"
    if [ "$form" = static ]; then
        if grep -F 'Shared library: [libtalvor_' "$work/consumer.dynamic" >"$work/consumer.talvor"; then
            fail "expected the $how consumer to hold the static libraries, it loads: $(cat "$work/consumer.talvor")"
        fi
        return 0
    fi
    grep -Fq 'Shared library: [libtalvor_numtext.so.1]' "$work/consumer.dynamic" ||
        fail "expected the $how consumer to load libtalvor_numtext.so.1, it needs: $(grep -F NEEDED "$work/consumer.dynamic" || echo nothing)"
    ldd "$binary" >"$work/consumer.ldd"
    grep -Eq "libtalvor_numtext\.so\.1 => (/usr)?/lib/$multiarch/libtalvor_numtext\.so\.1 " "$work/consumer.ldd" ||
        fail "expected the $how consumer to find the installed libtalvor_numtext.so.1, ldd says: $(cat "$work/consumer.ldd")"
}
use_packages() {
    check_run /usr/bin/talvor "255 (decimal) = FFh (hexadecimal)" 255
    # The CMake package: the shared libraries by default, the static ones by the switch.
    quietly cmake -S tests/consumer -B "$work/consumer-shared" -G Ninja
    quietly cmake --build "$work/consumer-shared"
    check_form CMake "$work/consumer-shared/convert" shared
    quietly cmake -S tests/consumer -B "$work/consumer-static" -G Ninja -Dtalvor_USE_STATIC_LIBS=ON
    quietly cmake --build "$work/consumer-static"
    check_form "CMake (talvor_USE_STATIC_LIBS)" "$work/consumer-static/convert" static
    # pkg-config: talvor.pc gives the shared libraries, talvor-static.pc the static ones.
    local module form
    for module in talvor talvor-static; do
        form=shared
        [ "$module" = talvor ] || form=static
        # shellcheck disable=SC2046  # pkg-config's words are the compiler's arguments
        g++ tests/consumer/convert.cpp -o "$work/convert-$module" $(pkg-config --cflags --libs "$module") ||
            fail "g++ with pkg-config $module: expected the consumer to build against libtalvor-dev, it did not (above)"
        check_form "pkg-config $module" "$work/convert-$module" "$form"
    done
    # A consumer's dependency from the symbols file: the version that added the newest name it
    # calls. The consumer above calls the names of 1.0.0; one that calls a try_ form needs 1.1.0.
    printf '%s\n' '#include <talvor/numtext.hpp>' \
        'int main() { return talvor::numtext::try_parse_number("255").error; }' >"$work/tried.cpp"
    # shellcheck disable=SC2046  # pkg-config's words are the compiler's arguments
    g++ "$work/tried.cpp" -o "$work/tried" $(pkg-config --cflags --libs talvor) ||
        fail "g++ with pkg-config talvor: expected the try_ consumer to build, it did not (above)"
    "$work/tried" || fail "the try_ consumer: expected status 0 for 255, it ended with $?"
    mkdir -p "$work/shlibdeps/debian"
    printf '%s\n' 'Source: consumer' '' 'Package: consumer' 'Architecture: any' \
        >"$work/shlibdeps/debian/control"
    local binary minimum depends
    for binary in convert-talvor:1.0.0 tried:1.1.0; do
        minimum=${binary#*:} binary=${binary%%:*}
        depends=$(cd "$work/shlibdeps" && dpkg-shlibdeps -O "$work/$binary" 2>&1) ||
            fail "dpkg-shlibdeps on the $binary consumer failed: $depends"
        [[ ", ${depends#shlibs:Depends=}," == *", libtalvor-numtext1 (>= $minimum),"* ]] ||
            fail "expected the $binary consumer to depend on libtalvor-numtext1 (>= $minimum), dpkg-shlibdeps says: $depends"
    done
}
with_packages_installed use_packages "$program_deb" "$numtext_deb" "$error_deb" "$dev_deb"
for file in /usr/bin/talvor "/usr/$libdir/libtalvor_numtext.a" "/usr/$libdir/libtalvor_numtext.so.1" \
    "/usr/$libdir/libtalvor_numtext.so"; do
    [ ! -e "$file" ] || fail "expected $file gone after the removal, it is still there"
done
echo "   installed; talvor 255, the CMake consumers (shared, talvor_USE_STATIC_LIBS) and the"
echo "   pkg-config ones (talvor, talvor-static) checked, a consumer's libtalvor-numtext1 version"
echo "   from the names it calls; removed"

echo "-- the same packages from a second build (nocheck), in a folder of another path length"
build_start=$SECONDS
again=$work/second-build-in-a-folder-with-a-longer-path
debian_build "$again" nocheck
echo "   built in $((SECONDS - build_start)) s"
for file in "${debs[@]}"; do
    other=$again/$(basename "$file")
    [ -f "$other" ] || fail "expected $(basename "$file") from the second build too, it made: $(ls "$again")"
    cmp "$file" "$other" >"$work/cmp" 2>&1 ||
        fail "$(basename "$file"): expected the same bytes from both builds, they differ: $(cat "$work/cmp")"
done
echo "   all ${#debs[@]} packages byte-identical"
