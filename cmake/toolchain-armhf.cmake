# 32-bit ARM (hard float) with Debian's cross compiler (gcc-arm-linux-gnueabihf,
# g++-arm-linux-gnueabihf); tests run under qemu-user with the cross libraries as its root:
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake -DCE_PARTS=core
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CE_ARMHF_ROOT /usr/arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# Notes on argument passing changed since GCC 7.1 concern linking with code built by older
# compilers; everything here comes from this one.
set(CMAKE_C_FLAGS_INIT -Wno-psabi)
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
# By the environment rather than -L: a program the tests start (through binfmt_misc, where
# the host has it) finds the same root.
set(CMAKE_CROSSCOMPILING_EMULATOR env QEMU_LD_PREFIX=${CE_ARMHF_ROOT} qemu-arm)

set(CMAKE_FIND_ROOT_PATH ${CE_ARMHF_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
