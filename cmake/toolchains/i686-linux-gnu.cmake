# 32-bit x86 with the host's gcc and g++ (Debian: lib32stdc++-12-dev, lib32gcc-12-dev,
# libc6-dev-i386, and linux-libc-dev-i386-cross for the kernel's <asm/...> headers, which
# g++-multilib would provide but which conflicts with the AArch64 cross compiler). The
# binaries run directly on an x86-64 machine.
#
# Double arithmetic runs on the x87 unit here: intermediates carry 64 significand bits and are
# rounded to double only when stored (FLT_EVAL_METHOD 2), which is the build where a result
# that leaned on the compiler's floating point would show it. -mfpmath=387 keeps it so should
# the compiler's default move to SSE.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(talvor_i686_flags "-m32 -mfpmath=387 -idirafter /usr/i686-linux-gnu/include")
# GoogleTest's project enables C as well.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "${talvor_i686_flags}")
set(CMAKE_CXX_FLAGS_INIT "${talvor_i686_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
