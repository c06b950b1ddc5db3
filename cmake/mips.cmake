# Cross build for 32-bit big-endian MIPS Linux with Debian's g++-mips-linux-gnu;
# binaries run under qemu-mips. Not a product target: it proves that nothing
# depends on the host's byte order.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)

set(QV_CROSS_TRIPLE mips-linux-gnu)
set(CMAKE_C_COMPILER ${QV_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QV_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${QV_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-mips raises SIGBUS on every misaligned load or store, so the suite run
# finds any access that relies on the host tolerating them.

# 32-bit MIPS has no 64-bit atomic instructions: std::atomic<uint64_t> goes
# through libatomic.
set(CMAKE_CXX_STANDARD_LIBRARIES "-latomic")

find_program(QV_QEMU_MIPS qemu-mips REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QV_QEMU_MIPS} -L /usr/${QV_CROSS_TRIPLE})
