# The common part of the Linux cross toolchains: Debian's cross compilers for TALVOR_CROSS_TRIPLE,
# the target's libraries and headers from its sysroot, and the binaries (the tests among them)
# run under qemu-user (TALVOR_CROSS_QEMU) with that sysroot. A toolchain file sets
# CMAKE_SYSTEM_PROCESSOR and the two variables, then includes this one.
set(CMAKE_SYSTEM_NAME Linux)

set(TALVOR_CROSS_SYSROOT /usr/${TALVOR_CROSS_TRIPLE})
# GoogleTest's project enables C as well.
set(CMAKE_C_COMPILER ${TALVOR_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TALVOR_CROSS_TRIPLE}-g++)

# Libraries and headers from the target's sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH ${TALVOR_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# An absolute path: the end-to-end tests start the emulator with execv, which does not search
# PATH.
find_program(TALVOR_CROSS_EMULATOR ${TALVOR_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVOR_CROSS_EMULATOR} -L ${TALVOR_CROSS_SYSROOT})
