# A cross build finds no GoogleTest for its target: it builds Debian's GoogleTest source
# (libgtest-dev, /usr/src/googletest) with the target's compiler. That source defines the
# GTest:: targets itself.
set(CE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${CE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
