# 32-bit ARM (hard float) with Debian's cross compiler (gcc-arm-linux-gnueabihf,
# g++-arm-linux-gnueabihf); tests run under qemu-user with the cross libraries as root:
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake -DCE_CORE_ONLY=ON
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CE_ARMHF_ROOT /usr/arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${CE_ARMHF_ROOT})

set(CMAKE_FIND_ROOT_PATH ${CE_ARMHF_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
