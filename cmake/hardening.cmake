# Hardening of the project's own code: the flags that distributions build programs with, each
# taken only where the toolchain can link a program with it (a flag that compiles but does not
# link, such as a stack protector without its run time, is left out and said so).
#
# The flags are the project's build settings, not requirements on a consumer: they sit on the
# interface library talvor_hardening, which the project's targets link privately and which is
# no part of the exported package or the pkg-config file.
#
#   -fstack-protector-strong      canaries in functions with arrays or address-taken locals
#   -fstack-clash-protection      stack growth probed page by page
#   -fcf-protection               indirect-branch tracking and shadow-stack markers (x86 only).
#                                 The program still carries no CET property note: the static C
#                                 library of Debian 12 has none, and the linker keeps the note
#                                 only when every object has it.
#   -D_FORTIFY_SOURCE=2           checked string and memory functions, in optimised builds only
#                                 (it needs the optimiser, and warns without it)
#   -Wformat -Werror=format-security
#   -Wl,-z,relro,-z,now           the relocated data, the GOT among it, read-only after start-up
#   -ffunction-sections -fdata-sections -Wl,--gc-sections
#                                 unused functions and data left out of the program
include(CheckCXXSourceCompiles)

add_library(talvor_hardening INTERFACE)

set(TALVOR_HARDENING ON CACHE BOOL "Build with the hardening flags the toolchain supports")

# talvor_check_flag(VARIABLE COMPILE_FLAGS LINK_FLAGS): whether a small program that needs a
# stack protector and a string function compiles and links with the flags.
function(talvor_check_flag variable compile_flags link_flags)
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_FLAGS "${compile_flags}")
    set(CMAKE_REQUIRED_LINK_OPTIONS ${link_flags})
    check_cxx_source_compiles([[
#include <cstdio>
#include <cstring>
int main(int argc, char** argv) {
    char buffer[64];
    std::strncpy(buffer, argc > 1 ? argv[1] : "x", sizeof buffer - 1);
    buffer[sizeof buffer - 1] = 0;
    return std::puts(buffer) < 0;
}
]] ${variable} FAIL_REGEX "unrecognized|unknown|not supported|ignored")
    set(${variable} ${${variable}} PARENT_SCOPE)
endfunction()

if(TALVOR_HARDENING)
    set(talvor_hardening_applied)
    set(talvor_hardening_missing)
    set(talvor_hardening_candidates -fstack-protector-strong -fstack-clash-protection
        -fcf-protection)
    if(WIN32)
        # mingw-w64's g++ 12 stops with an internal compiler error (seh_emit_stackalloc) on the
        # run time's frames with stack-clash probes; a small probe compiles, so the check alone
        # would not find it.
        list(REMOVE_ITEM talvor_hardening_candidates -fstack-clash-protection)
        list(APPEND talvor_hardening_missing -fstack-clash-protection)
    endif()
    # mingw-w64 keeps the stack protector's and FORTIFY's run time in libssp, which the link
    # must name: the compiler driver adds it only when the flag is on the link line too.
    set(talvor_ssp_link)
    if(MINGW)
        set(talvor_ssp_link -lssp)
    endif()
    set(talvor_needs_ssp OFF)
    foreach(flag IN LISTS talvor_hardening_candidates)
        string(MAKE_C_IDENTIFIER "TALVOR_HAS${flag}" variable)
        set(link_flags)
        if(flag STREQUAL "-fstack-protector-strong")
            set(link_flags ${talvor_ssp_link})
        endif()
        talvor_check_flag(${variable} "${flag}" "${link_flags}")
        if(${variable})
            target_compile_options(talvor_hardening INTERFACE ${flag})
            list(APPEND talvor_hardening_applied ${flag})
            if(link_flags)
                set(talvor_needs_ssp ON)
            endif()
        else()
            list(APPEND talvor_hardening_missing ${flag})
        endif()
    endforeach()

    talvor_check_flag(TALVOR_HAS_FORTIFY_SOURCE "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2"
                      "${talvor_ssp_link}")
    if(TALVOR_HAS_FORTIFY_SOURCE)
        set(talvor_needs_ssp ${MINGW})
        # Only where the optimiser runs; a definition that the build's flags already bring is
        # replaced, not repeated.
        target_compile_options(talvor_hardening INTERFACE
            $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
        list(APPEND talvor_hardening_applied -D_FORTIFY_SOURCE=2)
    else()
        list(APPEND talvor_hardening_missing -D_FORTIFY_SOURCE=2)
    endif()

    if(talvor_needs_ssp AND talvor_ssp_link)
        # After the objects and libraries, where the static library resolves their references.
        target_link_libraries(talvor_hardening INTERFACE ssp)
    endif()

    target_compile_options(talvor_hardening INTERFACE -Wformat -Werror=format-security)

    talvor_check_flag(TALVOR_HAS_RELRO_NOW "" "-Wl,-z,relro,-z,now")
    if(TALVOR_HAS_RELRO_NOW)
        target_link_options(talvor_hardening INTERFACE -Wl,-z,relro,-z,now)
        list(APPEND talvor_hardening_applied -z,relro,-z,now)
    else()
        list(APPEND talvor_hardening_missing -z,relro,-z,now)
    endif()

    talvor_check_flag(TALVOR_HAS_GC_SECTIONS "-ffunction-sections -fdata-sections"
                      "-Wl,--gc-sections")
    if(TALVOR_HAS_GC_SECTIONS)
        target_compile_options(talvor_hardening INTERFACE -ffunction-sections -fdata-sections)
        target_link_options(talvor_hardening INTERFACE -Wl,--gc-sections)
    endif()

    string(JOIN " " applied ${talvor_hardening_applied})
    message(STATUS "hardening: ${applied}")
    if(talvor_hardening_missing)
        string(JOIN " " missing ${talvor_hardening_missing})
        message(STATUS "hardening: this toolchain does not link with ${missing}: left out")
    endif()
endif()
