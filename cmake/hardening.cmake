# Hardening of the project's own code: the flags that distributions build programs with, each
# taken only where the toolchain can link a program with it (a flag that compiles but does not
# link, such as a stack protector without its run time, is left out and said so).
#
# The flags are the project's build settings, not requirements on a consumer: the compile flags
# go on talvor_compile_options, which talvor_project_flags sets on each of the project's targets
# privately (see the top CMakeLists.txt), the link flags on the program and the shared libraries
# by talvor_harden_link(TARGET); neither is part of the exported package or the pkg-config file.
#
#   -fstack-protector-strong      canaries in functions with arrays or address-taken locals
#   -fstack-clash-protection      stack growth probed page by page
#   -fcf-protection               indirect-branch tracking and shadow-stack markers (x86 only).
#                                 The program still carries no CET property note: the static C
#                                 library of Debian 12 has none, and the linker keeps the note
#                                 only when every object has it.
#   -D_FORTIFY_SOURCE=3 or 2      checked string and memory functions, in optimised builds only
#                                 (it needs the optimiser, and warns without it): the highest
#                                 level that the toolchain's C library really applies. A level
#                                 that the builder set (a distribution's CPPFLAGS, folded into
#                                 CXXFLAGS) is left as it is.
#   -Wformat -Werror=format-security
#   -Wl,-z,relro,-z,now           the relocated data, the GOT among it, read-only after start-up
#   -ffunction-sections -fdata-sections -Wl,--gc-sections
#                                 unused functions and data left out of the program
include(CheckCXXSourceCompiles)

# The link flags that talvor_harden_link puts on a target.
set(talvor_hardening_link_options)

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
    set(talvor_fortify_note)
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
            list(APPEND talvor_compile_options ${flag})
            list(APPEND talvor_hardening_applied ${flag})
            if(link_flags)
                set(talvor_needs_ssp ON)
            endif()
        else()
            list(APPEND talvor_hardening_missing ${flag})
        endif()
    endforeach()

    # A level that the builder's flags already name is theirs: in the compiler flags of every
    # build type, or in the compile options or definitions of a parent project's folder.
    set(talvor_builder_flags "${CMAKE_CXX_FLAGS}")
    foreach(config ${CMAKE_BUILD_TYPE} ${CMAKE_CONFIGURATION_TYPES})
        string(TOUPPER "${config}" config)
        string(APPEND talvor_builder_flags " ${CMAKE_CXX_FLAGS_${config}}")
    endforeach()
    get_directory_property(talvor_folder_options COMPILE_OPTIONS)
    get_directory_property(talvor_folder_definitions COMPILE_DEFINITIONS)
    string(APPEND talvor_builder_flags " ${talvor_folder_options} ${talvor_folder_definitions}")
    if(talvor_builder_flags MATCHES "_FORTIFY_SOURCE")
        list(APPEND talvor_hardening_applied "_FORTIFY_SOURCE as the build's flags set it")
    else()
        # The level that the C library applies for -D_FORTIFY_SOURCE=N: __USE_FORTIFY_LEVEL in
        # glibc, __MINGW_FORTIFY_LEVEL in mingw-w64 (which takes 3 as 2).
        set(talvor_fortify_level 0)
        foreach(level 3 2)
            set(CMAKE_REQUIRED_QUIET ON)
            set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level}")
            set(CMAKE_REQUIRED_LINK_OPTIONS ${talvor_ssp_link})
            check_cxx_source_compiles("
#include <cstring>
#if defined(__USE_FORTIFY_LEVEL)
#define TALVOR_FORTIFY_LEVEL __USE_FORTIFY_LEVEL
#elif defined(__MINGW_FORTIFY_LEVEL)
#define TALVOR_FORTIFY_LEVEL __MINGW_FORTIFY_LEVEL
#else
#define TALVOR_FORTIFY_LEVEL 0
#endif
#if TALVOR_FORTIFY_LEVEL != ${level}
#error the C library applies another level
#endif
int main(int argc, char** argv) {
    char buffer[8];
    std::strncpy(buffer, argc > 1 ? argv[1] : \"x\", sizeof buffer - 1);
    return buffer[0] == 0;
}" TALVOR_APPLIES_FORTIFY_SOURCE_${level} FAIL_REGEX "unrecognized|unknown|not supported|ignored")
            if(TALVOR_APPLIES_FORTIFY_SOURCE_${level})
                set(talvor_fortify_level ${level})
                break()
            endif()
        endforeach()
        if(talvor_fortify_level)
            set(talvor_needs_ssp ${MINGW})
            # Only where the optimiser runs: the build types that optimise (a build with no
            # type, as a parent project may leave it, compiles without -O).
            list(APPEND talvor_compile_options
                $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE
                -D_FORTIFY_SOURCE=${talvor_fortify_level}>)
            # The configure output names it for the builds whose compile lines carry it: this
            # build's type, or the optimising configurations of a multi-configuration generator.
            set(talvor_optimising_configs)
            if(talvor_multi_config)
                set(talvor_configs ${CMAKE_CONFIGURATION_TYPES})
            else()
                set(talvor_configs ${CMAKE_BUILD_TYPE})
            endif()
            foreach(config IN LISTS talvor_configs)
                string(TOUPPER "${config}" config_upper)
                if(config_upper MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$")
                    list(APPEND talvor_optimising_configs ${config})
                endif()
            endforeach()
            if(talvor_optimising_configs AND talvor_multi_config)
                string(JOIN ", " configs ${talvor_optimising_configs})
                list(APPEND talvor_hardening_applied
                     "-D_FORTIFY_SOURCE=${talvor_fortify_level} (in ${configs})")
            elseif(talvor_optimising_configs)
                list(APPEND talvor_hardening_applied -D_FORTIFY_SOURCE=${talvor_fortify_level})
            else()
                if(talvor_multi_config)
                    string(JOIN ", " configs ${talvor_configs})
                    set(configs "configurations ${configs}")
                else()
                    set(configs "type '${CMAKE_BUILD_TYPE}'")
                endif()
                set(talvor_fortify_note "-D_FORTIFY_SOURCE is for the optimised build types \
(Release, RelWithDebInfo, MinSizeRel) only: not in this build (${configs})")
            endif()
        else()
            list(APPEND talvor_hardening_missing -D_FORTIFY_SOURCE)
        endif()
    endif()

    # The stack protector's and FORTIFY's run time on mingw-w64: the one link item of the
    # compile flags, since every object compiled with them needs it, on an interface library
    # that talvor_project_flags links each target with privately (a link item, which every
    # build system that takes the tree in reads as one). It comes after the objects and
    # libraries, where the static library resolves their references; a consumer of a static
    # library of the project gets it as a link-only item, as it must.
    if(talvor_needs_ssp AND talvor_ssp_link)
        add_library(talvor_ssp INTERFACE)
        target_link_libraries(talvor_ssp INTERFACE ssp)
    endif()

    list(APPEND talvor_compile_options -Wformat -Werror=format-security)

    talvor_check_flag(TALVOR_HAS_RELRO_NOW "" "-Wl,-z,relro,-z,now")
    if(TALVOR_HAS_RELRO_NOW)
        list(APPEND talvor_hardening_link_options -Wl,-z,relro,-z,now)
        list(APPEND talvor_hardening_applied -z,relro,-z,now)
    else()
        list(APPEND talvor_hardening_missing -z,relro,-z,now)
    endif()

    talvor_check_flag(TALVOR_HAS_GC_SECTIONS "-ffunction-sections -fdata-sections"
                      "-Wl,--gc-sections")
    if(TALVOR_HAS_GC_SECTIONS)
        list(APPEND talvor_compile_options -ffunction-sections -fdata-sections)
        list(APPEND talvor_hardening_link_options -Wl,--gc-sections)
    endif()

    string(JOIN " " applied ${talvor_hardening_applied})
    message(STATUS "hardening: ${applied}")
    if(talvor_hardening_missing)
        string(JOIN " " missing ${talvor_hardening_missing})
        message(STATUS "hardening: this toolchain does not link with ${missing}: left out")
    endif()
    if(talvor_fortify_note)
        message(STATUS "hardening: ${talvor_fortify_note}")
    endif()
endif()

# talvor_harden_link(TARGET): the hardening link flags on a program or shared library of the
# project's own.
function(talvor_harden_link target)
    target_link_options(${target} PRIVATE ${talvor_hardening_link_options})
endfunction()
