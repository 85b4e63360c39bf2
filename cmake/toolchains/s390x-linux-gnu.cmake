# s390x, big-endian, with Debian's cross compiler (g++-s390x-linux-gnu): the build where the
# byte-order branches of the eight-digits-at-a-time readers run. The binaries, the tests among
# them, run under qemu-user (qemu-s390x) with the target's libraries from its sysroot. Its C
# library has no static-pie start files, so the program links with -static there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(TALVOR_CROSS_SYSROOT /usr/s390x-linux-gnu)
# GoogleTest's project enables C as well.
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

# Libraries and headers from the target's sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH ${TALVOR_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# An absolute path: the end-to-end tests start the emulator with execv, which does not search
# PATH.
find_program(TALVOR_QEMU_s390x qemu-s390x REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVOR_QEMU_s390x} -L ${TALVOR_CROSS_SYSROOT})
