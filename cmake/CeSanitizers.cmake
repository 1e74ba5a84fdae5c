# Sanitizer builds (./run test --asan / --tsan): every target of the tree, modules included.
# Their reports need line tables only, and -O1 is what the sanitizers advise: a quarter less
# to compile than -O2 -g, and the tests run as fast.
set(CE_SANITIZE "" CACHE STRING "address (with undefined) or thread")
if(NOT CE_SANITIZE STREQUAL "")
  add_compile_options(-O1 -g1)
endif()
if(CE_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The platform is a shared library that every program and module links: with clang they
    # all share its shared sanitizer runtime, as they do with gcc's by default.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
      OUTPUT_VARIABLE CE_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(CE_ASAN_RUNTIME_DIR ${CE_ASAN_RUNTIME} DIRECTORY)
    add_link_options(-shared-libasan -Wl,-rpath,${CE_ASAN_RUNTIME_DIR})
  endif()
elseif(CE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT CE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CE_SANITIZE must be address or thread, not '${CE_SANITIZE}'")
endif()
