# s390x, big-endian, with Debian's cross compiler (g++-s390x-linux-gnu): the build where the
# byte-order branches of the eight-digits-at-a-time readers run. The binaries, the tests among
# them, run under qemu-user (qemu-s390x) with the target's libraries from its sysroot. Its C
# library has no static-pie start files, so the program links with -static there.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TALVOR_CROSS_TRIPLE s390x-linux-gnu)
set(TALVOR_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
