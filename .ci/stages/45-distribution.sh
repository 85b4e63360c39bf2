#!/usr/bin/env bash
# The project as a distribution packages it: the source archive that `cpack --config
# CPackSourceConfig.cmake` makes, unpacked beside itself as the orig tarball, with the minimal
# debian/ folder kept in .ci/debian/ (the source tree ships none: a distribution writes its
# own), built by dpkg-buildpackage and debhelper's cmake+ninja build system with every hardening
# feature on. The build runs the tests; dh_missing checks that every file of the default install
# lands in one of the two packages. Then blhc reads the build log, lintian the packages, and the
# packages are installed, used and removed again. Then the same source is built a second time
# as a distribution ships a shared library (.ci/debian-shared/: a runtime package per SONAME,
# with its symbols file, and the development package), without its tests, which the first
# build ran; its packages are checked, installed, used and removed too. All of it happens in a
# temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages build-essential debhelper dpkg-dev lintian blhc cmake ninja-build g++ libgtest-dev \
    tmux groff-base pkg-config

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stage installs the packages it builds and removes them afterwards: an installed copy of
# either would be replaced and then removed with them.
for package in talvor libtalvor-dev libtalvor-numtext1 libtalvor-error1; do
    if dpkg -s "$package" >/dev/null 2>&1; then
        fail "$package is installed already: this stage would remove it"
    fi
done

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
(cd "$work/build" && quietly cpack --config CPackSourceConfig.cmake -B "$work/source")
archive=$work/source/talvor-$version.tar.gz
[ -f "$archive" ] || fail "no $(basename "$archive"): $(ls "$work/source")"
tar -tzf "$archive" >"$work/archive.list"
! grep -qvE "^talvor-$version(/|$)" "$work/archive.list" ||
    fail "the source archive has files outside talvor-$version/"
! grep -qE "^talvor-$version/debian(/|$)" "$work/archive.list" ||
    fail "the source archive has a debian/ folder of its own"

echo "-- the Debian packages, built by dpkg-buildpackage (hardening=+all)"
# The source format 3.0 (quilt) takes the upstream archive as it is, as the orig tarball beside
# the unpacked tree; debian/ comes from the project's CI files.
deb=$work/deb
mkdir "$deb"
cp "$archive" "$deb/talvor_$version.orig.tar.gz"
tar -xzf "$archive" -C "$deb"
tree=$deb/talvor-$version
cp -r .ci/debian "$tree/debian"
log=$deb/talvor_${package_version}_$arch.build
(cd "$tree" &&
    DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildpackage -us -uc -b -j"$(build_jobs)") \
    >"$log" 2>&1 || fail "dpkg-buildpackage failed (status $?); the end of its log:
$(tail -n 60 "$log")"
grep -q 'dh_auto_test' "$log" || fail "the build ran no dh_auto_test"
grep -qE '^100% tests passed, 0 tests failed out of [1-9]' "$log" ||
    fail "the build's test run did not pass every test: $(grep -E 'tests (passed|failed)' "$log")"
echo "   $(grep -E '^100% tests passed' "$log")"
changes=$deb/talvor_${package_version}_$arch.changes
program_deb=$deb/talvor_${package_version}_$arch.deb
dev_deb=$deb/libtalvor-dev_${package_version}_$arch.deb
dbgsym_deb=$deb/talvor-dbgsym_${package_version}_$arch.deb
for file in "$changes" "$program_deb" "$dev_deb" "$dbgsym_deb"; do
    [ -f "$file" ] || fail "no $(basename "$file"): $(ls "$deb")"
done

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
# Errors and warnings fail (--fail-on: status 2; a run that could not read a package: status 1);
# information and pedantic tags are shown. An override stands beside its reason in
# .ci/debian/*.lintian-overrides (no --show-overrides: with it, lintian counts the overridden
# warnings for --fail-on too).
status=0
lintian -EvIL +pedantic --fail-on error,warning --tag-display-limit 0 \
    "$changes" "$program_deb" "$dev_deb" "$dbgsym_deb" >"$work/lintian" 2>&1 || status=$?
grep -v -e '^N:' -e 'running with root privileges' "$work/lintian" | sed 's/^/   /'
[ "$status" -eq 0 ] || fail "lintian found errors or warnings, or could not check (status $status)"
! grep -qE '^[EW]: ' "$work/lintian" || fail "lintian found errors or warnings"

echo "-- the packages' fields and files"
dpkg-deb -x "$program_deb" "$work/program"
readelf -hW "$work/program/usr/bin/talvor" | grep -Eq '^ *Type: *DYN ' ||
    fail "/usr/bin/talvor is no position-independent executable"
readelf -dW "$work/program/usr/bin/talvor" | grep -q 'BIND_NOW' ||
    fail "/usr/bin/talvor is not linked with -z now"
# Depends of the program is what dpkg-shlibdeps read from it: linked against the shared C and
# C++ libraries.
for lib in libc6 libstdc++6; do
    deb_field "$program_deb" Depends | tr , '\n' | sed 's/^ *//; s/ .*//' | grep -Fxq "$lib" ||
        fail "talvor's Depends lacks $lib: $(deb_field "$program_deb" Depends)"
done
[ "$(deb_field "$program_deb" Section)" = utils ] ||
    fail "talvor: Section: $(deb_field "$program_deb" Section)"
[ "$(deb_field "$dev_deb" Section)" = libdevel ] ||
    fail "libtalvor-dev: Section: $(deb_field "$dev_deb" Section)"
[ "$(deb_field "$dev_deb" Multi-Arch)" = same ] ||
    fail "libtalvor-dev: Multi-Arch: $(deb_field "$dev_deb" Multi-Arch)"
[ -z "$(deb_field "$dev_deb" Depends)" ] ||
    fail "libtalvor-dev depends on $(deb_field "$dev_deb" Depends)"
for file in "$program_deb" "$dev_deb"; do
    [ "$(deb_field "$file" Architecture)" = "$arch" ] ||
        fail "$file: Architecture: $(deb_field "$file" Architecture)"
    [ "$(deb_field "$file" Version)" = "$package_version" ] ||
        fail "$file: Version: $(deb_field "$file" Version)"
done
# files DEB: the files (not folders) that the package holds, one a line.
files() { dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's|^\./||' | sort; }
files "$program_deb" >"$work/program.files"
diff -u - "$work/program.files" <<EOF || fail "talvor holds other files than these"
usr/bin/talvor
usr/share/doc/talvor/LICENSE
usr/share/doc/talvor/README.md.gz
usr/share/doc/talvor/changelog.Debian.gz
usr/share/doc/talvor/copyright
usr/share/lintian/overrides/talvor
usr/share/man/man1/talvor.1.gz
EOF
files "$dev_deb" >"$work/dev.files"
{
    (cd include/talvor && ls -1 -- *.hpp) | sed 's|^|usr/include/talvor/|'
    printf '%s\n' "usr/lib/$multiarch/cmake/talvor/talvorConfig.cmake" \
        "usr/lib/$multiarch/cmake/talvor/talvorConfigVersion.cmake" \
        "usr/lib/$multiarch/cmake/talvor/talvorTargets-none.cmake" \
        "usr/lib/$multiarch/cmake/talvor/talvorTargets.cmake" \
        "usr/lib/$multiarch/libtalvor_error.a" "usr/lib/$multiarch/libtalvor_numtext.a" \
        "usr/lib/$multiarch/pkgconfig/talvor.pc" \
        usr/share/doc/libtalvor-dev/changelog.Debian.gz usr/share/doc/libtalvor-dev/copyright \
        usr/share/lintian/overrides/libtalvor-dev
} | sort | diff -u - "$work/dev.files" || fail "libtalvor-dev holds other files than these"
echo "   Depends: $(deb_field "$program_deb" Depends)"

echo "-- the packages installed, used and removed"
trap 'dpkg -r libtalvor-dev talvor >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
quietly dpkg -i "$program_deb" "$dev_deb"
check_run /usr/bin/talvor "255 (decimal) = FFh (hexadecimal)" 255
# The development package, through its CMake package and its pkg-config file.
expected_consumer_output >"$work/consumer.expected"
quietly cmake -S tests/consumer -B "$work/consumer" -G Ninja
quietly cmake --build "$work/consumer"
"$work/consumer/convert" "${consumer_args[@]}" | diff "$work/consumer.expected" - ||
    fail "the CMake consumer built against libtalvor-dev differs"
# shellcheck disable=SC2046
g++ tests/consumer/convert.cpp -o "$work/convert-pc" $(pkg-config --cflags --libs talvor) ||
    fail "g++ with pkg-config could not build the consumer against libtalvor-dev"
"$work/convert-pc" "${consumer_args[@]}" | diff "$work/consumer.expected" - ||
    fail "the pkg-config consumer built against libtalvor-dev differs"
quietly dpkg -r libtalvor-dev talvor
[ ! -e /usr/bin/talvor ] || fail "/usr/bin/talvor is still there after removal"
[ ! -e "/usr/lib/$multiarch/libtalvor_numtext.a" ] || fail "libtalvor_numtext.a is still there after removal"
echo "   installed, talvor 255 and the CMake and pkg-config consumers checked, removed"

echo "-- the shared flavour: Debian packages of the shared libraries (nocheck)"
# The same orig tarball and tree, with the shared flavour's debian/: its own control, rules,
# install lists, symbols files and overrides, and the changelog, copyright and source format of
# .ci/debian/.
shared=$work/shared
mkdir "$shared"
cp "$archive" "$shared/talvor_$version.orig.tar.gz"
tar -xzf "$archive" -C "$shared"
shared_tree=$shared/talvor-$version
mkdir "$shared_tree/debian"
cp -r .ci/debian/changelog .ci/debian/copyright .ci/debian/source "$shared_tree/debian/"
cp -r .ci/debian-shared/. "$shared_tree/debian/"
shared_log=$shared/talvor_${package_version}_$arch.build
(cd "$shared_tree" && DEB_BUILD_OPTIONS=nocheck DEB_BUILD_MAINT_OPTIONS=hardening=+all \
    dpkg-buildpackage -us -uc -b -j"$(build_jobs)") >"$shared_log" 2>&1 ||
    fail "dpkg-buildpackage of the shared flavour failed (status $?); the end of its log:
$(tail -n 60 "$shared_log")"
shared_changes=$shared/talvor_${package_version}_$arch.changes
shared_debs=()
for package in libtalvor-numtext1 libtalvor-error1 libtalvor-dev libtalvor-numtext1-dbgsym \
    libtalvor-error1-dbgsym; do
    file=$shared/${package}_${package_version}_$arch.deb
    [ -f "$file" ] || fail "no $(basename "$file"): $(ls "$shared")"
    shared_debs+=("$file")
done
numtext_deb=${shared_debs[0]} error_deb=${shared_debs[1]} shared_dev_deb=${shared_debs[2]}
made=("$shared"/*.deb)
[ ${#made[@]} -eq ${#shared_debs[@]} ] ||
    fail "the shared flavour made other packages too: $(ls "$shared")"

status=0
blhc --all --debian "$shared_log" >"$work/blhc" 2>&1 || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/blhc" ]; then
    fail "blhc on the shared flavour (status $status):
$(cat "$work/blhc")"
fi
[ "$(grep -cE '(^|/)(c\+\+|g\+\+)(-[0-9]+)? .* -c ' "$shared_log")" -ge 5 ] ||
    fail "the shared flavour's log shows no compile lines: blhc had nothing to read"
status=0
lintian -EvIL +pedantic --fail-on error,warning --tag-display-limit 0 \
    "$shared_changes" "${shared_debs[@]}" >"$work/lintian" 2>&1 || status=$?
# (The shared flavour's packages may draw no tag at all: grep then selects no line.)
{ grep -v -e '^N:' -e 'running with root privileges' "$work/lintian" || true; } | sed 's/^/   /'
[ "$status" -eq 0 ] || fail "lintian found errors or warnings in the shared flavour (status $status)"
! grep -qE '^[EW]: ' "$work/lintian" || fail "lintian found errors or warnings in the shared flavour"

# Each runtime package holds its one library, named by its SONAME, and the symbols file that
# its users' dependencies are made from; libtalvor_numtext.so.1 needs the error library, and
# its Depends says so from libtalvor-error1's symbols file. The development package needs
# exactly the runtime packages of its version.
for pair in "$numtext_deb:libtalvor_numtext" "$error_deb:libtalvor_error"; do
    file=${pair%%:*} lib=${pair#*:}
    name=$(deb_field "$file" Package)
    for field in "Section libs" "Multi-Arch same" "Architecture $arch" \
        "Version $package_version"; do
        [ "$(deb_field "$file" "${field%% *}")" = "${field#* }" ] ||
            fail "$name: ${field%% *}: $(deb_field "$file" "${field%% *}")"
    done
    files "$file" >"$work/$name.files"
    diff -u - "$work/$name.files" <<FILES || fail "$name holds other files than these"
usr/lib/$multiarch/$lib.so.1
usr/lib/$multiarch/$lib.so.1.0.0
usr/share/doc/$name/changelog.Debian.gz
usr/share/doc/$name/copyright
usr/share/lintian/overrides/$name
FILES
    dpkg-deb -x "$file" "$work/$name"
    readelf -dW "$work/$name/usr/lib/$multiarch/$lib.so.1.0.0" |
        grep -Fq "Library soname: [$lib.so.1]" || fail "$lib.so.1.0.0 has no SONAME $lib.so.1"
    dpkg-deb --ctrl-tarfile "$file" | tar -xO ./symbols >"$work/$name.symbols" ||
        fail "$name has no symbols file"
    head -n 1 "$work/$name.symbols" | grep -Fxq "$lib.so.1 $name #MINVER#" ||
        fail "$name's symbols file is not for $lib.so.1: $(head -n 1 "$work/$name.symbols")"
done
deb_field "$numtext_deb" Depends | tr , '\n' | sed 's/^ *//' |
    grep -Fxq "libtalvor-error1 (>= $version)" ||
    fail "libtalvor-numtext1's Depends lacks libtalvor-error1: $(deb_field "$numtext_deb" Depends)"
[ "$(deb_field "$shared_dev_deb" Depends)" = \
    "libtalvor-numtext1 (= $package_version), libtalvor-error1 (= $package_version)" ] ||
    fail "the shared libtalvor-dev: Depends: $(deb_field "$shared_dev_deb" Depends)"
files "$shared_dev_deb" >"$work/shared-dev.files"
{
    (cd include/talvor && ls -1 -- *.hpp) | sed 's|^|usr/include/talvor/|'
    printf '%s\n' "usr/lib/$multiarch/cmake/talvor/talvorConfig.cmake" \
        "usr/lib/$multiarch/cmake/talvor/talvorConfigVersion.cmake" \
        "usr/lib/$multiarch/cmake/talvor/talvorTargets-none.cmake" \
        "usr/lib/$multiarch/cmake/talvor/talvorTargets.cmake" \
        "usr/lib/$multiarch/libtalvor_error.so" "usr/lib/$multiarch/libtalvor_numtext.so" \
        "usr/lib/$multiarch/pkgconfig/talvor.pc" \
        usr/share/doc/libtalvor-dev/changelog.Debian.gz usr/share/doc/libtalvor-dev/copyright \
        usr/share/lintian/overrides/libtalvor-dev
} | sort | diff -u - "$work/shared-dev.files" ||
    fail "the shared libtalvor-dev holds other files than these"
echo "   libtalvor-numtext1 Depends: $(deb_field "$numtext_deb" Depends)"

echo "-- the shared flavour installed, used and removed"
trap 'dpkg -r libtalvor-dev libtalvor-numtext1 libtalvor-error1 >/dev/null 2>&1 || true
rm -rf "$work"' EXIT
quietly dpkg -i "$numtext_deb" "$error_deb" "$shared_dev_deb"
# check_consumer BINARY HOW: the consumer ran as it should and loads the installed shared
# number library (from /usr/lib/<triplet>, or /lib/<triplet> where /lib is a link to it).
check_consumer() {
    "$1" "${consumer_args[@]}" | diff "$work/consumer.expected" - ||
        fail "the $2 consumer built against the shared libtalvor-dev differs"
    readelf -dW "$1" | grep -Fq 'Shared library: [libtalvor_numtext.so.1]' ||
        fail "the $2 consumer does not load libtalvor_numtext.so.1"
    ldd "$1" | grep -Eq "libtalvor_numtext\.so\.1 => (/usr)?/lib/$multiarch/libtalvor_numtext\.so\.1 " ||
        fail "the $2 consumer does not find the installed libtalvor_numtext.so.1: $(ldd "$1")"
}
quietly cmake -S tests/consumer -B "$work/shared-consumer" -G Ninja
quietly cmake --build "$work/shared-consumer"
check_consumer "$work/shared-consumer/convert" CMake
# shellcheck disable=SC2046
g++ tests/consumer/convert.cpp -o "$work/shared-convert-pc" $(pkg-config --cflags --libs talvor) ||
    fail "g++ with pkg-config could not build the consumer against the shared libtalvor-dev"
check_consumer "$work/shared-convert-pc" pkg-config
quietly dpkg -r libtalvor-dev libtalvor-numtext1 libtalvor-error1
for lib in libtalvor_numtext.so.1 libtalvor_error.so.1 libtalvor_numtext.so; do
    [ ! -e "/usr/lib/$multiarch/$lib" ] || fail "$lib is still there after removal"
done
echo "   installed, the CMake and pkg-config consumers built, run and checked, removed"
