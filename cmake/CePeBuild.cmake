# The deliverables as PE binaries: pe_build/ built by mingw-w64 against the real Windows
# headers, in ${CE_PE_DIR}. The build and its checks (tests/toolchain) are the same in every
# variant of this build, so only the plain one has them.
set(CE_PE_DIR ${CMAKE_BINARY_DIR}/pe)
set(CE_PE_SETUP_DIR "${CE_PE_DIR}/image/Storage Card/Setup")
set(CE_PE_SKIP_REASON "")
set(CE_PE_BUILD OFF)
if(CE_SANITIZE OR NOT CE_PARTS STREQUAL "all")
  return()
endif()
find_program(CE_MINGW_CXX i686-w64-mingw32-g++-posix)
if(NOT CE_MINGW_CXX)
  set(CE_PE_SKIP_REASON
      "mingw-w64 is not installed (./run installs g++-mingw-w64-i686 and binutils-mingw-w64-i686)")
endif()
if(CE_PE_SKIP_REASON)
  message(STATUS "No PE build: ${CE_PE_SKIP_REASON}")
  return()
endif()

set(CE_PE_BUILD ON)
include(ExternalProject)
ExternalProject_Add(pe_build
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/pe_build
  BINARY_DIR ${CE_PE_DIR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw-i686.cmake
             -DCE_NORVIK_ICON=${CMAKE_BINARY_DIR}/utility/Norvik.ico
             -DCE_ORDANE_ART_DIR=${CMAKE_BINARY_DIR}/installer
  BUILD_ALWAYS TRUE
  INSTALL_COMMAND ""
  DEPENDS norvik_icon ordane_art_files)
