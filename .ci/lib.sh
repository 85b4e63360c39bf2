# shellcheck shell=bash disable=SC2154
# Shared helpers of the CI stages. Source it; do not run it.
#
# The helpers that keep files (quietly, expected_run, check_run) keep them in $work, the
# stage's scratch folder, which the stage makes before it calls them (hence SC2154 off above).

# The source tree, whatever the current folder is when a helper runs.
talvor_source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# need_packages PACKAGE...: installs those of the Debian packages that are missing.
need_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "== installing: ${missing[*]}"
        if [ -z "${TALVOR_APT_UPDATED:-}" ]; then
            apt-get update -qq
            export TALVOR_APT_UPDATED=1
        fi
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >/dev/null
    fi
}

# build_jobs: how many parallel build jobs the machine takes.
build_jobs() { nproc 2>/dev/null || echo 2; }

# fail MESSAGE...: ends the stage (or the subshell it is called in) with the message.
fail() {
    echo "FAIL: $*" >&2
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
