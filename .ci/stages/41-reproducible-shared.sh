#!/usr/bin/env bash
# The shared build as a distribution rebuilds it: BUILD_SHARED_LIBS=ON, RelWithDebInfo (debug
# data in every object), with Ninja and with Makefiles, each from two build folders of different
# path lengths beside one source folder. Each pair must give the same shared libraries, byte for
# byte, as they lie in the build folder (unstripped, with the build tree's run path) and as
# cpack packs them; and no library or program of any of the four builds may hold the source
# folder's or its build folder's path. Only the default target is built (the libraries, the
# program and the packaged files; no tests). All of it happens in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build make g++ dpkg-dev binutils

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"

source_copy=$work/src
mkdir -p "$source_copy"
git ls-files -z | xargs -0 cp --parents -t "$source_copy"

# check_no_build_path BUILD: no file that the build made as a library or a program names the
# source folder or BUILD, in any of its strings (debug data, run paths, assertions).
check_no_build_path() {
    local build=$1 file
    while IFS= read -r file; do
        strings -a "$file" >"$work/strings"
        if grep -F -e "$source_copy" -e "$build" "$work/strings" >"$work/found"; then
            fail "${file#"$build"/}: expected no build path in its strings, found (the first five):
$(LC_ALL=C sort -u "$work/found" | sed -n 1,5p)"
        fi
    done < <(find "$build" -type f \( -name 'lib*.so*' -o -name 'lib*.a' -o -name talvor \) -newer "$build/CMakeCache.txt")
}

for generator in Ninja "Unix Makefiles"; do
    echo "-- shared RelWithDebInfo build with $generator, from two folders"
    tag=${generator// /-}
    short=$work/b-$tag
    long=$work/build-folder-with-a-much-longer-path-$tag
    for build in "$short" "$long"; do
        quietly cmake -S "$source_copy" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_PREFIX=/usr
        quietly cmake --build "$build" -j "$(build_jobs)"
        (cd "$build" && quietly cpack -G DEB -B "$build/debs")
        check_no_build_path "$build"
    done
    count=0
    while IFS= read -r library; do
        cmp "$short/$library" "$long/$library" ||
            fail "$generator: expected the same $library from $short and $long, it differs"
        count=$((count + 1))
    done < <(cd "$short" && find . -path ./debs -prune -o -type f -name 'libtalvor_*.so.*' -print)
    [ "$count" -eq 2 ] || fail "$generator: expected 2 shared libraries in the build, found $count"
    count=0
    for deb in "$short"/debs/*.deb; do
        other=$long/debs/$(basename "$deb")
        [ -f "$other" ] || fail "$generator: expected $(basename "$deb") from $long too, cpack made: $(ls "$long/debs")"
        cmp <(dpkg-deb --ctrl-tarfile "$deb") <(dpkg-deb --ctrl-tarfile "$other") ||
            fail "$generator: $(basename "$deb"): expected the same control archive from both folders, it differs"
        cmp <(dpkg-deb --fsys-tarfile "$deb") <(dpkg-deb --fsys-tarfile "$other") ||
            fail "$generator: $(basename "$deb"): expected the same data archive from both folders, it differs"
        dpkg-deb -c "$deb" >"$work/contents"
        if grep -q 'libtalvor_numtext\.so\.1\.0\.0$' "$work/contents"; then
            count=$((count + 1))
        fi
    done
    [ "$count" -eq 1 ] ||
        fail "$generator: expected one package to hold libtalvor_numtext.so.1.0.0, $count do"
    echo "   the shared libraries and the packages byte-identical, no build path in any binary"
done
