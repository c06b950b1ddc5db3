# Cross build for 32-bit ARM Linux (hard float) with Debian's
# g++-arm-linux-gnueabihf; binaries run under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(QV_ARM_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${QV_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QV_ARM_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${QV_ARM_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-arm raises SIGBUS on the misaligned accesses the device's cores trap
# (LDRD, LDM, VLD), so the suite run finds them where the tests reach.

find_program(QV_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QV_QEMU_ARM} -L /usr/${QV_ARM_TRIPLE})
