# Warnings as errors for the project's own code.
function(ce_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
endfunction()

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
elseif(CE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT CE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CE_SANITIZE must be address or thread, not '${CE_SANITIZE}'")
endif()
