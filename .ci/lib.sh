# shellcheck shell=bash disable=SC2154
# Shared helpers of the CI stages. Source it; do not run it.
#
# The helpers that keep files (quietly, expected_run, check_run, lintian_clean, check_consumer and
# check_noexcept_consumer) keep them in $work, the stage's scratch folder, which the stage makes
# before it calls them (hence SC2154 off above).
#
# Sourcing it also sets the stage's failure convention: a check that fails ends in `fail`, whose
# message says what was expected and what was seen; any other command that fails where the
# stage does not test its status is reported by the ERR trap below with its file, line and
# command; cleanups are added with on_exit and run in the reverse order when the stage ends.
set -eEuo pipefail

# The source tree, whatever the current folder is when a helper runs.
talvor_source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# A failure is reported once: fail leaves a mark that the ERR trap of every shell above it (a
# subshell's parent, a command substitution's caller) reads, so that only the first, most
# precise message is shown. The mark is the stage's own: each stage run makes a fresh one.
if [ -z "${TALVOR_CI_FAILURE_MARK:-}" ] || [ "${TALVOR_CI_MARK_OWNER:-}" != "$$" ]; then
    TALVOR_CI_FAILURE_MARK=$(mktemp "${TMPDIR:-/tmp}/talvor-ci-failure.XXXXXX")
    rm -f "$TALVOR_CI_FAILURE_MARK"
    export TALVOR_CI_FAILURE_MARK TALVOR_CI_MARK_OWNER=$$
fi

# on_exit COMMAND: COMMAND (a string, run by eval) runs when the stage's shell exits, however it
# exits; cleanups run last added first, and each runs even when one before it failed.
talvor_exit_commands=()
on_exit() { talvor_exit_commands+=("$1"); }
talvor_run_exit_commands() {
    local status=$? i
    for ((i = ${#talvor_exit_commands[@]} - 1; i >= 0; i--)); do
        (eval "${talvor_exit_commands[i]}") || echo "cleanup failed: ${talvor_exit_commands[i]}" >&2
    done
    [ "${TALVOR_CI_MARK_OWNER:-}" != "$$" ] || rm -f "$TALVOR_CI_FAILURE_MARK"
    exit "$status"
}
trap talvor_run_exit_commands EXIT

# The ERR trap: a command whose failure ends the stage, with no fail of its own before it. Only
# the stage's own shell reports: a command that fails inside a command substitution or a
# subshell may be one whose status the stage does not need (errexit does not reach into a
# command substitution), and where the failure matters, the substitution or subshell then fails
# in the stage's shell, which names it.
talvor_report_error() {
    local status=$1 file=$2 line=$3 command=$4
    [ "$BASH_SUBSHELL" = 0 ] && [ ! -e "$TALVOR_CI_FAILURE_MARK" ] || return 0
    : >"$TALVOR_CI_FAILURE_MARK"
    echo "FAIL: ${file#"$talvor_source_dir"/}:$line: '$command' exited with status $status" >&2
}
trap 'talvor_report_error "$?" "${BASH_SOURCE[0]:-$0}" "$LINENO" "$BASH_COMMAND"' ERR

# need_packages PACKAGE...: installs those of the Debian packages that are missing.
need_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "== installing: ${missing[*]}"
        # Another apt on the machine (an unattended upgrade, another run's install) holds
        # dpkg's lock for a while: apt waits for it, up to ten minutes, instead of failing.
        if [ -z "${TALVOR_APT_UPDATED:-}" ]; then
            apt-get -o DPkg::Lock::Timeout=600 update -qq
            export TALVOR_APT_UPDATED=1
        fi
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
            --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# build_jobs: how many parallel build jobs the machine takes.
build_jobs() { nproc 2>/dev/null || echo 2; }

# fail MESSAGE...: ends the stage (or the subshell it is called in) with the message, which
# names the check, what was expected and what was seen. It names the stage's line that failed:
# for a check inside one of these helpers, the line that called the helper, and the helper's.
fail() {
    if [ ! -e "$TALVOR_CI_FAILURE_MARK" ]; then
        : >"$TALVOR_CI_FAILURE_MARK"
        local frame=1 where
        while [ "${BASH_SOURCE[frame]:-}" = "${BASH_SOURCE[0]}" ] && [ -n "${BASH_SOURCE[frame + 1]:-}" ]; do
            frame=$((frame + 1))
        done
        where="${BASH_SOURCE[frame]#"$talvor_source_dir"/}:${BASH_LINENO[frame - 1]}"
        [ "$frame" = 1 ] || where+=" (in ${FUNCNAME[frame - 1]}, .ci/lib.sh:${BASH_LINENO[0]})"
        echo "FAIL: $where: $*" >&2
    fi
    exit 1
}

# quietly COMMAND...: runs it with its output kept back in $work/log, and shown only when it
# fails.
quietly() {
    "$@" >"$work/log" 2>&1 || fail "$* (status $?):
$(cat "$work/log")"
}

# project_version: the version in the top CMakeLists.txt.
project_version() {
    local version
    version=$(sed -n 's/^project(talvor VERSION \([0-9.]*\) .*/\1/p' \
        "$talvor_source_dir/CMakeLists.txt")
    [ -n "$version" ] || fail "no version in CMakeLists.txt"
    echo "$version"
}

# expected_run [LINE | --warning | --help]...: the bytes of a run in stream mode: the banner,
# then each line, or the warning's or the help screen's lines, each ended by CR LF. The texts
# are the C++ tests' (tests/support/expected_output.hpp), printed by a small program built from
# them on first use.
expected_run() {
    local printer=$work/print_expected_run
    if [ ! -x "$printer" ]; then
        g++ -std=c++20 -Wall -Wextra -Wpedantic -Werror \
            -I"$talvor_source_dir" -I"$talvor_source_dir/include" \
            "$talvor_source_dir/tests/support/print_expected_run.cpp" -o "$printer" ||
            fail "could not build $printer"
    fi
    "$printer" "$@"
}

# check_run BINARY EXPECTED_LINE ARG...: the binary, run with ARGs, ends with status 0, writes
# nothing to standard error and writes the banner and EXPECTED_LINE, byte for byte.
check_run() {
    local binary=$1 line=$2
    shift 2
    local status=0
    "$binary" "$@" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 0 ] || fail "$binary $* exited with $status"
    [ ! -s "$work/err" ] || fail "$binary $* wrote to standard error: $(cat "$work/err")"
    expected_run "$line" >"$work/expected"
    cmp -s "$work/out" "$work/expected" ||
        fail "$binary $*: output differs (- expected, + got):
$(diff <(sed -n l "$work/expected") <(sed -n l "$work/out"))"
    return 0
}

# deb_field DEB FIELD: the value of a field of a Debian package's control file.
deb_field() { dpkg-deb -f "$1" "$2"; }

# field_is DEB FIELD VALUE: the package's control file gives FIELD that VALUE.
field_is() {
    local value
    value=$(deb_field "$1" "$2")
    [ "$value" = "$3" ] || fail "$(basename "$1"): expected $2: '$3', found '$value'"
}

# expect_packages FOLDER VERSION PACKAGE...: FOLDER holds the .deb of each PACKAGE at VERSION for
# the machine's architecture and no other .deb; sets the array debs to their paths, in the
# order of the PACKAGEs.
expect_packages() {
    local folder=$1 version=$2 arch package deb
    local -a made
    shift 2
    arch=$(dpkg --print-architecture)
    debs=()
    for package in "$@"; do
        deb=$folder/${package}_${version}_$arch.deb
        [ -f "$deb" ] || fail "expected $(basename "$deb") in $folder, it holds: $(ls "$folder")"
        debs+=("$deb")
    done
    made=("$folder"/*.deb)
    [ ${#made[@]} -eq ${#debs[@]} ] || fail "expected the packages $*, $folder holds: $(ls "$folder")"
}

# deb_files DEB: the files and links (not folders) that the package holds, one a line, sorted.
deb_files() { dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort; }

# lintian_clean ARG...: lintian with the ARGs (its options and what it reads), its tags shown
# (less its notes and its word on running as root): errors and warnings fail (--fail-on:
# status 2), and so does a run that could not read a package (status 1, maybe with no tag at
# all). The overrides stand in the packages, each with its reason; no --show-overrides, with
# which lintian would count the overridden warnings for --fail-on too.
lintian_clean() {
    local status=0
    lintian --fail-on error,warning --tag-display-limit 0 "$@" >"$work/lintian" 2>&1 || status=$?
    { grep -v -e '^N:' -e 'running with root privileges' "$work/lintian" || true; } | sed 's/^/   /'
    [ "$status" -eq 0 ] ||
        fail "lintian: expected status 0, got $status (errors or warnings above, or it could not check)"
    if grep -E '^[EW]: ' "$work/lintian" >"$work/lintian.faults"; then
        fail "lintian: expected no errors or warnings, found: $(cat "$work/lintian.faults")"
    fi
}

# The arguments that the stages give the consumer project (tests/consumer/convert.cpp), and
# expected_consumer_output: the lines that it must print for them.
# shellcheck disable=SC2034  # used by the stages
consumer_args=(255 '&HFFFF' 2.5 1E999 40000% 2147483648)
expected_consumer_output() {
    cat <<'EOF'
255 -> decimal " 255", hexadecimal "FF"
&HFFFF -> decimal "-1", hexadecimal "FFFFFFFF"
2.5 -> decimal " 2.5", hexadecimal "2"
1E999 -> error 6: Overflow
40000% -> error 13: Type mismatch
2147483648 -> error 6: Overflow
EOF
}

# check_consumer [--crlf] NAME COMMAND...: COMMAND (a consumer of the number library built from
# tests/consumer/convert.cpp, after an emulator or wine_run if it needs one) run with
# consumer_args ends with status 0, writes nothing to standard error, and prints
# expected_consumer_output byte for byte, each line ended by LF, or with --crlf (a Windows
# program, whose standard output is in text mode) by CR LF.
check_consumer() { check_consumer_run consumer_args expected_consumer_output "$@"; }

# The arguments that the stages give the consumer without exceptions
# (tests/consumer_noexcept/try_convert.cpp), and expected_noexcept_output: the lines that it must
# print for them.
# shellcheck disable=SC2034  # used by the stages
noexcept_consumer_args=(255 1E999 40000% 3000000000)
expected_noexcept_output() {
    cat <<'EOF'
255: number " 255" error 0; prefix " 255" length 3 error 0; long FF error 0
1E999: number " 0" error 6; prefix " 0" length 0 error 6; long 0 error 0
40000%: number " 0" error 13; prefix " 0" length 0 error 13; long 0 error 0
3000000000: number " 3000000000" error 0; prefix " 3000000000" length 10 error 0; long 0 error 6
infinity: long 0 error 6; NaN: long 0 error 6
EOF
}

# check_noexcept_consumer [--crlf] NAME COMMAND...: check_consumer's checks for a consumer built
# from tests/consumer_noexcept/try_convert.cpp, with noexcept_consumer_args and
# expected_noexcept_output.
check_noexcept_consumer() { check_consumer_run noexcept_consumer_args expected_noexcept_output "$@"; }

# check_consumer_run ARGS EXPECTED [--crlf] NAME COMMAND...: COMMAND run with the words of the
# array named ARGS ends with status 0, writes nothing to standard error and prints the lines of
# the function EXPECTED byte for byte, each ended by LF, or with --crlf by CR LF.
check_consumer_run() {
    local -n consumer_run_args=$1
    local expected=$2 line_end='' status=0
    shift 2
    if [ "$1" = --crlf ]; then
        line_end=$'\r'
        shift
    fi
    local name=$1
    shift
    "$@" "${consumer_run_args[@]}" >"$work/consumer.out" 2>"$work/consumer.err" </dev/null || status=$?
    [ "$status" -eq 0 ] || fail "$name: the consumer exited with status $status, not 0: $(head -c 400 "$work/consumer.err")"
    [ ! -s "$work/consumer.err" ] ||
        fail "$name: the consumer wrote to standard error, expected nothing: $(head -c 400 "$work/consumer.err")"
    "$expected" | sed "s/\$/$line_end/" >"$work/consumer.expected"
    cmp -s "$work/consumer.expected" "$work/consumer.out" ||
        fail "$name: the consumer's output differs (- expected, + got, as sed -n l shows them):
$(diff <(sed -n l "$work/consumer.expected") <(sed -n l "$work/consumer.out"))"
}

# development_files LIBDIR CONFIG FILE...: the files a development install holds, sorted, one a
# line: the public headers of include/talvor/ under include/talvor/, the CMake package in
# LIBDIR/cmake/talvor/ with the per-configuration file for CONFIG, LIBDIR/pkgconfig/talvor.pc
# and the FILEs given (the libraries, in the layout of the install at hand).
development_files() {
    local libdir=$1 config=$2 header
    shift 2
    {
        for header in "$talvor_source_dir"/include/talvor/*.hpp; do
            echo "include/talvor/${header##*/}"
        done
        printf "$libdir/cmake/talvor/%s\n" talvorConfig.cmake talvorConfigVersion.cmake \
            "talvorTargets-$config.cmake" talvorTargets.cmake
        echo "$libdir/pkgconfig/talvor.pc"
        printf '%s\n' "$@"
    } | LC_ALL=C sort
}

# The project's own Debian packages, by name: what a stage installs and removes.
talvor_packages=(talvor libtalvor-dev libtalvor-numtext1 libtalvor-error1)
# One run at a time installs them: two CI runs on one machine would remove each other's.
talvor_package_lock=/run/lock/talvor-ci-packages.lock
talvor_packages_held=
# The stage's exit removes the packages only while it holds them (installed, not yet removed):
# after that they may be another run's.
talvor_remove_held_packages() {
    [ -z "$talvor_packages_held" ] || dpkg -r "${talvor_packages[@]}" >/dev/null 2>&1 || true
}

# with_packages_installed FUNCTION DEB...: installs the packages, runs FUNCTION and removes
# them again, holding the machine's lock for the project's packages from the check that none of
# them is installed already (the stage would remove a user's copy) to the removal. The packages
# are removed when the stage fails inside FUNCTION too.
with_packages_installed() {
    local use=$1 package fd
    shift
    mkdir -p "${talvor_package_lock%/*}"
    exec {fd}>"$talvor_package_lock"
    flock "$fd"
    for package in "${talvor_packages[@]}"; do
        if dpkg -s "$package" >/dev/null 2>&1; then
            fail "$package is installed already, expected none of ${talvor_packages[*]}: this stage would remove it"
        fi
    done
    if [ -z "${talvor_packages_cleanup:-}" ]; then
        talvor_packages_cleanup=1
        on_exit talvor_remove_held_packages
    fi
    talvor_packages_held=1
    quietly dpkg -i "$@"
    "$use"
    quietly dpkg -r "${talvor_packages[@]}"
    talvor_packages_held=
    for package in "${talvor_packages[@]}"; do
        ! dpkg -s "$package" >/dev/null 2>&1 || fail "$package is still installed after its removal"
    done
    exec {fd}>&-
}

# The rule for a wine run made again (wine_fault, wine_restart_note, wine_restart_count).
# shellcheck source=.ci/wine-rule.sh
. "$talvor_source_dir/.ci/wine-rule.sh"

# wine_run OUT ERR COMMAND...: runs COMMAND (wine and a Windows program, or a script that runs
# one) with standard output to the file OUT and standard error to ERR, and returns its status.
# A run that failed by one of wine's own faults (.ci/wine-rule.sh), and only such a run, is made
# again, three runs at most; each restart is logged to $TALVOR_WINE_RESTARTS (the stage's
# summary counts them). Any other failing run, or one that fails three times, is the program's
# failure and returns its status.
wine_run() {
    local out=$1 err=$2
    shift 2
    wine_run_by_rule "$out" "$err" "$*" "$@"
}

# start_wine NAME: the wine of the Windows stages, for the stage NAME: the environment of every
# run (wine turns the Linux argument bytes into UTF-16 by the Linux locale; without
# WINEDEBUG=-all it writes its own messages to standard error), the prefix build/wine-prefix,
# made if absent, and one wine server kept for the whole stage (wineserver -p), which the stage
# ends when it ends. The restarts of wine_run, .ci/wine-emulator.sh and the stages' own runs on
# a console are logged to build/wine-restarts-NAME.log, emptied here (see wine_restarts).
start_wine() {
    export LC_ALL=C.UTF-8 WINEDEBUG=-all
    export WINEPREFIX=$talvor_source_dir/build/wine-prefix
    export TALVOR_WINE_RESTARTS=$talvor_source_dir/build/wine-restarts-$1.log
    mkdir -p "$talvor_source_dir/build"
    : >"$TALVOR_WINE_RESTARTS"
    if [ ! -e "$WINEPREFIX/system.reg" ]; then
        local prefix_start=$SECONDS
        wineboot --init >/dev/null 2>&1
        wineserver -w
        echo "== wine prefix made in $((SECONDS - prefix_start)) s"
    fi
    wineserver -p
    on_exit 'wineserver -k 2>/dev/null || true'
    # The first run in a server starts wine's own services, which stay as long as the server
    # does and would hold on to that run's standard output: started here, they hold nothing of a
    # test's.
    wineboot </dev/null >/dev/null 2>&1
}

# wine_restarts: the summary line of the stage's wine runs made again, the log's lines after it.
wine_restarts() {
    echo "wine runs made again: $(wine_restart_count)"
    sed 's/^/    /' "$TALVOR_WINE_RESTARTS"
}

# finish_windows_stage: the end of a Windows stage: its summary lines (the stage's array
# `summary`), the wine runs made again and the stage's time since its `start`.
finish_windows_stage() {
    printf '%s\n' "${summary[@]}" "$(wine_restarts)" "stage: $((SECONDS - start)) s"
}

# windows_build TARGET...: configures the windows preset with .ci/wine-emulator.sh as its
# emulator, so that the runs of its tests and of the command in talvor_command.txt follow
# wine_run's rule, and its tests without debug information (TALVOR_TEST_DEBUG_INFO=OFF, as the
# cross stage builds them), and builds the TARGETs (all: everything). After start_wine: the
# build lists each suite's cases by running it.
windows_build() {
    local emulator=$talvor_source_dir/.ci/wine-emulator.sh command
    cmake --preset windows -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" -DTALVOR_TEST_DEBUG_INFO=OFF >/dev/null
    cmake --build --preset windows --target "$@"
    command=$(cat "$talvor_source_dir/build/windows/talvor_command.txt")
    [ "${command%%$'\n'*}" = "$emulator" ] ||
        fail "build/windows/talvor_command.txt: expected the emulator $emulator first, found: $command"
}

# check_output EXPECTED_FILE COMMAND...: COMMAND ends with status 0, writes nothing to standard
# error and prints exactly the lines of EXPECTED_FILE (for the programs whose output is not the
# consumer project's: check_consumer above is for that one).
check_output() {
    local expected=$1 status=0
    shift
    "$@" >"$work/output.out" 2>"$work/output.err" </dev/null || status=$?
    [ "$status" -eq 0 ] ||
        fail "$*: exited with status $status, expected 0; standard error: $(head -c 400 "$work/output.err")"
    [ ! -s "$work/output.err" ] ||
        fail "$*: wrote to standard error, expected nothing: $(head -c 400 "$work/output.err")"
    diff "$expected" "$work/output.out" >"$work/output.diff" ||
        fail "$*: the output differs (< expected, > got):
$(cat "$work/output.diff")"
}

# check_install_tree PACKAGE_FOLDER ROOT [program|development] [debian]: the files of an install
# under ROOT (both components by default), each one where it belongs, and nothing else; with
# "debian", also the files that only the project's own Debian packages hold. PACKAGE_FOLDER is
# the package/ folder of the build that was installed, which holds the generated manual page,
# copyright file and changelog that the installed ones are compared with.
check_install_tree() {
    local package=$1 root=$2 part=${3:-both} debian=${4:-} source=$talvor_source_dir
    if [ "$part" != development ]; then
        [ -x "$root/bin/talvor" ] || fail "expected the program $root/bin/talvor, found none"
        zcmp -s "$root/share/man/man1/talvor.1.gz" "$package/talvor.1" ||
            fail "expected $root/share/man/man1/talvor.1.gz to be $package/talvor.1 compressed: missing or other bytes"
        cmp -s "$root/share/doc/talvor/README.md" "$source/README.md" ||
            fail "expected $root/share/doc/talvor/README.md to be README.md: missing or other bytes"
        cmp -s "$root/share/doc/talvor/LICENSE" "$source/LICENSE" ||
            fail "expected $root/share/doc/talvor/LICENSE to be LICENSE: missing or other bytes"
        if [ -n "$debian" ]; then
            cmp -s "$root/share/doc/talvor/copyright" "$package/copyright" ||
                fail "expected $root/share/doc/talvor/copyright to be $package/copyright: missing or other bytes"
            zcmp -s "$root/share/doc/talvor/changelog.gz" "$package/changelog" ||
                fail "expected $root/share/doc/talvor/changelog.gz to be $package/changelog compressed: missing or other bytes"
            [ -f "$root/share/lintian/overrides/talvor" ] ||
                fail "expected the lintian override $root/share/lintian/overrides/talvor, found none"
        fi
    fi
    if [ "$part" != program ]; then
        # Only the public headers, as they stand in include/talvor/.
        diff -r "$root/include/talvor" "$source/include/talvor" >"$work/tree.diff" 2>&1 ||
            fail "expected the headers in $root/include/talvor to be those of include/talvor/:
$(cat "$work/tree.diff")"
        local config libdir f
        config=$(find "$root" -name talvorConfig.cmake)
        [ -n "$config" ] || fail "expected a CMake package (talvorConfig.cmake) in $root, found none"
        libdir=$(dirname "$(dirname "$(dirname "$config")")")
        for f in libtalvor_numtext.a libtalvor_error.a cmake/talvor/talvorConfigVersion.cmake \
            cmake/talvor/talvorTargets.cmake pkgconfig/talvor.pc; do
            [ -f "$libdir/$f" ] || fail "expected $libdir/$f, found none"
        done
        [ ! -e "$libdir/libtalvor_runtime.a" ] ||
            fail "expected no run time library in $libdir, found libtalvor_runtime.a"
        # The number library needs nothing of the run time: the error type comes from the
        # error target, and raise_error is inline.
        nm -C --undefined-only "$libdir/libtalvor_numtext.a" >"$work/tree.nm"
        local needs
        needs=$(grep -o 'talvor::runtime::[a-z_:]*' "$work/tree.nm" | LC_ALL=C sort -u || true)
        [ -z "$needs" ] || fail "expected libtalvor_numtext.a to need nothing of the run time, it needs: $needs"
        if [ -n "$debian" ]; then
            cmp -s "$root/share/doc/libtalvor-dev/copyright" "$package/copyright" ||
                fail "expected $root/share/doc/libtalvor-dev/copyright to be $package/copyright: missing or other bytes"
        fi
    fi
    # Nothing else: every file lies in one of the project's own places, and the Debian files
    # only in a Debian package.
    local allowed='^(bin/talvor|share/man/man1/talvor\.1\.gz|share/doc/talvor/(README\.md|LICENSE)|include/talvor/|lib(64)?/([a-z0-9_]+-linux-[a-z0-9]+/)?(libtalvor_[a-z]+\.a|cmake/talvor/|pkgconfig/talvor\.pc))'
    if [ -n "$debian" ]; then
        allowed+='|^(share/doc/(talvor|libtalvor-dev)/(copyright|changelog\.gz)|share/lintian/overrides/talvor)$'
    fi
    find "$root" -type f -printf '%P\n' >"$work/tree.files"
    local stray
    stray=$(grep -Ev "$allowed" "$work/tree.files" || true)
    [ -z "$stray" ] || fail "expected only the project's files in $root, found also: $stray"
}

# source_archive BUILD OUT: makes the source archive as the README says (`cpack --config
# CPackSourceConfig.cmake` in the configured build folder BUILD) into the folder OUT, and
# prints its path.
source_archive() {
    local build=$1 out=$2 archive
    archive=$out/talvor-$(project_version).tar.gz
    (cd "$build" && quietly cpack --config CPackSourceConfig.cmake -B "$out")
    [ -f "$archive" ] || fail "expected $(basename "$archive") from cpack in $build, it made: $(ls "$out")"
    echo "$archive"
}

# output_check CHECK REFERENCE BUILD...: the output check, by tests/output_check/run_tails.sh:
# the program of the build folder REFERENCE (a native build) and of each further build folder
# BUILD, each started by the command in its talvor_command.txt, runs over the command tails that
# REFERENCE's tests/generate_tails writes, and each BUILD's output must be REFERENCE's, byte for
# byte. Every run of REFERENCE must end with status 0, or identical outputs could mean identical
# failures. CHECK, made afresh, keeps the tails, each build's output as NAME.out and each
# difference as NAME.diff (NAME: the build folder's own name). Sets output_check_tails to the
# number of tails.
output_check() {
    local check=$1 reference=$2 build name build_start finished
    local -a command differing=()
    shift 2
    rm -rf "$check"
    mkdir -p "$check"
    "$reference/tests/generate_tails" >"$check/tails"
    output_check_tails=$(tr -cd '\0' <"$check/tails" | wc -c)
    for build in "$reference" "$@"; do
        mapfile -t command <"$build/talvor_command.txt"
        build_start=$SECONDS
        "$talvor_source_dir/tests/output_check/run_tails.sh" "$check/tails" "$check/${build##*/}.out" \
            "$(build_jobs)" "${command[@]}"
        echo "   ${build##*/}: $((SECONDS - build_start)) s"
    done
    name=${reference##*/}
    finished=$(grep -c -a '^== exit 0$' "$check/$name.out" || true)
    [ "$finished" = "$output_check_tails" ] ||
        fail "expected all $output_check_tails runs of the $name build to end with status 0, $finished did"
    for build in "$@"; do
        if ! cmp "$check/$name.out" "$check/${build##*/}.out"; then
            # The first lines of the difference (diff's status is 1 here: the files differ).
            diff -a "$check/$name.out" "$check/${build##*/}.out" >"$check/${build##*/}.diff" || true
            echo "the ${build##*/} build's output differs from the $name build's (the first 40 lines):" >&2
            sed -n 1,40p "$check/${build##*/}.diff" >&2
            differing+=("${build##*/}")
        fi
    done
    [ ${#differing[@]} -eq 0 ] ||
        fail "expected every build's output to be the $name build's, byte for byte; these differ: ${differing[*]} (above)"
}
