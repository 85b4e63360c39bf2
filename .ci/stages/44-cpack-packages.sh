#!/usr/bin/env bash
# The two Debian packages that cpack makes, as a distribution builds them (prefix /usr): built
# from two build folders, one checked out, built and packed under umask 077, byte-identical in
# what dpkg installs from; their modes, fields and files; lintian-clean; installed, used and
# removed again. All of it happens in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ dpkg-dev binutils lintian pkg-config

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"

version=$(project_version)
arch=$(dpkg --print-architecture)

echo "-- the Debian packages, built twice from two folders, once under umask 077"
# As a distribution builds them: prefix /usr (the libraries then go to the multiarch folder).
# The second copy is checked out, built and packed under umask 077: the packages' modes must
# not depend on it.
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
    [ -f "$deb" ] || fail "expected $(basename "$deb"), cpack made: $(ls "$work/one/debs")"
    # What dpkg installs from, byte for byte: the control and the data archive. (The .deb's
    # own ar container records its members' modes as cpack's umask made them; dpkg reads no
    # mode from it.)
    other=$work/second-folder-with-a-longer-path/debs/$(basename "$deb")
    cmp <(dpkg-deb --ctrl-tarfile "$deb") <(dpkg-deb --ctrl-tarfile "$other") ||
        fail "$(basename "$deb"): expected the same control archive from two build folders, it differs"
    cmp <(dpkg-deb --fsys-tarfile "$deb") <(dpkg-deb --fsys-tarfile "$other") ||
        fail "$(basename "$deb"): expected the same data archive from two build folders, it differs"
    members=$(ar t "$deb") other_members=$(ar t "$other")
    [ "$members" = "$other_members" ] ||
        fail "$(basename "$deb"): expected the same members from two build folders, got ${members//$'\n'/ } and ${other_members//$'\n'/ }"
    debs+=("$deb")
done
echo "   both packages' contents byte-identical from two folders and two umasks"
for deb in "$work"/one/debs/*.deb; do
    dpkg-deb -c "$deb" >"$work/contents"
    modes=$(awk '{print $1}' "$work/contents" | grep -Evx -- '-rw-r--r--|-rwxr-xr-x|drwxr-xr-x' || true)
    [ -z "$modes" ] || fail "$(basename "$deb"): expected modes 0644 and 0755, found ${modes//$'\n'/ }"
done

echo "-- the packages' fields and files"
for deb in "${debs[@]}"; do
    field_is "$deb" Architecture "$arch"
    field_is "$deb" Priority optional
    field_is "$deb" Maintainer "The TALVOR project <talvor@talvor.invalid>"
    deb_field "$deb" Description >"$work/description"
    awk 'length > 79 {exit 1}' "$work/description" ||
        fail "$(basename "$deb"): expected description lines of 79 characters at most, found: $(awk 'length > 79' "$work/description")"
done
program_deb=${debs[0]} dev_deb=${debs[1]}
field_is "$program_deb" Section utils
field_is "$dev_deb" Section libdevel
field_is "$dev_deb" Depends ""
dpkg-deb -x "$program_deb" "$work/unpacked-program"
check_install_tree "$work/one/build/package" "$work/unpacked-program/usr" program debian
dpkg-deb -x "$dev_deb" "$work/unpacked-dev"
check_install_tree "$work/one/build/package" "$work/unpacked-dev/usr" development debian
# Depends is what dpkg-shlibdeps read from the program: a statically linked program (the
# default build) needs no shared library and the field stays empty; a dynamically linked one
# needs libc6 and libstdc++6 at least.
readelf -d "$work/unpacked-program/usr/bin/talvor" >"$work/program.dynamic"
if grep -q '(NEEDED)' "$work/program.dynamic"; then
    depends=$(deb_field "$program_deb" Depends | tr , '\n' | sed 's/^ *//; s/ .*//')
    for lib in libc6 libstdc++6; do
        grep -Fxq "$lib" <<<"$depends" ||
            fail "a dynamically linked program: expected $lib in Depends, found: $(deb_field "$program_deb" Depends)"
    done
else
    field_is "$program_deb" Depends ""
fi

echo "-- lintian"
# Information tags are shown; the override is cmake/package/talvor.lintian-overrides, with its
# reason.
lintian_clean -EIL +pedantic "${debs[@]}"

echo "-- the packages installed, used and removed"
use_packages() {
    check_run /usr/bin/talvor "255 (decimal) = FFh (hexadecimal)" 255
    # shellcheck disable=SC2046  # pkg-config's words are the compiler's arguments
    g++ tests/consumer/convert.cpp -o "$work/convert-deb" $(pkg-config --cflags --libs talvor) ||
        fail "g++ with pkg-config: expected the consumer to build against libtalvor-dev, it did not (above)"
    check_consumer "the consumer built against libtalvor-dev" "$work/convert-deb"
    # For the system prefix pkg-config leaves out the system folders.
    local pc_flags
    pc_flags=$(pkg-config --cflags --libs talvor | sed 's/ *$//')
    [ "$pc_flags" = "-ltalvor_numtext -ltalvor_error" ] ||
        fail "pkg-config for /usr: expected '-ltalvor_numtext -ltalvor_error', got '$pc_flags'"
}
with_packages_installed use_packages "${debs[@]}"
[ ! -e /usr/bin/talvor ] || fail "expected /usr/bin/talvor gone after the removal, it is still there"
echo "   installed, talvor 255 and the pkg-config consumer checked, removed"
