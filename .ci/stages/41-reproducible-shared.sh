#!/usr/bin/env bash
# The shared build as a distribution rebuilds it: BUILD_SHARED_LIBS=ON, RelWithDebInfo (debug
# data in every object), with Ninja and with Makefiles, each from two build folders of different
# path lengths beside one source folder. Each pair must give the same shared libraries, byte for
# byte, as they lie in the build folder (unstripped, with the build tree's run path) and as
# cpack packs them; and no library or program of any of the four builds may hold the source
# folder's or its build folder's path. Only the default target is built (the libraries, the
# program and the packaged files; no tests). The packages of the first Ninja build, a runtime
# package per shared library beside talvor and libtalvor-dev, must hold what they should, with
# the right fields, and be lintian-clean. All of it happens in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build make g++ dpkg-dev binutils lintian

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"
version=$(project_version)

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
        if grep -q "libtalvor_numtext\.so\.${version//./\\.}\$" "$work/contents"; then
            count=$((count + 1))
        fi
    done
    [ "$count" -eq 1 ] ||
        fail "$generator: expected one package to hold libtalvor_numtext.so.$version, $count do"
    echo "   the shared libraries and the packages byte-identical, no build path in any binary"
done

echo "-- cpack's packages of the shared build: fields, files, lintian"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
packages=(talvor libtalvor-numtext1 libtalvor-error1 libtalvor-dev)
expect_packages "$work/b-Ninja/debs" "$version" "${packages[@]}"
numtext_deb=${debs[1]} error_deb=${debs[2]} dev_deb=${debs[3]}
for pair in "$numtext_deb:numtext" "$error_deb:error"; do
    deb=${pair%%:*} lib=libtalvor_${pair#*:}
    name=$(deb_field "$deb" Package)
    field_is "$deb" Section libs
    deb_files "$deb" >"$work/$name.files"
    printf '%s\n' "usr/lib/$multiarch/$lib.so.1" "usr/lib/$multiarch/$lib.so.$version" \
        "usr/share/doc/$name/changelog.gz" "usr/share/doc/$name/copyright" \
        "usr/share/lintian/overrides/$name" >"$work/$name.expected"
    diff -u "$work/$name.expected" "$work/$name.files" >"$work/$name.diff" ||
        fail "$name: expected these files (- expected, + packed):
$(cat "$work/$name.diff")"
    # The shlibs file that a user's Depends is made from, and the ldconfig trigger.
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./shlibs >"$work/$name.shlibs" ||
        fail "expected a shlibs file in $name, found none"
    [ "$(cat "$work/$name.shlibs")" = "$lib 1 $name (= $version)" ] ||
        fail "$name: expected the shlibs line '$lib 1 $name (= $version)', found: $(cat "$work/$name.shlibs")"
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers >"$work/$name.triggers" ||
        fail "expected a triggers file in $name, found none"
    [ "$(cat "$work/$name.triggers")" = "activate-noawait ldconfig" ] ||
        fail "$name: expected the trigger 'activate-noawait ldconfig', found: $(cat "$work/$name.triggers")"
    # Depends from dpkg-shlibdeps: libstdc++ for both (the error library calls nothing of the C
    # library), the C library for the number library, which names the error library besides.
    depends=$(deb_field "$deb" Depends | tr , '\n' | sed 's/^ *//; s/ .*//')
    expected_depends=(libstdc++6)
    [ "$lib" = libtalvor_error ] || expected_depends+=(libc6 libtalvor-error1)
    for dependency in "${expected_depends[@]}"; do
        grep -Fxq "$dependency" <<<"$depends" ||
            fail "$name: expected $dependency in Depends, found: $(deb_field "$deb" Depends)"
    done
done
field_is "$dev_deb" Depends "libtalvor-numtext1 (= $version), libtalvor-error1 (= $version)"
deb_field "$dev_deb" Description >"$work/dev.description"
if ! grep -F 'shared' "$work/dev.description" >/dev/null ||
    grep -Fi 'static' "$work/dev.description" >/dev/null; then
    fail "libtalvor-dev: expected a description of the shared libraries' files, found: $(cat "$work/dev.description")"
fi
deb_files "$dev_deb" >"$work/dev.files"
development_files "usr/lib/$multiarch" relwithdebinfo "usr/lib/$multiarch/libtalvor_error.so" \
    "usr/lib/$multiarch/libtalvor_numtext.so" usr/share/doc/libtalvor-dev/changelog.gz \
    usr/share/doc/libtalvor-dev/copyright | sed 's|^include/|usr/include/|' >"$work/dev.expected"
diff -u "$work/dev.expected" "$work/dev.files" >"$work/dev.diff" ||
    fail "libtalvor-dev: expected these files (- expected, + packed):
$(cat "$work/dev.diff")"
# The overrides are those of cmake/package/*.lintian-overrides*, each with its reason.
lintian_clean -EIL +pedantic "${debs[@]}"
echo "   ${packages[*]}: their files, shlibs, trigger and Depends; lintian-clean"
