# 32-bit x86 with the host's gcc and Debian's multilib support (gcc-12-multilib,
# g++-12-multilib), the graphical half's libraries from Debian's i386 architecture
# (libpng-dev:i386, ...): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386.cmake -DCE_PARTS=package
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# The kernel's asm/ headers serve both word sizes; the gcc-multilib package would link
# them into /usr/include, but it conflicts with the ARM cross compiler, so they are
# searched where linux-libc-dev keeps them, after every other folder.
set(CE_I386_FLAGS "-m32 -idirafter /usr/include/x86_64-linux-gnu")
set(CMAKE_C_FLAGS_INIT ${CE_I386_FLAGS})
set(CMAKE_CXX_FLAGS_INIT ${CE_I386_FLAGS})
set(CMAKE_ASM_FLAGS_INIT ${CE_I386_FLAGS})

# The host runs i386 programs itself. Programs (windres) come from the host, libraries
# and headers only from the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the target's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
