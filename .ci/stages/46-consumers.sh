#!/usr/bin/env bash
# The number library as other projects take it in. tests/consumer_parent, a project with
# targets of its own named runtime, error, numtext and converter, builds TALVOR as a part of
# itself, by add_subdirectory and by FetchContent from the source archive, with no build type
# and as Debug: its cache keeps its own build type, TALVOR builds its two libraries and nothing
# else (no program, manual page or tests), installs nothing into the parent's install, and
# passes none of its warning, hardening or path-mapping flags on to the parent's targets. The
# shared libraries (BUILD_SHARED_LIBS) export only the API; a RunError thrown inside a
# consumer's own shared library is caught in its program, with TALVOR static and shared; a
# shared library that holds the static TALVOR exports nothing of it but RunError's type and can
# be unloaded. The pkg-config file drops the system folders for the prefix /usr and is
# relocatable elsewhere. All of it happens in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ pkg-config binutils

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"

version=$(project_version)

# What the parent project's own programs print (the consumer project's output is
# check_consumer's, in .ci/lib.sh), for check_output.
cat >"$work/plugin_user.expected" <<'EOF'
255 -> 255
40000% -> error 13: Type mismatch
1E400 -> error 6: Overflow
EOF
cat >"$work/plugin_unload.expected" <<'EOF'
255 -> 255
1E400 -> Overflow
unloaded
EOF
echo "runtime error numtext" >"$work/converter.expected"

# The symbols that a shared TALVOR library exports, demangled, one a line: the API of
# <talvor/numtext.hpp>, and talvor::RunError's what() and type. The lists are those of
# .ci/exports/, which the Windows stage holds the DLLs' export tables to as well.
cp .ci/exports/numtext.exports .ci/exports/error.exports "$work/"

# exports LIBRARY: the demangled names of the dynamic symbols that LIBRARY defines.
exports() { nm -D --defined-only "$1" | awk '{print $3}' | c++filt | LC_ALL=C sort -u; }

# check_no_unique LIBRARY: no GNU unique symbol (nm's "u"), which would keep it loaded.
check_no_unique() {
    local unique
    unique=$(nm -D "$1" | awk '$2 == "u"' | c++filt)
    [ -z "$unique" ] || fail "$1 has GNU unique symbols, so it cannot be unloaded:
$unique"
}

# words_of BUILD_FOLDER TARGET: the words of the compile and link variables of TARGET's build
# statements in build.ninja, one "VARIABLE WORD" a line; "none" when TARGET has no statement.
words_of() {
    awk -v target="$2" '
        /^build / {
            rule = $0
            sub(/^build ([^:]|\$:)*: /, "", rule)
            sub(/ .*/, "", rule)
            current = rule ~ ("^CXX_[A-Z_]+__" target "_(unscanned_)?[A-Za-z]*$")
            if (current) found = 1
            next
        }
        /^  [A-Z_]+ = / && current {
            name = $1
            if (name !~ /^(FLAGS|DEFINES|INCLUDES|LINK_FLAGS|LINK_LIBRARIES|LINK_PATH|LANGUAGE_COMPILE_FLAGS|ARCH_FLAGS)$/) next
            for (i = 3; i <= NF; i++) print name, $i
            next
        }
        !/^  / { current = 0 }
        END { if (!found) print "none" }
    ' "$1/build.ninja"
}

# foreign_words BUILD_FOLDER TARGET BUILD_TYPE: the words in TARGET's compile and link lines
# that the parent project did not ask for. The parent sets no flags: CMake itself adds the build
# type's -g (Debug; also on a static library's archive line), -fPIC and -D<target>_EXPORTS for a
# shared library, the parent its own PARENT_PART; what TALVOR's targets pass on is their include
# folder, a C++ standard of 17 or later, and their libraries (files, with CMake's run paths for
# shared ones).
foreign_words() {
    local debug_flag='^$'
    [ "$3" != Debug ] || debug_flag='^-g$'
    words_of "$1" "$2" | awk -v debug_flag="$debug_flag" '
        $1 == "LANGUAGE_COMPILE_FLAGS" && $2 ~ debug_flag { next }
        $1 == "FLAGS" && ($2 ~ debug_flag || $2 == "-fPIC" ||
                          $2 ~ /^-std=(c|gnu)\+\+(17|1z|20|2a|23|2b|26|2c)$/) { next }
        $1 == "DEFINES" && $2 ~ /^-D([a-z_]+_EXPORTS|PARENT_PART=[a-z]+)$/ { next }
        $1 == "INCLUDES" && ($2 ~ /^-I/ || $2 == "-isystem" || $2 ~ /^\//) { next }
        $1 == "LINK_LIBRARIES" && ($2 ~ /^[^-]/ || $2 ~ /^-Wl,-rpath(-link)?,[^,]*$/ || $2 == "-ldl") { next }
        { print }
    '
}

# check_parent BUILD_FOLDER TALVOR_FOLDER BUILD_TYPE: the parent project's build, with TALVOR in
# TALVOR_FOLDER (a folder of BUILD_FOLDER, or "" when it came installed).
check_parent() {
    local dir=$1 sub=$2 type=$3 target foreign
    grep -qx "CMAKE_BUILD_TYPE:STRING=$type" "$dir/CMakeCache.txt" ||
        fail "$dir: expected the parent's build type '$type', found: $(grep '^CMAKE_BUILD_TYPE:' "$dir/CMakeCache.txt" || echo none)"
    # None of TALVOR's flags on the parent's own targets. The same reading of build.ninja finds
    # TALVOR's flags on TALVOR's own library, so it reads the file right.
    for target in runtime error numtext converter convert plugin plugin_user plugin_unload; do
        foreign=$(foreign_words "$dir" "$target" "$type")
        [ -z "$foreign" ] || fail "$dir: the parent's target $target has words it did not ask for:
$foreign"
    done
    if [ -n "$sub" ]; then
        foreign=$(foreign_words "$dir" talvor_numtext "$type")
        grep -q '^FLAGS -fstack-protector-strong$' <<<"$foreign" ||
            fail "$dir: expected build.ninja to show the hardening flags on talvor_numtext, it shows none: the check reads it wrong"
        # No target of TALVOR's program, manual page or tests exists in the parent's build.
        ninja -C "$dir" -t targets all | sed 's/: .*//; s|^'"$dir"'/||' | sort -u >"$work/targets"
        grep -qx "$sub/numtext/libtalvor_numtext.a" "$work/targets" ||
            fail "$dir: no libtalvor_numtext.a among the build's targets"
        local extra
        extra=$(grep -E "^($sub/talvor|.*talvor\.1\.gz|.*(_tests|check_every_long|check_every_float|generate_tails|screen_test_program)|$sub/tests/.*)$" \
            "$work/targets" || true)
        [ -z "$extra" ] || fail "$dir: TALVOR's program, manual page or tests are targets:
$extra"
        # And the build made nothing in TALVOR's folder but its two libraries and their objects
        # (the number library's archive holds the error library's objects too, compiled for it
        # under a folder named after their source path): no packaging files either (the files
        # that configure wrote are listed before the build).
        find "$dir/$sub" -type f -printf '%P\n' | sort >"$dir.built"
        extra=$(comm -13 "$dir.configured" "$dir.built" |
            grep -vE '^(error|numtext)/(libtalvor_(error|numtext)\.a|CMakeFiles/talvor_(error|numtext)\.dir/[a-z0-9_]+\.cpp\.o)$' |
            grep -vE '^numtext/CMakeFiles/talvor_numtext\.dir/.*/error/(error|messages)\.cpp\.o$' ||
            true)
        [ -z "$extra" ] || fail "$dir: the build made more of TALVOR than its two libraries:
$extra"
        [ ! -e "$dir/CTestTestfile.cmake" ] || fail "$dir: tests were registered"
        # The parent's install holds nothing of TALVOR (nor anything of its own: it installs
        # nothing).
        quietly cmake --install "$dir" --prefix "$dir-installed"
        [ -z "$(find "$dir-installed" -type f 2>/dev/null)" ] ||
            fail "$dir: the parent's install holds TALVOR's files: $(find "$dir-installed" -type f)"
    fi
    check_output "$work/converter.expected" "$dir/converter"
    check_consumer "$dir: the consumer" "$dir/convert"
    check_output "$work/plugin_user.expected" "$dir/plugin_user" 255 40000% 1E400
    check_output "$work/plugin_unload.expected" "$dir/plugin_unload" "$dir/libplugin.so"
    check_no_unique "$dir/libplugin.so"
}

echo "-- the source archive; a /usr install into a staging folder"
usr_build=$work/usr-build
quietly cmake -S . -B "$usr_build" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr -DTALVOR_BUILD_PROGRAM=OFF
archive=$(source_archive "$usr_build" "$work/source")
quietly cmake --build "$usr_build" -j "$(build_jobs)"
DESTDIR=$work/root quietly cmake --install "$usr_build"

echo "-- the parent project: TALVOR by add_subdirectory and by FetchContent, no type and Debug"
for how in subdirectory fetch; do
    for type in "" Debug; do
        dir=$work/parent-$how-${type:-none}
        args=(-DTALVOR_FROM="$how")
        sub=talvor
        if [ "$how" = fetch ]; then
            args+=(-DTALVOR_ARCHIVE="$archive")
            sub=_deps/talvor-build
        fi
        [ -z "$type" ] || args+=(-DCMAKE_BUILD_TYPE="$type")
        quietly cmake -S tests/consumer_parent -B "$dir" -G Ninja "${args[@]}"
        # No optimiser runs in a build with no type or Debug, so FORTIFY is not applied, and
        # the configure output must not claim it.
        hardening=$(grep 'hardening: ' "$work/log" || true)
        [ -n "$hardening" ] || fail "$dir: no hardening line in the configure output"
        ! grep -q -- '-D_FORTIFY_SOURCE=[0-9]' <<<"$hardening" ||
            fail "$dir: build type '${type:-}', yet the configure output says: $hardening"
        find "$dir/$sub" -type f -printf '%P\n' | sort >"$dir.configured"
        quietly cmake --build "$dir" -j "$(build_jobs)"
        check_parent "$dir" "$sub" "$type"
        # The plugin holds the static libraries: of TALVOR it exports RunError's type only.
        plugin_exports=$(exports "$dir/libplugin.so")
        leaked=$(grep talvor <<<"$plugin_exports" | grep -vxFf "$work/error.exports" || true)
        [ -z "$leaked" ] || fail "$dir: expected libplugin.so to export nothing of TALVOR but RunError's type, it exports:
$leaked"
        grep -qxF 'typeinfo for talvor::RunError' <<<"$plugin_exports" ||
            fail "$dir: expected libplugin.so to export RunError's type, so that others can catch it; it does not"
        echo "   $how, build type '${type:-}': built, no flags passed on, static plugin checked"
    done
done

echo "-- the parent's own package, its include(CPack) before and after TALVOR's folder"
# A parent that installs a library linking talvor::numtext, exported (so it sets
# TALVOR_INSTALL=ON), with its own cpack settings: its Debian package has its name and holds
# its files and TALVOR's development files, and nothing of TALVOR's own Debian packages
# (cpack names it as the parent leaves it: NAME-VERSION-Linux.deb). With include(CPack) after
# TALVOR, the parent builds TALVOR's program too: its README and licence go to TALVOR's own
# documents' folder, not to the parent's (share/doc/talvor_parent, from its GNUInstallDirs).
for order in before after; do
    dir=$work/parent-package-$order
    program=OFF
    [ "$order" = before ] || program=ON
    quietly cmake -S tests/consumer_parent -B "$dir" -G Ninja -DPARENT_PACKAGE=$order \
        -DTALVOR_INSTALL=ON -DTALVOR_BUILD_PROGRAM=$program -DCMAKE_INSTALL_PREFIX=/usr
    quietly cmake --build "$dir" -j "$(build_jobs)"
    components=$(sed -n 's/^set(CPACK_COMPONENTS_ALL "\(.*\)")$/\1/p' "$dir/CPackConfig.cmake")
    ! grep -q '_debian' <<<"$components" ||
        fail "$order: the parent's component list holds TALVOR's Debian components: $components"
    grep -qx 'set(CPACK_GENERATOR "TGZ")' "$dir/CPackConfig.cmake" ||
        fail "$order: expected the parent's own generator TGZ, found: $(grep 'CPACK_GENERATOR ' "$dir/CPackConfig.cmake" || echo none)"
    (cd "$dir" && quietly cpack -G DEB -B "$dir/debs")
    debs=("$dir"/debs/*.deb)
    [[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] ||
        fail "$order: cpack made other packages than the parent's one: $(ls "$dir/debs")"
    deb=${debs[0]}
    [[ $(basename "$deb") == talvor-parent-3.1.4-*.deb ]] || fail "$order: the parent's package is $(basename "$deb")"
    [ "$(deb_field "$deb" Package)" = talvor-parent ] || fail "$order: Package: $(deb_field "$deb" Package)"
    [ "$(deb_field "$deb" Maintainer)" = "The parent project <parent@parent.invalid>" ] ||
        fail "$order: Maintainer: $(deb_field "$deb" Maintainer)"
    dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' | grep -v '/$' | sort >"$work/parent-files"
    for file in usr/bin/converter usr/lib/libreader.a usr/lib/cmake/talvor_parent/parentTargets.cmake \
        usr/include/talvor/numtext.hpp usr/include/talvor/error.hpp \
        "usr/lib/$(gcc -print-multiarch)/libtalvor_numtext.a" \
        "usr/lib/$(gcc -print-multiarch)/pkgconfig/talvor.pc" \
        "usr/lib/$(gcc -print-multiarch)/cmake/talvor/talvorConfig.cmake"; do
        grep -qxF "$file" "$work/parent-files" || fail "$order: the parent's package lacks $file:
$(cat "$work/parent-files")"
    done
    ! grep -E '^usr/share/(doc/(talvor|libtalvor-dev)/(copyright|changelog\.gz)$|lintian/)' "$work/parent-files" ||
        fail "$order: the parent's package holds the files of TALVOR's own Debian packages"
    # The documents: TALVOR's README and licence in share/doc/talvor/ with the program, and
    # nothing else in share/doc/ (the parent installs no documents of its own).
    expected_docs=()
    if [ "$program" = ON ]; then
        grep -qxF usr/bin/talvor "$work/parent-files" || fail "$order: the parent's package lacks usr/bin/talvor"
        expected_docs=(usr/share/doc/talvor/LICENSE usr/share/doc/talvor/README.md)
    fi
    docs=$(grep '^usr/share/doc/' "$work/parent-files" || true)
    [ "$docs" = "$(printf '%s\n' "${expected_docs[@]}" | sed '/^$/d')" ] ||
        fail "$order: expected the documents ${expected_docs[*]:-(none)} in share/doc/, the parent's package holds: ${docs:-none}"
    echo "   include(CPack) $order: package talvor-parent 3.1.4, the parent's files and TALVOR's development files (program $program)"
done

echo "-- the shared libraries"
shared=$work/shared
quietly cmake -S . -B "$work/shared-build" -G Ninja -DBUILD_SHARED_LIBS=ON \
    -DTALVOR_BUILD_PROGRAM=OFF -DCMAKE_INSTALL_PREFIX="$shared"
quietly cmake --build "$work/shared-build" -j "$(build_jobs)"
quietly cmake --install "$work/shared-build"
for name in numtext error; do
    library=$shared/lib/libtalvor_$name.so.1
    [ -f "$library" ] || fail "no $library: $(ls "$shared/lib")"
    readelf -dW "$library" >"$work/library.dynamic"
    grep -qF "(SONAME)             Library soname: [libtalvor_$name.so.1]" "$work/library.dynamic" ||
        fail "$library: expected the SONAME libtalvor_$name.so.1, found: $(grep -F SONAME "$work/library.dynamic" || echo none)"
    exports "$library" | diff "$work/$name.exports" - ||
        fail "$library exports other symbols than these (< allowed, > exported)"
    check_no_unique "$library"
done
# The components of a shared build (README): development holds the links, the headers and the
# packages, not the libraries' own files, which are numtext_library's and error_library's; the
# three together hold what the plain install does.
files_of() { (cd "$1" && find . \( -type f -o -type l \) | LC_ALL=C sort); }
quietly cmake --install "$work/shared-build" --component development --prefix "$work/development"
files_of "$work/development" >"$work/development.files"
if grep -E '\.so\.1' "$work/development.files" >"$work/development.libraries"; then
    fail "--component development of a shared build: expected no library file of the runtime components, found: $(cat "$work/development.libraries")"
fi
grep -qxF ./lib/libtalvor_numtext.so "$work/development.files" ||
    fail "--component development of a shared build: expected the link lib/libtalvor_numtext.so, found: $(cat "$work/development.files")"
for component in development numtext_library error_library; do
    quietly cmake --install "$work/shared-build" --component "$component" --prefix "$work/components"
done
files_of "$work/components" >"$work/components.files"
files_of "$shared" | diff "$work/components.files" - >"$work/components.diff" ||
    fail "the components development, numtext_library and error_library of a shared build: expected the plain install's files (< components, > plain install): $(cat "$work/components.diff")"
consumer=$work/consumer-shared
quietly cmake -S tests/consumer -B "$consumer" -G Ninja -DCMAKE_PREFIX_PATH="$shared"
quietly cmake --build "$consumer"
ldd "$consumer/convert" >"$work/ldd"
grep -qE "^\s*libtalvor_numtext\.so\.1 => $shared/lib/libtalvor_numtext\.so\.1 " "$work/ldd" ||
    fail "the consumer does not load libtalvor_numtext.so.1 from $shared: $(cat "$work/ldd")"
check_consumer "the consumer of the shared install" "$consumer/convert"
dir=$work/parent-package
quietly cmake -S tests/consumer_parent -B "$dir" -G Ninja -DTALVOR_FROM=package \
    -DCMAKE_PREFIX_PATH="$shared"
quietly cmake --build "$dir" -j "$(build_jobs)"
readelf -dW "$dir/libplugin.so" >"$work/plugin.dynamic"
grep -qF '(NEEDED)             Shared library: [libtalvor_numtext.so.1]' "$work/plugin.dynamic" ||
    fail "expected libplugin.so to load libtalvor_numtext.so.1, it needs: $(grep -F NEEDED "$work/plugin.dynamic" || echo nothing)"
check_parent "$dir" "" ""
plugin_exports=$(exports "$dir/libplugin.so")
if grep talvor <<<"$plugin_exports" >"$work/plugin.own"; then
    fail "expected libplugin.so to define none of TALVOR's symbols (it loads the shared library), it defines: $(cat "$work/plugin.own")"
fi
echo "   SONAMEs, the exports, the install components, the consumer and the plugin checked"

echo "-- a parent without exceptions"
# tests/consumer_noexcept, built with -fno-exceptions (and -fno-rtti), takes the tree in by
# add_subdirectory, static and shared, the flags in its CMAKE_CXX_FLAGS or in its folder's
# compile options; then it uses the static and the shared install. TALVOR's objects are compiled
# with the parent's flags and then -fexceptions (-frtti), which win; the parent's own with its
# flags alone. Its program calls the try_ forms, and a throwing call ends it.
# feature_flags BUILD_FOLDER: for each compile command of try_convert's build in BUILD_FOLDER,
# "SOURCE:" and the words that turn exceptions or type information on or off, in their order.
feature_flags() {
    ninja -C "$1" -t commands try_convert | awk '
        / -c / {
            source = ""; flags = ""
            for (i = 1; i <= NF; i++) {
                if ($i == "-c") source = $(i + 1)
                if ($i ~ /^-f(no-)?(exceptions|rtti)$/) flags = flags " " $i
            }
            print source ":" flags
        }'
}
# check_noexcept_build BUILD_FOLDER FLAGS [talvor]: the parent's objects compiled with FLAGS
# (its words as feature_flags shows them), and with "talvor", TALVOR's objects too, with FLAGS
# and then the features turned on again; try_convert's output and exit.
check_noexcept_build() {
    local dir=$1 flags=$2 built=${3:-} talvor_flags=$2 line source words parent=0 own=0
    talvor_flags+=" -fexceptions"
    [[ $flags != *-fno-rtti* ]] || talvor_flags+=" -frtti"
    feature_flags "$dir" >"$work/feature-flags"
    while IFS= read -r line; do
        source=${line%%:*} words=${line#*:}
        if [[ $source == */tests/consumer_noexcept/* ]]; then
            [ "$words" = "$flags" ] ||
                fail "$dir: expected the parent's $source compiled with '${flags# }' alone, its command has '${words# }'"
            parent=$((parent + 1))
        else
            [ "$words" = "$talvor_flags" ] ||
                fail "$dir: expected TALVOR's $source compiled with '${talvor_flags# }', its command has '${words# }'"
            own=$((own + 1))
        fi
    done <"$work/feature-flags"
    [ "$parent" -eq 1 ] || fail "$dir: expected one compile command of the parent's, found $parent: $(cat "$work/feature-flags")"
    if [ -n "$built" ]; then
        [ "$own" -gt 0 ] || fail "$dir: no compile command of TALVOR's: the check reads ninja's commands wrong"
    else
        [ "$own" -eq 0 ] || fail "$dir: TALVOR's sources compiled in a consumer of the install: $(cat "$work/feature-flags")"
    fi
    check_noexcept_consumer "$dir: the consumer without exceptions" "$dir/try_convert"
}
# Each PARENT_FLAGS: CMAKE_CXX_FLAGS, or "options:" and the folder's compile options (a CMake
# list).
for parent_flags in "-fno-exceptions" "-fno-exceptions -fno-rtti" "options:-fno-exceptions;-fno-rtti"; do
    for libraries in static shared; do
        [[ $parent_flags != options:* || $libraries = static ]] || continue
        dir=$work/noexcept-${libraries}-$(tr -c 'a-z\n' - <<<"$parent_flags")
        args=(-DBUILD_SHARED_LIBS="$([ "$libraries" = static ] && echo OFF || echo ON)")
        if [[ $parent_flags == options:* ]]; then
            args+=(-DPARENT_COMPILE_OPTIONS="${parent_flags#options:}")
            flags=${parent_flags#options:}
            flags=${flags//;/ }
            how="the folder's compile options"
        else
            args+=(-DCMAKE_CXX_FLAGS="$parent_flags")
            flags=$parent_flags
            how=CMAKE_CXX_FLAGS
        fi
        quietly cmake -S tests/consumer_noexcept -B "$dir" -G Ninja "${args[@]}"
        quietly cmake --build "$dir" -j "$(build_jobs)"
        check_noexcept_build "$dir" " $flags" talvor
        if [ "$libraries" = shared ]; then
            # The libraries export the API and RunError's type whatever the parent's flags.
            for name in numtext error; do
                exports "$dir/talvor/$name/libtalvor_$name.so.1" | diff "$work/$name.exports" - ||
                    fail "$dir: libtalvor_$name.so.1 exports other symbols than these (< allowed, > exported)"
            done
        fi
        echo "   $libraries, '$flags' in $how: TALVOR's objects with exceptions on, the parent's with its flags alone, the try_ forms' results"
    done
done
# A throwing call from a program without exceptions ends it by std::terminate: SIGABRT, after
# the line it printed first (no core file). The subshell that waits for it reports its end to
# a file of its own, not to the stage's output.
dir=$work/noexcept-static--fno-exceptions
status=$( (ulimit -c 0 && "$dir/try_convert" --throwing 1E999 >"$work/throwing.out" 2>"$work/throwing.err" ||
    echo "$?") 2>"$work/throwing.shell")
status=${status:-0}
[ "$status" -eq 134 ] ||
    fail "$dir/try_convert --throwing 1E999: expected the end by SIGABRT (status 134), got status $status; standard error: $(head -c 400 "$work/throwing.err")"
[ "$(cat "$work/throwing.out")" = 'parse_number("1E999") with exceptions off' ] ||
    fail "$dir/try_convert --throwing 1E999: expected its one line before the call and nothing after, it printed: $(cat "$work/throwing.out")"
echo "   the throwing parse_number ends the program without exceptions: SIGABRT (status 134)"
for install in "static:$work/root/usr" "shared:$shared"; do
    for flags in "-fno-exceptions" "-fno-exceptions -fno-rtti"; do
        dir=$work/noexcept-installed-${install%%:*}-$(tr -c 'a-z\n' - <<<"$flags")
        quietly cmake -S tests/consumer_noexcept -B "$dir" -G Ninja -DTALVOR_FROM=package \
            -DCMAKE_PREFIX_PATH="${install#*:}" -DCMAKE_CXX_FLAGS="$flags"
        quietly cmake --build "$dir"
        check_noexcept_build "$dir" " $flags"
    done
    if [ "${install%%:*}" = shared ]; then
        ldd "$dir/try_convert" >"$work/ldd"
        grep -qE "^\s*libtalvor_numtext\.so\.1 => $shared/lib/libtalvor_numtext\.so\.1 " "$work/ldd" ||
            fail "$dir/try_convert does not load libtalvor_numtext.so.1 from $shared: $(cat "$work/ldd")"
    fi
    echo "   the ${install%%:*} install: a consumer with -fno-exceptions (and -fno-rtti) by its CMake package"
done

echo "-- pkg-config"
# Prefix /usr: the file names the system folders, which pkg-config leaves out.
pc=$(find "$work/root/usr/lib" -name talvor.pc)
[ -n "$pc" ] || fail "no talvor.pc in the /usr install"
grep -qx 'prefix=/usr' "$pc" || fail "$pc: expected 'prefix=/usr', found: $(grep '^prefix=' "$pc" || echo 'no prefix line')"
# pkgconf ends what it prints with a blank: the words are compared, without it.
flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs talvor | sed 's/ *$//')
[ "$flags" = "-ltalvor_numtext -ltalvor_error" ] ||
    fail "pkg-config for the /usr install: expected '-ltalvor_numtext -ltalvor_error', got '$flags'"
# shellcheck disable=SC2086  # $flags: pkg-config's words, each an argument
g++ tests/consumer/convert.cpp -o "$work/convert-usr" -I"$work/root/usr/include" \
    -L"$(dirname "$(dirname "$pc")")" $flags || fail "g++ could not build the consumer with '$flags'"
check_consumer "the consumer of the /usr install" "$work/convert-usr"
# Any other prefix: the file finds the folders from where it lies, so the tree can be moved.
# shellcheck disable=SC2016  # ${pcfiledir}: the line of talvor.pc as it stands, for pkg-config to expand
grep -qx 'prefix=${pcfiledir}/../..' "$shared/lib/pkgconfig/talvor.pc" ||
    fail "the shared install's talvor.pc: expected 'prefix=\${pcfiledir}/../..', found: $(grep '^prefix=' "$shared/lib/pkgconfig/talvor.pc" || echo 'no prefix line')"
moved=$work/moved/elsewhere
mkdir -p "$(dirname "$moved")"
mv "$shared" "$moved"
flags=$(PKG_CONFIG_PATH=$moved/lib/pkgconfig pkg-config --cflags --libs talvor | sed 's/ *$//')
pcdir=$moved/lib/pkgconfig/../..
[ "$flags" = "-I$pcdir/include -L$pcdir/lib -ltalvor_numtext -ltalvor_error" ] ||
    fail "pkg-config for the moved install: expected '-I$pcdir/include -L$pcdir/lib -ltalvor_numtext -ltalvor_error', got '$flags'"
# shellcheck disable=SC2086  # $flags: pkg-config's words, each an argument
g++ tests/consumer/convert.cpp -o "$work/convert-moved" $flags -Wl,-rpath,"$moved/lib" ||
    fail "g++ could not build the consumer with '$flags'"
check_consumer "the consumer of the moved install" "$work/convert-moved"
ldd "$work/convert-moved" >"$work/moved.ldd"
grep -qF "$moved/lib/libtalvor_numtext.so.1" "$work/moved.ldd" ||
    fail "expected the moved consumer to load $moved/lib/libtalvor_numtext.so.1, ldd says: $(cat "$work/moved.ldd")"
echo "   /usr: '-ltalvor_numtext -ltalvor_error'; a moved install found from where the file lies"
