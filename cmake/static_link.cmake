# Static linking of the program.
#
# A run of the program is one process start, and most of what a small dynamically linked C++
# program costs at start-up is the loader: mapping libstdc++, libm, libgcc_s and libc, resolving
# their symbols and running their constructors takes about 1.6 million instructions and 29
# system calls before main. Linked statically the program starts like a C program that prints.
#
# -static-pie is preferred over -static: both need no loader, but in a -static binary the first
# exception thrown makes the unwinder sort every frame record of the program first (millions of
# instructions), while a -static-pie binary keeps the frame-header table that lets it search
# them directly. A toolchain that cannot link one falls back to the other, then to an ordinary
# dynamic link. The sanitizers have no static run time, so with -fsanitize in the flags (or
# TALVOR_STATIC=OFF) the program is linked dynamically.

# talvor_link_statically(TARGET [SOURCES...]): links the executable TARGET statically where the
# toolchain allows it, adding SOURCES (which only a static program needs) to it then, and sets
# TALVOR_LINK_MODE in the caller's scope to static-pie, static or dynamic.
function(talvor_link_statically target)
    set(mode dynamic)
    if(TALVOR_STATIC AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
        include(CheckCXXSourceCompiles)
        set(probe [[
#include <stdexcept>
int main(int argc, char**) {
    try {
        if (argc > 0) throw std::runtime_error("probe");
    } catch (const std::exception&) {
        return 0;
    }
    return 1;
}
]])
        set(CMAKE_REQUIRED_QUIET ON)
        set(CMAKE_REQUIRED_FLAGS -fPIE)
        set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
        # A Windows program has no ELF loader to do without: there the choice is -static only.
        if(NOT WIN32)
            check_cxx_source_compiles("${probe}" TALVOR_CAN_LINK_STATIC_PIE)
        endif()
        if(TALVOR_CAN_LINK_STATIC_PIE)
            set(mode static-pie)
        else()
            message(STATUS "talvor: this toolchain links no static-pie program (its C library "
                           "has no static-pie start files): trying -static")
            unset(CMAKE_REQUIRED_FLAGS)
            set(CMAKE_REQUIRED_LINK_OPTIONS -static)
            check_cxx_source_compiles("${probe}" TALVOR_CAN_LINK_STATIC)
            if(TALVOR_CAN_LINK_STATIC)
                set(mode static)
            endif()
        endif()
        if(mode STREQUAL dynamic)
            message(WARNING "TALVOR_STATIC: this toolchain links no static program; "
                            "talvor is linked dynamically")
        endif()
    endif()
    if(NOT mode STREQUAL dynamic)
        target_sources(${target} PRIVATE ${ARGN})
    endif()
    if(mode STREQUAL static-pie)
        # Every object of the program must be position-independent; the libraries are built so
        # anyway (see the libraries' POSITION_INDEPENDENT_CODE).
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        target_link_options(${target} PRIVATE -static-pie)
        # Packed relative relocations (DT_RELR) make the table that the program's start-up
        # relocation walks about a tenth as long: some 7000 instructions less per run. The linker
        # must know the option (an unknown one is only warned about) and the C library's start-up
        # the format, so the probe has to link without that warning and then run; a cross build
        # without an emulator goes without.
        set(CMAKE_REQUIRED_QUIET ON)
        set(CMAKE_REQUIRED_FLAGS -fPIE)
        set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie -Wl,-z,pack-relative-relocs)
        check_cxx_source_compiles("${probe}" TALVOR_CAN_LINK_RELATIVE_RELOCATIONS
                                  FAIL_REGEX "ignored|unknown|unrecognized")
        if(TALVOR_CAN_LINK_RELATIVE_RELOCATIONS
           AND (NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR))
            include(CheckCXXSourceRuns)
            check_cxx_source_runs("${probe}" TALVOR_CAN_RUN_RELATIVE_RELOCATIONS)
            if(TALVOR_CAN_RUN_RELATIVE_RELOCATIONS)
                target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
            endif()
        endif()
    elseif(mode STREQUAL static)
        target_link_options(${target} PRIVATE -static)
    endif()
    set(TALVOR_LINK_MODE ${mode} PARENT_SCOPE)
endfunction()

# TALVOR_STATIC_RUNTIME: the GCC run time inside every program and DLL of the project's own on
# mingw-w64. -static-libgcc and -static-libstdc++ alone would leave the DLLs importing
# libssp-0.dll (the stack protector's run time, cmake/hardening.cmake) and libwinpthread-1.dll
# (which the posix threads model's libstdc++ calls); -static makes the link take those from
# their archives too. The project's own libraries are linked by the paths of their import
# libraries, which -static leaves as they are. The options are on this folder and below, so that
# a parent project's targets, and a consumer of the installed package, keep their own choice.
if(TALVOR_STATIC_RUNTIME)
    if(MINGW)
        add_link_options(-static -static-libgcc -static-libstdc++)
        message(STATUS "talvor: the GCC run time is linked into the program and the DLLs")
    else()
        message(STATUS "talvor: TALVOR_STATIC_RUNTIME is for mingw-w64 builds: ignored here")
    endif()
endif()
