# 64-bit Windows with Debian's mingw-w64 cross compilers (g++-mingw-w64-x86-64-posix): the
# -posix variants, whose libstdc++ has std::thread. The binaries, the tests among them, run
# under wine; see docs/testing.md for the prefix and the wine server that a run expects.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# GoogleTest's project enables C as well.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program of the project, the tests too, is one .exe that needs no DLL beyond the system's:
# libgcc, libstdc++, winpthread and libssp are linked in. So is each DLL of a shared build
# (BUILD_SHARED_LIBS), which then needs the system's DLLs and the project's own alone; a
# RunError still crosses from one module to another, since its type is matched by name. The
# project links them so (cmake/static_link.cmake) by TALVOR_STATIC_RUNTIME, which this file
# turns on as a default that -DTALVOR_STATIC_RUNTIME=OFF overrides. Another project built with
# this file, such as a consumer of the installed libraries, links the run time as it chooses.
set(TALVOR_STATIC_RUNTIME ON CACHE BOOL "mingw-w64: link the GCC run time (libstdc++, libgcc, \
libssp, winpthread) into each DLL and program")

# wine, unless an emulator is given (the CI gives .ci/wine-emulator.sh, which runs wine and makes
# a run again when wine failed to start the program). An absolute path: the end-to-end tests
# start the emulator with execv, which does not search PATH.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(TALVOR_WINE wine REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVOR_WINE})
endif()
