#!/usr/bin/env bash
# Installation, the way the README tells a new user to do it: a plain build (Release by
# default, its test target run as a distribution's build runs it), `cmake --install` to a prefix
# and with DESTDIR, each install's files exactly where they belong, the manual page through man,
# and every example of the manual page and of the README checked against a real run of the
# installed program. All of it happens in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ groff-base man-db binutils

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"

# check_examples NAME < PAIRS: each pair of lines on standard input, "$ talvor ARGS" and the line
# that follows the banner, is checked against a real run of the installed program.
check_examples() {
    local name=$1 count=0 command expected
    local -a args
    while IFS= read -r command <&3 && IFS= read -r expected <&3; do
        [[ $command == '$ talvor '* ]] || fail "$name: expected a line '\$ talvor ARGS', found: $command"
        eval "args=(${command#\$ talvor })"
        check_run "$prefix/bin/talvor" "$expected" "${args[@]}"
        count=$((count + 1))
    done 3<&0
    [ "$count" -ge 4 ] || fail "$name: expected 4 examples at least, found $count"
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
    fail "a build that names no type: expected CMAKE_BUILD_TYPE Release, found: $(grep '^CMAKE_BUILD_TYPE:' "$build/CMakeCache.txt" || echo none)"
quietly cmake --build "$build" -j "$(build_jobs)"
# A distribution's build runs the test target whether or not tests were built.
quietly cmake --build "$build" --target test

echo "-- cmake --install to a prefix"
prefix=$work/prefix
quietly cmake --install "$build" --prefix "$prefix"
check_install_tree "$build/package" "$prefix"
check_run "$prefix/bin/talvor" "255 (decimal) = FFh (hexadecimal)" 255

echo "-- cmake --install with DESTDIR"
DESTDIR=$work/destdir quietly cmake --install "$build" --prefix /opt/talvor
check_install_tree "$build/package" "$work/destdir/opt/talvor"
destdir_top=$(ls "$work/destdir")
[ "$destdir_top" = opt ] || fail "expected DESTDIR to hold opt/ alone, it holds: ${destdir_top//$'\n'/ }"

echo "-- the manual page through man"
cmake -DMAN_PAGE="$build/package/talvor.1" -P tests/docs/check_man_page.cmake
version=$(project_version)
date=$(sed -n 's/^set(TALVOR_RELEASE_DATE \([0-9-]*\))$/\1/p' CMakeLists.txt)
title=".TH TALVOR 1 \"$date\" \"talvor $version\" \"User Commands\""
grep -qxF "$title" "$build/package/talvor.1" ||
    fail "the manual page: expected the line '$title', found: $(grep '^\.TH' "$build/package/talvor.1" || echo 'no .TH line')"
for how in "man -l $prefix/share/man/man1/talvor.1.gz" "MANPATH=$prefix/share/man man talvor" \
    "unset MANPATH; PATH=$prefix/bin:\$PATH man talvor"; do
    env LC_ALL=C.UTF-8 MANWIDTH=100 MANPAGER=cat PAGER=cat sh -c "$how" </dev/null \
        >"$work/man.txt" 2>"$work/man.err" || fail "$how: expected status 0, got $?: $(cat "$work/man.err")"
    [ ! -s "$work/man.err" ] || fail "$how: expected nothing on standard error, got: $(cat "$work/man.err")"
    grep -q '^ *talvor - convert one number between decimal and hexadecimal$' "$work/man.txt" ||
        fail "$how: expected the page's NAME line, got: $(head -c 400 "$work/man.txt")"
done
check_examples "the manual page" < <(man_examples "$work/man.txt")
check_examples README.md < <(readme_examples)
