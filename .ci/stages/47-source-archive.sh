#!/usr/bin/env bash
# The source archive, built as the README says (`cpack --config CPackSourceConfig.cmake` in a
# plain build folder): no version-control or build folder in it, and it unpacks, builds and runs;
# and the archive made from a checkout below a folder named build, with build folders of its
# own, holds exactly the tracked files, 0644 or 0755. All of it happens in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++

work=$(mktemp -d)
on_exit "rm -rf ${work@Q}"

version=$(project_version)

echo "-- the source archive, built as the README says"
build=$work/build
quietly cmake -S . -B "$build" -G Ninja
archive=$(source_archive "$build" "$work/source")
tar -tzf "$archive" >"$work/archive.list"
if grep -E '(^|/)(\.git|build)(/|$)' "$work/archive.list" >"$work/archive.forbidden"; then
    fail "expected no .git or build folder in $(basename "$archive"), it holds: $(cat "$work/archive.forbidden")"
fi
tar -xzf "$archive" -C "$work/source"
(
    cd "$work/source/talvor-$version"
    quietly cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
    quietly cmake --build build/release -j "$(build_jobs)"
    check_run build/release/talvor "255 (decimal) = FFh (hexadecimal)" 255
)
echo "   $(basename "$archive") unpacked, built and run"

echo "-- the source archive from a checkout under a folder named build, with build folders inside"
# A path with "+" and "." in it, below a folder named build; a copy made under umask 077 with a
# version-control folder, the build folder it is packed from, and another build folder made
# after that one was configured, holding a link to the root folder. The archive holds exactly
# the tracked files, 0644 or 0755.
checkout="$work/build/tal+vor.x"
(
    umask 077
    mkdir -p "$checkout/.git"
    git ls-files -z | xargs -0 cp --parents -t "$checkout"
    echo "ref: refs/heads/main" >"$checkout/.git/HEAD"
    quietly cmake -S "$checkout" -B "$checkout/build" -G Ninja
    quietly cmake -S "$checkout" -B "$checkout/_build" -G Ninja
    # A link to the root folder, as a wine prefix's drive Z: (the Windows stages make one in
    # build/): the archive's search for build folders must not follow it.
    ln -s / "$checkout/_build/drive-z"
    cd "$checkout/build"
    cpack --config CPackSourceConfig.cmake -B "$work/source2" >"$work/cpack.log" 2>&1 ||
        fail "cpack: expected status 0, got $?: $(cat "$work/cpack.log")"
)
! grep -qi 'warning' "$work/cpack.log" || fail "cpack: expected no warning, it printed: $(cat "$work/cpack.log")"
archive2=$work/source2/talvor-$version.tar.gz
tar -tzf "$archive2" >"$work/archive2.list"
diff <(grep -v '/$' "$work/archive2.list" | sed "s|^talvor-$version/||" | sort) \
    <(git ls-files | sort) >"$work/archive.diff" ||
    fail "expected the archive's files to be git ls-files (< archive, > git): $(cat "$work/archive.diff")"
tar -tzvf "$archive2" >"$work/archive2.long"
modes=$(awk '{print $1}' "$work/archive2.long" | grep -Evx -- '-rw-r--r--|-rwxr-xr-x|drwxr-xr-x' || true)
[ -z "$modes" ] || fail "expected modes 0644 and 0755 in the archive, found ${modes//$'\n'/ }"
echo "   the archive holds the $(git ls-files | wc -l) tracked files and nothing else, modes 0644/0755"
