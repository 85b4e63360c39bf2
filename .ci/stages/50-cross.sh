#!/usr/bin/env bash
# The same bytes on every compiler and architecture.
#
# Builds and runs the whole test suite on the builds where the compiler's floating point
# differs from the native one: 32-bit x86 (double arithmetic on the x87 unit, with excess
# precision), AArch64 under qemu-user (fused multiply-add in the base instruction set, which g++
# uses for a * b + c by default), s390x under qemu-user (big-endian, so the byte-order branches
# of the readers that take eight digits at a time run), 32-bit ARM with the hard-float ABI under
# qemu-user (no 128-bit integer, so only the portable wide product), g++ at -O3 for the build machine's instruction set (fused
# multiply-add again where the machine has it), and clang++ with -ffp-contract=fast (fusing
# across statements too, where clang++ by default fuses only within one expression). Then runs
# the binary of every build, the native g++ and clang++ ones and an unoptimised one among them,
# over one generated list of command tails and requires the outputs to be identical to the byte.
#
# The -O3 build is made without -Wrestrict: g++ 12 at -O3 reports overlapping copies inside
# std::string concatenation (a literal before a temporary string) that cannot happen, a false
# alarm fixed in g++ 13. The -O2 builds keep the warning.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

# g++-multilib conflicts with the cross compiler; these give g++ -m32 beside it.
need_packages cmake ninja-build g++ clang libgtest-dev googletest \
    lib32stdc++-12-dev lib32gcc-12-dev libc6-dev-i386 linux-libc-dev-i386-cross \
    g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-arm-linux-gnueabihf qemu-user

# Without excess precision the 32-bit build would test nothing that x86-64 does not.
x87_method=$(g++ -m32 -mfpmath=387 -std=c++20 -dM -E -x c++ /dev/null |
    sed -n 's/^#define __FLT_EVAL_METHOD__ //p')
[ "$x87_method" = 2 ] ||
    fail "g++ -m32 -mfpmath=387: expected FLT_EVAL_METHOD 2 (x87), got '$x87_method'"

summary=()

# build_and_test PRESET: configures, builds and runs the test suite of one preset. The aarch64
# and armhf builds are configured for the prefix /usr, with no library folder given, as a
# distribution's cross build is: their packages and install are checked below. The tests are
# compiled without debug information (TALVOR_TEST_DEBUG_INFO=OFF: the same code, a third less
# time to compile it), since no one debugs them here; the program and the libraries keep theirs.
build_and_test() {
    local preset=$1 start=$SECONDS log args=()
    log=build/$preset-ctest.log
    echo "== $preset: build and test"
    case $preset in aarch64 | armhf) args=(-DCMAKE_INSTALL_PREFIX=/usr) ;; esac
    cmake --preset "$preset" -DTALVOR_TEST_DEBUG_INFO=OFF "${args[@]}" >/dev/null
    cmake --build --preset "$preset"
    # Under an emulator the randomized number checks take a quarter of their cases: the same
    # checks, within the CI's time on two cores. The native builds run them whole.
    local stride=1
    case $preset in aarch64 | s390x | armhf) stride=4 ;; esac
    TALVOR_CASE_STRIDE=$stride ctest --preset "$preset" -j "$(build_jobs)" | tee "$log"
    local total skipped
    total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")
    skipped=$(grep -c '(Skipped)$' "$log" || true)
    summary+=("$preset: $total tests, $skipped of them skipped, $((SECONDS - start)) s")
}

for preset in i686 aarch64 s390x armhf optimised fp-contract; do
    build_and_test "$preset"
done

# multiarch_development_files FILES MULTIARCH WHAT: the list FILES (one a line, below /usr) is
# the development files of a static RelWithDebInfo build (development_files) with the libraries
# in the multiarch folder MULTIARCH (lib/<triplet>), and nothing else; WHAT names the list in a
# failure.
multiarch_development_files() {
    local files=$1 multiarch=$2 what=$3
    development_files "$multiarch" relwithdebinfo "$multiarch/libtalvor_error.a" \
        "$multiarch/libtalvor_numtext.a" >"$files.expected"
    diff "$files.expected" "$files" >"$files.diff" ||
        fail "$what: expected the development files under /usr/$multiarch (< expected, > found):
$(cat "$files.diff")"
}

# The Debian packages of a cross build are for its target, not for the build machine: the
# aarch64 build, as it stands, packed with cpack.
echo "== aarch64: cpack -G DEB"
deb_folder=$(mktemp -d)
on_exit "rm -rf ${deb_folder@Q}"
(cd build/aarch64 && cpack -G DEB -B "$deb_folder" >"$deb_folder/cpack.log" 2>&1) ||
    fail "cpack in build/aarch64: $(cat "$deb_folder/cpack.log")"
count=0
for deb in "$deb_folder"/*.deb; do
    [ -f "$deb" ] || fail "cpack in build/aarch64 wrote no package: $(cat "$deb_folder/cpack.log")"
    arch=$(deb_field "$deb" Architecture)
    [ "$arch" = arm64 ] || fail "$(basename "$deb"): Architecture: $arch, not arm64"
    [[ $(basename "$deb") == *_arm64.deb ]] || fail "$(basename "$deb") is not named for arm64"
    count=$((count + 1))
done
[ "$count" -eq 2 ] || fail "cpack in build/aarch64 wrote $count packages, not 2"
# The development package's libraries, CMake package and pkg-config file in the multiarch
# folder, as GNUInstallDirs puts them in a native build: its files are the development files of
# that layout, and the package's own copyright and changelog.
dev_deb=$(printf '%s\n' "$deb_folder"/libtalvor-dev_*_arm64.deb)
[ -f "$dev_deb" ] || fail "cpack in build/aarch64: expected libtalvor-dev_*_arm64.deb, found: $(ls "$deb_folder")"
dpkg-deb -c "$dev_deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||; \|^share/doc/libtalvor-dev/|d' |
    LC_ALL=C sort >"$deb_folder/dev.files"
multiarch=lib/aarch64-linux-gnu
multiarch_development_files "$deb_folder/dev.files" "$multiarch" "$(basename "$dev_deb")"
rm -rf "$deb_folder"
summary+=("aarch64: both Debian packages Architecture: arm64, the libraries in /usr/$multiarch")

# And the install of another cross build, as it stands: the armhf development files in its
# multiarch folder.
scratch=$(mktemp -d)
on_exit "rm -rf ${scratch@Q}"
DESTDIR=$scratch/root cmake --install build/armhf --component development >"$scratch/log" 2>&1 ||
    fail "cmake --install build/armhf: $(cat "$scratch/log")"
multiarch=lib/arm-linux-gnueabihf
find "$scratch/root/usr" -type f -printf '%P\n' | LC_ALL=C sort >"$scratch/files"
multiarch_development_files "$scratch/files" "$multiarch" "armhf's development install"
rm -rf "$scratch"
summary+=("armhf: the development install in /usr/$multiarch")

# The builds of the output check: the native ones from the earlier stages (configured and built
# here too when this stage runs on its own) and an unoptimised one, of which only the binary is
# needed.
start=$SECONDS
for preset in gcc clang; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done
cmake --preset debug >/dev/null
cmake --build --preset debug --target talvor

echo "== output check"
builds=(clang debug i686 aarch64 s390x armhf optimised fp-contract)
output_check build/output-check build/gcc "${builds[@]/#/build/}"
summary+=("output check: $output_check_tails tails through $((${#builds[@]} + 1)) builds, identical, $((SECONDS - start)) s")

printf '%s\n' "${summary[@]}"
