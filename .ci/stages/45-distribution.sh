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
grep -q 'dh_auto_test' "$log" || fail "expected the build to run dh_auto_test, its log has none"
grep -qE '^100% tests passed, 0 tests failed out of [1-9]' "$log" ||
    fail "expected the build's test run to pass every test, its log says: $(grep -E 'tests (passed|failed)' "$log" || echo 'no test summary')"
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
{ grep -v -e '^N:' -e 'running with root privileges' "$work/lintian" || true; } | sed 's/^/   /'
[ "$status" -eq 0 ] ||
    fail "lintian: expected status 0, got $status (errors or warnings above, or it could not check)"
if grep -E '^[EW]: ' "$work/lintian" >"$work/lintian.faults"; then
    fail "lintian: expected no errors or warnings, found: $(cat "$work/lintian.faults")"
fi

echo "-- the packages' fields and files"
dpkg-deb -x "$program_deb" "$work/program"
readelf -hW "$work/program/usr/bin/talvor" >"$work/program.header"
grep -Eq '^ *Type: *DYN ' "$work/program.header" ||
    fail "expected /usr/bin/talvor to be a position-independent executable (Type: DYN), it is: $(grep -E '^ *Type:' "$work/program.header" || echo 'of no type')"
readelf -dW "$work/program/usr/bin/talvor" >"$work/program.dynamic"
grep -q 'BIND_NOW' "$work/program.dynamic" ||
    fail "expected /usr/bin/talvor linked with -z now (BIND_NOW), its dynamic section has none"
# Depends of the program is what dpkg-shlibdeps read from it: linked against the shared C and
# C++ libraries.
depends=$(deb_field "$program_deb" Depends | tr , '\n' | sed 's/^ *//; s/ .*//')
for lib in libc6 libstdc++6; do
    grep -Fxq "$lib" <<<"$depends" ||
        fail "expected $lib in talvor's Depends, found: $(deb_field "$program_deb" Depends)"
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
files() { dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort; }
files "$program_deb" >"$work/program.files"
cat >"$work/program.expected" <<EOF
usr/bin/talvor
usr/share/doc/talvor/LICENSE
usr/share/doc/talvor/README.md.gz
usr/share/doc/talvor/changelog.Debian.gz
usr/share/doc/talvor/copyright
usr/share/lintian/overrides/talvor
usr/share/man/man1/talvor.1.gz
EOF
diff -u "$work/program.expected" "$work/program.files" >"$work/program.diff" ||
    fail "talvor: expected these files (- expected, + packed):
$(cat "$work/program.diff")"
# debian_development_files LIBRARY...: the files of a development package, below usr/: those
# of development_files (.ci/lib.sh) for the multiarch folder and the build type none (debhelper
# names none), the LIBRARYs in the multiarch folder, and the package's Debian files.
debian_development_files() {
    local lib libraries=()
    for lib in "$@"; do
        libraries+=("lib/$multiarch/$lib")
    done
    development_files "lib/$multiarch" none "${libraries[@]}" \
        share/doc/libtalvor-dev/changelog.Debian.gz share/doc/libtalvor-dev/copyright \
        share/lintian/overrides/libtalvor-dev | sed 's|^|usr/|'
}
files "$dev_deb" >"$work/dev.files"
debian_development_files libtalvor_error.a libtalvor_numtext.a >"$work/dev.expected"
diff -u "$work/dev.expected" "$work/dev.files" >"$work/dev.diff" ||
    fail "libtalvor-dev: expected these files (- expected, + packed):
$(cat "$work/dev.diff")"
echo "   Depends: $(deb_field "$program_deb" Depends)"

echo "-- the packages installed, used and removed"
use_static_packages() {
    check_run /usr/bin/talvor "255 (decimal) = FFh (hexadecimal)" 255
    # The development package, through its CMake package and its pkg-config file.
    quietly cmake -S tests/consumer -B "$work/consumer" -G Ninja
    quietly cmake --build "$work/consumer"
    check_consumer "the CMake consumer built against libtalvor-dev" "$work/consumer/convert"
    # shellcheck disable=SC2046  # pkg-config's words are the compiler's arguments
    g++ tests/consumer/convert.cpp -o "$work/convert-pc" $(pkg-config --cflags --libs talvor) ||
        fail "g++ with pkg-config: expected the consumer to build against libtalvor-dev, it did not (above)"
    check_consumer "the pkg-config consumer built against libtalvor-dev" "$work/convert-pc"
}
with_packages_installed use_static_packages "$program_deb" "$dev_deb"
[ ! -e /usr/bin/talvor ] || fail "expected /usr/bin/talvor gone after the removal, it is still there"
[ ! -e "/usr/lib/$multiarch/libtalvor_numtext.a" ] ||
    fail "expected libtalvor_numtext.a gone after the removal, it is still there"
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
[ "$status" -eq 0 ] ||
    fail "lintian on the shared flavour: expected status 0, got $status (errors or warnings above, or it could not check)"
if grep -E '^[EW]: ' "$work/lintian" >"$work/lintian.faults"; then
    fail "lintian on the shared flavour: expected no errors or warnings, found: $(cat "$work/lintian.faults")"
fi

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
    readelf -dW "$work/$name/usr/lib/$multiarch/$lib.so.1.0.0" >"$work/$name.dynamic"
    grep -Fq "Library soname: [$lib.so.1]" "$work/$name.dynamic" ||
        fail "expected $lib.so.1.0.0 to have the SONAME $lib.so.1, it has: $(grep -F SONAME "$work/$name.dynamic" || echo none)"
    dpkg-deb --ctrl-tarfile "$file" | tar -xO ./symbols >"$work/$name.symbols" ||
        fail "expected a symbols file in $name, found none"
    symbols_head=$(head -n 1 "$work/$name.symbols")
    [ "$symbols_head" = "$lib.so.1 $name #MINVER#" ] ||
        fail "expected $name's symbols file to begin '$lib.so.1 $name #MINVER#', it begins: $symbols_head"
done
numtext_depends=$(deb_field "$numtext_deb" Depends | tr , '\n' | sed 's/^ *//')
grep -Fxq "libtalvor-error1 (>= $version)" <<<"$numtext_depends" ||
    fail "expected libtalvor-error1 (>= $version) in libtalvor-numtext1's Depends, found: $(deb_field "$numtext_deb" Depends)"
[ "$(deb_field "$shared_dev_deb" Depends)" = \
    "libtalvor-numtext1 (= $package_version), libtalvor-error1 (= $package_version)" ] ||
    fail "the shared libtalvor-dev: Depends: $(deb_field "$shared_dev_deb" Depends)"
files "$shared_dev_deb" >"$work/shared-dev.files"
debian_development_files libtalvor_error.so libtalvor_numtext.so >"$work/shared-dev.expected"
diff -u "$work/shared-dev.expected" "$work/shared-dev.files" >"$work/shared-dev.diff" ||
    fail "the shared libtalvor-dev: expected these files (- expected, + packed):
$(cat "$work/shared-dev.diff")"
echo "   libtalvor-numtext1 Depends: $(deb_field "$numtext_deb" Depends)"

echo "-- the shared flavour installed, used and removed"
# check_shared_consumer HOW BINARY: the consumer runs as it should (check_consumer) and loads the
# installed shared number library (from /usr/lib/<triplet>, or /lib/<triplet> where /lib is a
# link to it).
check_shared_consumer() {
    local how=$1 binary=$2
    check_consumer "the $how consumer built against the shared libtalvor-dev" "$binary"
    readelf -dW "$binary" >"$work/consumer.dynamic"
    grep -Fq 'Shared library: [libtalvor_numtext.so.1]' "$work/consumer.dynamic" ||
        fail "expected the $how consumer to load libtalvor_numtext.so.1, it needs: $(grep -F NEEDED "$work/consumer.dynamic" || echo nothing)"
    ldd "$binary" >"$work/consumer.ldd"
    grep -Eq "libtalvor_numtext\.so\.1 => (/usr)?/lib/$multiarch/libtalvor_numtext\.so\.1 " "$work/consumer.ldd" ||
        fail "expected the $how consumer to find the installed libtalvor_numtext.so.1, ldd says: $(cat "$work/consumer.ldd")"
}
use_shared_packages() {
    quietly cmake -S tests/consumer -B "$work/shared-consumer" -G Ninja
    quietly cmake --build "$work/shared-consumer"
    check_shared_consumer CMake "$work/shared-consumer/convert"
    # shellcheck disable=SC2046  # pkg-config's words are the compiler's arguments
    g++ tests/consumer/convert.cpp -o "$work/shared-convert-pc" $(pkg-config --cflags --libs talvor) ||
        fail "g++ with pkg-config: expected the consumer to build against the shared libtalvor-dev, it did not (above)"
    check_shared_consumer pkg-config "$work/shared-convert-pc"
}
with_packages_installed use_shared_packages "$numtext_deb" "$error_deb" "$shared_dev_deb"
for lib in libtalvor_numtext.so.1 libtalvor_error.so.1 libtalvor_numtext.so; do
    [ ! -e "/usr/lib/$multiarch/$lib" ] || fail "expected $lib gone after the removal, it is still there"
done
echo "   installed, the CMake and pkg-config consumers built, run and checked, removed"
