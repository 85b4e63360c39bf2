# 32-bit ARM with the hard-float ABI, with Debian's cross compiler (g++-arm-linux-gnueabihf):
# long double is double there and there is no 128-bit integer, so the portable 64 x 64 -> 128
# product is the only one. The binaries, the tests among them, run under qemu-user (qemu-arm)
# with the target's libraries from its sysroot. Its C library has no static-pie start files,
# so the program links with -static there.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TALVOR_CROSS_TRIPLE arm-linux-gnueabihf)
set(TALVOR_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
