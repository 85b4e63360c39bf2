#!/usr/bin/env bash
# The number library as a Meson project takes it in: tests/meson_consumer, a Meson project with
# a copy of the source tree as its CMake subproject subprojects/talvor, builds the consumer
# program of tests/consumer/convert.cpp and runs it, two ways: with no option (the tree at the
# top of its own CMake configure, so the program and the install rules are there, and only the
# consumer and the two libraries are built), and with TALVOR_BUILD_PROGRAM=OFF and
# TALVOR_INSTALL=OFF as docs/packaging.md shows (the libraries alone, nothing to install). Each
# way, the consumer's own compile line holds none of TALVOR's flags and no folder of its tree
# but include/ and the folders that Meson itself adds for every CMake subproject. All of it
# happens in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages meson ninja-build cmake g++

start=$SECONDS
work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"

# The layout that tests/meson_consumer/meson.build expects: the consumer's folder beside
# tests/consumer, the tree copied (without version control or build folders) as its
# subproject.
consumer=$work/tests/meson_consumer
mkdir -p "$consumer/subprojects/talvor"
cp tests/meson_consumer/meson.build tests/meson_consumer/meson_options.txt "$consumer/"
ln -s "$talvor_source_dir/tests/consumer" "$work/tests/consumer"
tar -C "$talvor_source_dir" --exclude=./build --exclude=./out --exclude=./.git -cf - . |
    tar -C "$consumer/subprojects/talvor" -xf -

# compile_words BUILD SOURCE: the words of the command that compiles SOURCE, one a line.
compile_words() {
    ninja -C "$1" -t commands convert >"$work/commands"
    local line
    line=$(grep -F -- "-c $2" "$work/commands" || true)
    [ -n "$line" ] || fail "$1: expected a command that compiles $2, found none among: $(cat "$work/commands")"
    tr ' ' '\n' <<<"$line" | sed '/^$/d'
}

for way in plain library_only; do
    build=$work/build-$way
    option=false
    [ "$way" = plain ] || option=true
    quietly meson setup -Dlibrary_only=$option "$build" "$consumer"
    # The targets of TALVOR's configure that Meson took over: with the program, the run time,
    # the converter and the program among them; without it the two libraries alone.
    targets=$(sed -n 's/^talvor| CMake project talvor has \([0-9]*\) build targets\.$/\1/p' "$work/log")
    if [ "$way" = plain ]; then
        grep -qx 'talvor = executable(' "$build/subprojects/talvor/meson.build" ||
            fail "$way: expected the program among the subproject's $targets targets (it is top level in its CMake configure), found none"
    else
        [ "$targets" = 2 ] || fail "$way: expected the subproject's 2 libraries as its only targets, found '$targets'"
        installed=$(meson introspect "$build" --installed)
        [ "$installed" = '{}' ] || fail "$way: expected nothing to install (TALVOR_INSTALL=OFF), found: $installed"
    fi
    quietly ninja -C "$build" -j "$(build_jobs)" convert
    check_consumer "meson, $way" "$build/convert"

    # The consumer's compile line: Meson's own words (a debug build's -O0 -g, its dependency
    # files and large-file definition), its own folders and TALVOR's include/, which must be
    # there; and the folders that Meson adds to the dependency of every CMake subproject: the
    # subproject's folder ('.') and the CMake build folder in it, in the source and the build
    # tree.
    compile_words "$build" ../tests/consumer/convert.cpp >"$work/words"
    grep -qx -- '-I../tests/meson_consumer/subprojects/talvor/include' "$work/words" ||
        fail "$way: expected TALVOR's include/ on the consumer's compile line, found: $(tr '\n' ' ' <"$work/words")"
    foreign=$(grep -vxE -- '-I(convert\.p|\.|\.\./tests/meson_consumer|(\.\./tests/meson_consumer/)?subprojects/talvor(/__CMake_build)?|\.\./tests/meson_consumer/subprojects/talvor/include)|-fdiagnostics-color=always|-D_FILE_OFFSET_BITS=64|-Winvalid-pch|-O0|-g|-MD|-MQ|-MF|-o|-c|[^-].*' \
        "$work/words" || true)
    [ -z "$foreign" ] || fail "$way: the consumer's compile line has words it did not ask for:
$foreign"
    # The same reading finds TALVOR's flags on its own library's compile line, so it reads the
    # commands right.
    ninja -C "$build" -t commands subprojects/talvor/libtalvor_numtext.a >"$work/library-commands"
    grep -qF -- ' -fstack-protector-strong ' "$work/library-commands" ||
        fail "$way: expected the hardening flags on libtalvor_numtext.a's compile lines, found none: the check reads them wrong"
    echo "   $way: the consumer built and run, none of TALVOR's flags or private folders on its compile line"
done
echo "stage: $((SECONDS - start)) s"
