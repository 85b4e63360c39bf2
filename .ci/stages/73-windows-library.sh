#!/usr/bin/env bash
# The Windows build as a port takes it: the zip, whose one top folder holds talvor.exe, which
# must give the bytes of the Linux program, the README and the licence; the install of the
# windows build and of its libraries alone as DLLs, their files, the DLLs' exports and imports;
# the DLLs built with a distribution's toolchain file, the GCC run time linked in or not as
# TALVOR_STATIC_RUNTIME says; and consumers built against each install, one of them without
# exceptions, run under wine. Every wine run follows wine_run's rule (.ci/lib.sh).
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need_packages cmake ninja-build g++ libgtest-dev googletest g++-mingw-w64-x86-64-posix wine wine64 pkg-config unzip

start=$SECONDS
summary=()
start_wine library

windows_build all
# The Linux reference.
cmake --preset gcc >/dev/null
cmake --build --preset gcc --target talvor
linux=build/gcc/talvor
work=$PWD/build/windows-library-check
rm -rf "$work"
mkdir -p "$work"
# dll_imports BINARY: the DLLs that BINARY loads, one a line.
dll_imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p' | LC_ALL=C sort -u; }
system_dlls='ADVAPI32.dll KERNEL32.dll msvcrt.dll'
# only_system_imports BINARY [DLL...]: BINARY loads the system's DLLs and the DLLs named alone.
only_system_imports() {
    local binary=$1 allowed import
    shift
    allowed="$system_dlls${*:+ $*}"
    dll_imports "$binary" >"$work/imports"
    while read -r import; do
        [[ " $allowed " == *" $import "* ]] ||
            fail "$binary: expected it to load only $allowed, it loads $import, neither a system DLL nor the project's"
    done <"$work/imports"
}
# library_dll_imports DLL NAME: the DLL of the project's library NAME (numtext or error) loads
# the system's DLLs alone, and the number library the error library's DLL too.
library_dll_imports() {
    if [ "$2" = error ]; then only_system_imports "$1"; else only_system_imports "$1" libtalvor_error.dll; fi
}
# loads_number_library PROGRAM: PROGRAM loads the number library's DLL.
loads_number_library() {
    dll_imports "$1" >"$work/imports"
    grep -qx libtalvor_numtext.dll "$work/imports" ||
        fail "$1: expected it to load libtalvor_numtext.dll, it loads: $(tr '\n' ' ' <"$work/imports")"
}

echo "== windows: the zip"
rm -f build/windows/talvor-*.zip
(cd build/windows && cpack -G ZIP >/dev/null)
# One top folder of the zip's own name, holding the program, the README and the licence and
# nothing else (the folder's own entry, should the zip have one, aside).
top=talvor-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)-windows-x86_64
zip=build/windows/$top.zip
unzip -Z1 "$zip" >"$work/zip-entries"
listing=$(grep -vxF "$top/" "$work/zip-entries" | LC_ALL=C sort | tr '\n' ' ')
[ "$listing" = "$top/LICENSE $top/README.md $top/talvor.exe " ] ||
    fail "the zip: expected $top/LICENSE $top/README.md $top/talvor.exe, it holds: $listing"
mkdir -p "$work/zip"
unzip -q "$zip" -d "$work/zip"
only_system_imports "$work/zip/$top/talvor.exe"
"$linux" 255 >"$work/expected-255"
status=0
wine_run "$work/zip-255" "$work/stderr" wine "$work/zip/$top/talvor.exe" 255 </dev/null || status=$?
if [ "$status" != 0 ] || [ -s "$work/stderr" ]; then
    fail "the zip's talvor.exe 255: expected status 0 and nothing on standard error, got status $status and: $(head -c 200 "$work/stderr")"
fi
cmp -s "$work/zip-255" "$work/expected-255" ||
    fail "the zip's talvor.exe 255: expected the bytes of the Linux program ($(od -An -c "$work/expected-255")), got: $(od -An -c "$work/zip-255")"
summary+=("zip: $(basename "$zip"), the program component only, in its folder $top, loading system DLLs alone")

echo "== windows: the library, installed and used"
# What an MSYS2 or vcpkg port does: `cmake --install` of the windows build lays out bin/talvor.exe,
# share/doc/talvor/, the static libraries, the headers, the CMake package and talvor.pc; a build
# of the libraries alone (TALVOR_BUILD_PROGRAM=OFF) as DLLs puts them in bin/ and their import
# libraries in lib/. Each DLL exports the names of .ci/exports/ (those of the Linux .so) and
# imports the system's DLLs and the project's own alone (libstdc++, libgcc, winpthread and libssp
# are linked in: the project's toolchain file turns TALVOR_STATIC_RUNTIME on). A consumer built
# with the mingw toolchain against each install, by its CMake package and by talvor.pc, runs
# under wine and catches in its executable the RunError that the number library throws (error 6
# for 1E999, raised inside the DLL in the shared install); one built with -fno-exceptions
# (tests/consumer_noexcept) gets the errors from the try_ forms instead.
library_start=$SECONDS
library=$PWD/build/windows-library
rm -rf "$library"
mkdir -p "$library"
toolchain=$PWD/cmake/toolchains/x86_64-w64-mingw32.cmake
cmake --install build/windows --prefix "$library/static" >/dev/null
cmake -S . -B "$library/shared-build" -G Ninja --toolchain "$toolchain" -DBUILD_SHARED_LIBS=ON \
    -DTALVOR_BUILD_PROGRAM=OFF -DTALVOR_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$library/shared-build" >/dev/null
cmake --install "$library/shared-build" --prefix "$library/shared" >/dev/null
# installed_files PREFIX: the files under PREFIX, sorted, one a line, the CMake package's
# per-configuration file named for any configuration (talvorTargets-CONFIG.cmake).
installed_files() {
    (cd "$1" && find . -type f) >"$library/found"
    sed 's|^\./||; s|talvorTargets-[a-z]*\.cmake$|talvorTargets-CONFIG.cmake|' "$library/found" |
        LC_ALL=C sort
}
installed_files "$library/static" >"$library/static.files"
development_files lib CONFIG bin/talvor.exe lib/libtalvor_error.a lib/libtalvor_numtext.a \
    share/doc/talvor/LICENSE share/doc/talvor/README.md >"$library/static.expected"
diff "$library/static.expected" "$library/static.files" >"$library/static.diff" ||
    fail "the windows build's install: expected the files of a development install with the program and its documents, it differs (< expected, > installed):
$(cat "$library/static.diff")"
installed_files "$library/shared" >"$library/shared.files"
development_files lib CONFIG bin/libtalvor_error.dll bin/libtalvor_numtext.dll \
    lib/libtalvor_error.dll.a lib/libtalvor_numtext.dll.a >"$library/shared.expected"
diff "$library/shared.expected" "$library/shared.files" >"$library/shared.diff" ||
    fail "the shared libraries' install: expected the files of a development install with the DLLs and their import libraries, it differs (< expected, > installed):
$(cat "$library/shared.diff")"
# A consumer of the DLLs imports their names: TALVOR_DLL from talvor.pc and the CMake package of
# the shared install, and from neither of the static one's.
grep -q '^Cflags: .* -DTALVOR_DLL$' "$library/shared/lib/pkgconfig/talvor.pc" ||
    fail "the shared install's talvor.pc: expected -DTALVOR_DLL at the end of its Cflags, found: $(grep '^Cflags' "$library/shared/lib/pkgconfig/talvor.pc" || true)"
if grep -n TALVOR_DLL "$library/static/lib/pkgconfig/talvor.pc" "$library/static/lib/cmake/talvor/"*.cmake \
    >"$library/static-dll-names"; then
    fail "the static install: expected no TALVOR_DLL in talvor.pc and its CMake package, found:
$(cat "$library/static-dll-names")"
fi

# dll_exports DLL: the demangled names of the DLL's export table, one a line.
dll_exports() {
    x86_64-w64-mingw32-objdump -p "$1" |
        sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^[[:space:]]*\[ *[0-9]+\] / {print $NF}' |
        c++filt | LC_ALL=C sort -u
}
for name in error numtext; do
    dll=$library/shared/bin/libtalvor_$name.dll
    # A PE export table names the type information, not the string of its name that it points
    # to, which the DLL keeps as its own data: the ELF list's "typeinfo name" line is left out.
    grep -vx 'typeinfo name for talvor::RunError' ".ci/exports/$name.exports" >"$library/$name.exports"
    dll_exports "$dll" >"$library/$name.exported"
    diff "$library/$name.exports" "$library/$name.exported" >"$library/$name.exports.diff" ||
        fail "$dll: expected the exports of .ci/exports/$name.exports, it exports other names (< allowed, > exported):
$(cat "$library/$name.exports.diff")"
    library_dll_imports "$dll" "$name"
done

# The toolchain's own DLLs: the GCC run time (libstdc++, libgcc, libssp) in the compiler's folder,
# winpthread in the mingw root's lib/, where the compiler finds them when it links.
runtime_path=
for runtime_dll in libstdc++-6.dll libwinpthread-1.dll; do
    found=$(x86_64-w64-mingw32-g++-posix -print-file-name="$runtime_dll")
    [ -f "$found" ] ||
        fail "the toolchain's $runtime_dll: expected x86_64-w64-mingw32-g++-posix -print-file-name to name the file, got: $found"
    runtime_path+=";$(winepath -w "$(cd "$(dirname "$found")" && pwd)")"
done
# consumer PREFIX PROGRAM ARG...: PROGRAM run under wine (wine_run) with the prefix's DLLs and the
# toolchain's on its path (a consumer links the GCC run time as its own toolchain says, and a
# build by talvor.pc against the import libraries takes winpthread's, which -static would not);
# its standard output and standard error are written out as check_consumer reads them (its
# standard output is in text mode: CR LF line ends).
consumer() {
    local prefix=$1 program=$2 status=0
    shift 2
    WINEPATH="$(winepath -w "$prefix/bin")$runtime_path" \
        wine_run "$library/consumer-run.out" "$library/consumer-run.err" wine "$program" "$@" ||
        status=$?
    cat "$library/consumer-run.out"
    cat "$library/consumer-run.err" >&2
    return "$status"
}
consumers=0
for flavour in static shared; do
    prefix=$library/$flavour
    # The toolchain file finds packages under the mingw root alone: the package's folder is
    # named as a port's build names it.
    cmake -S tests/consumer -B "$library/$flavour-consumer" -G Ninja --toolchain "$toolchain" \
        -Dtalvor_DIR="$prefix/lib/cmake/talvor" >/dev/null
    cmake --build "$library/$flavour-consumer" >/dev/null
    exe=$library/$flavour-consumer/convert.exe
    if [ "$flavour" = shared ]; then
        grep -q -- '-DTALVOR_DLL' "$library/$flavour-consumer/build.ninja" ||
            fail "the CMake package's shared talvor::numtext: expected -DTALVOR_DLL in its consumer's build.ninja, found none"
    fi
    check_consumer --crlf "the $flavour install's consumer by its CMake package" consumer "$prefix" "$exe"
    # By talvor.pc, as a build without CMake takes it.
    pc_exe=$library/$flavour-pkg-config.exe
    static=-static
    [ "$flavour" = static ] || static="-static-libgcc -static-libstdc++"
    # shellcheck disable=SC2046,SC2086  # pkg-config's words are the compiler's arguments
    x86_64-w64-mingw32-g++-posix -std=c++17 -O1 $static tests/consumer/convert.cpp -o "$pc_exe" \
        $(PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig pkg-config --cflags --libs talvor)
    check_consumer --crlf "the $flavour install's consumer by talvor.pc" consumer "$prefix" "$pc_exe"
    # A consumer without exceptions (tests/consumer_noexcept, by the CMake package), with and
    # without type information: the try_ forms' results, the errors raised and caught inside the
    # number library (its DLL in the shared install).
    noexcept_exes=()
    for flags in "-fno-exceptions" "-fno-exceptions -fno-rtti"; do
        noexcept_build=$library/$flavour-noexcept-$(tr -c 'a-z\n' - <<<"$flags")
        cmake -S tests/consumer_noexcept -B "$noexcept_build" -G Ninja --toolchain "$toolchain" \
            -DTALVOR_FROM=package -Dtalvor_DIR="$prefix/lib/cmake/talvor" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
        cmake --build "$noexcept_build" >/dev/null
        noexcept_exes+=("$noexcept_build/try_convert.exe")
        check_noexcept_consumer --crlf "the $flavour install's consumer with '$flags'" consumer "$prefix" \
            "$noexcept_build/try_convert.exe"
        consumers=$((consumers + 1))
    done
    if [ "$flavour" = shared ]; then
        for program in "$exe" "$pc_exe" "${noexcept_exes[@]}"; do
            loads_number_library "$program"
        done
    fi
    consumers=$((consumers + 2))
done
summary+=("library: the windows install and the DLLs' (TALVOR_BUILD_PROGRAM=OFF) laid out, exports and imports checked, $consumers consumers run under wine, $((SECONDS - library_start)) s")

echo "== windows: the DLLs by a distribution's toolchain file, the GCC run time by choice"
# A toolchain file that names the compilers alone, as a distribution's does: the DLLs link the
# GCC run time as that toolchain links it (Debian's mingw-w64: libstdc++-6.dll), unless
# -DTALVOR_STATIC_RUNTIME=ON links it in, libssp and winpthread too. One build folder: the
# option changes the links alone, so its second configure relinks the two DLLs and compiles
# nothing. Against each install a consumer built with the same toolchain file by the CMake
# package runs under wine with the toolchain's DLLs on its path, and loads the number library's
# DLL.
bare_start=$SECONDS
bare_toolchain=$library/bare-toolchain.cmake
printf '%s\n' 'set(CMAKE_SYSTEM_NAME Windows)' 'set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)' \
    'set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)' >"$bare_toolchain"
bare_build=$library/bare-build
for runtime in default ON; do
    if [ "$runtime" = default ]; then
        cmake -S . -B "$bare_build" -G Ninja --toolchain "$bare_toolchain" -DBUILD_SHARED_LIBS=ON \
            -DTALVOR_BUILD_PROGRAM=OFF -DTALVOR_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
    else
        cmake -B "$bare_build" -DTALVOR_STATIC_RUNTIME=ON >/dev/null
    fi
    cmake --build "$bare_build" -j "$(build_jobs)" >/dev/null
    prefix=$library/bare-$runtime
    cmake --install "$bare_build" --prefix "$prefix" >/dev/null
    for name in error numtext; do
        dll=$prefix/bin/libtalvor_$name.dll
        [ -f "$dll" ] || fail "the install with TALVOR_STATIC_RUNTIME $runtime: expected $dll, there is none"
        if [ "$runtime" = ON ]; then
            library_dll_imports "$dll" "$name"
        else
            dll_imports "$dll" >"$library/imports"
            grep -qx 'libstdc++-6.dll' "$library/imports" ||
                fail "$dll (TALVOR_STATIC_RUNTIME left off): expected it to load the toolchain's libstdc++-6.dll, it loads: $(tr '\n' ' ' <"$library/imports")"
        fi
    done
    cmake -S tests/consumer -B "$library/bare-$runtime-consumer" -G Ninja \
        --toolchain "$bare_toolchain" -Dtalvor_DIR="$prefix/lib/cmake/talvor" >/dev/null
    cmake --build "$library/bare-$runtime-consumer" >/dev/null
    exe=$library/bare-$runtime-consumer/convert.exe
    loads_number_library "$exe"
    check_consumer --crlf "the consumer of the DLLs with TALVOR_STATIC_RUNTIME $runtime" consumer "$prefix" "$exe"
done
summary+=("run time: the DLLs by a bare toolchain file load libstdc++-6.dll by default and the system's DLLs alone with TALVOR_STATIC_RUNTIME=ON, a consumer of each run under wine, $((SECONDS - bare_start)) s")

finish_windows_stage
