# 32-bit ARM with the hard-float ABI, with Debian's cross compiler (g++-arm-linux-gnueabihf):
# long double is double there and there is no 128-bit integer, so the portable 64 x 64 -> 128
# product is the only one. The binaries, the tests among them, run under qemu-user (qemu-arm)
# with the target's libraries from its sysroot. Its C library has no static-pie start files,
# so the program links with -static there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(TALVOR_CROSS_SYSROOT /usr/arm-linux-gnueabihf)
# GoogleTest's project enables C as well.
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# Libraries and headers from the target's sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH ${TALVOR_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# An absolute path: the end-to-end tests start the emulator with execv, which does not search
# PATH.
find_program(TALVOR_QEMU_arm qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVOR_QEMU_arm} -L ${TALVOR_CROSS_SYSROOT})
