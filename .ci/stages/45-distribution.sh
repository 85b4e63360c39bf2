#!/usr/bin/env bash
# The project as a distribution packages it: the source archive that `cpack --config
# CPackSourceConfig.cmake` makes, unpacked beside itself as the orig tarball, with the minimal
# debian/ folder kept in .ci/debian/ (the source tree ships none: a distribution writes its
# own), built by dpkg-buildpackage and debhelper's cmake+ninja build system with every hardening
# feature on. The build runs the tests; dh_missing checks that every file of the default install
# lands in one of the two packages. Then blhc reads the build log, lintian the packages, and the
# packages are installed, used and removed again. All of it happens in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages build-essential debhelper dpkg-dev lintian blhc cmake ninja-build g++ libgtest-dev \
    tmux groff-base pkg-config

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

# The stage installs the packages it builds and removes them afterwards: an installed copy of
# either would be replaced and then removed with them.
if dpkg -s talvor >/dev/null 2>&1 || dpkg -s libtalvor-dev >/dev/null 2>&1; then
    fail "talvor or libtalvor-dev is installed already: this stage would remove it"
fi

version=$(sed -n 's/^project(talvor VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"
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
(cd "$tree" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildpackage -us -uc -b -j"$(jobs)") \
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
field() { dpkg-deb -f "$1" "$2"; }
# Depends of the program is what dpkg-shlibdeps read from it: linked against the shared C and
# C++ libraries.
for lib in libc6 libstdc++6; do
    field "$program_deb" Depends | tr , '\n' | sed 's/^ *//; s/ .*//' | grep -Fxq "$lib" ||
        fail "talvor's Depends lacks $lib: $(field "$program_deb" Depends)"
done
[ "$(field "$program_deb" Section)" = utils ] || fail "talvor: Section: $(field "$program_deb" Section)"
[ "$(field "$dev_deb" Section)" = libdevel ] || fail "libtalvor-dev: Section: $(field "$dev_deb" Section)"
[ "$(field "$dev_deb" Multi-Arch)" = same ] ||
    fail "libtalvor-dev: Multi-Arch: $(field "$dev_deb" Multi-Arch)"
[ -z "$(field "$dev_deb" Depends)" ] || fail "libtalvor-dev depends on $(field "$dev_deb" Depends)"
for file in "$program_deb" "$dev_deb"; do
    [ "$(field "$file" Architecture)" = "$arch" ] || fail "$file: Architecture: $(field "$file" Architecture)"
    [ "$(field "$file" Version)" = "$package_version" ] || fail "$file: Version: $(field "$file" Version)"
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
echo "   Depends: $(field "$program_deb" Depends)"

echo "-- the packages installed, used and removed"
trap 'dpkg -r libtalvor-dev talvor >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
quietly dpkg -i "$program_deb" "$dev_deb"
status=0
/usr/bin/talvor 255 >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "/usr/bin/talvor 255 exited with $status"
[ ! -s "$work/err" ] || fail "/usr/bin/talvor 255 wrote to standard error: $(cat "$work/err")"
expected_run "255 (decimal) = FFh (hexadecimal)" >"$work/expected"
cmp -s "$work/out" "$work/expected" || fail "/usr/bin/talvor 255: output differs (- expected, + got):
$(diff <(sed -n l "$work/expected") <(sed -n l "$work/out"))"
# The development package, through its CMake package and its pkg-config file.
cat >"$work/consumer.expected" <<'EOF'
255 -> decimal " 255", hexadecimal "FF"
40000% -> error 13: Type mismatch
EOF
quietly cmake -S tests/consumer -B "$work/consumer" -G Ninja
quietly cmake --build "$work/consumer"
"$work/consumer/convert" 255 40000% | diff "$work/consumer.expected" - ||
    fail "the CMake consumer built against libtalvor-dev differs"
# shellcheck disable=SC2046
g++ tests/consumer/convert.cpp -o "$work/convert-pc" $(pkg-config --cflags --libs talvor) ||
    fail "g++ with pkg-config could not build the consumer against libtalvor-dev"
"$work/convert-pc" 255 40000% | diff "$work/consumer.expected" - ||
    fail "the pkg-config consumer built against libtalvor-dev differs"
quietly dpkg -r libtalvor-dev talvor
[ ! -e /usr/bin/talvor ] || fail "/usr/bin/talvor is still there after removal"
[ ! -e "/usr/lib/$multiarch/libtalvor_numtext.a" ] || fail "libtalvor_numtext.a is still there after removal"
echo "   installed, talvor 255 and the CMake and pkg-config consumers checked, removed"
