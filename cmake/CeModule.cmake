# Modules of the emulated device are host shared objects named as on the device
# (TAVRIN1.dll, Norvik.exe). Their resources are compiled by windres and embedded
# between the symbols ce_resources_begin and ce_resources_end, which the platform's
# loader finds in the loaded module.

find_program(CE_WINDRES NAMES x86_64-w64-mingw32-windres i686-w64-mingw32-windres REQUIRED)

# ce_add_module(<target> OUTPUT <file name> [DIRECTORY <dir>] [RC <script>] SOURCES ...)
function(ce_add_module target)
  cmake_parse_arguments(M "" "OUTPUT;DIRECTORY;RC" "SOURCES;DEFINES;RC_DEPENDS" ${ARGN})
  add_library(${target} MODULE ${M_SOURCES})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${M_OUTPUT})
  if(M_DIRECTORY)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${M_DIRECTORY})
  endif()
  target_link_libraries(${target} PRIVATE ceplatform)
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  if(M_DEFINES)
    target_compile_definitions(${target} PRIVATE ${M_DEFINES})
  endif()
  ce_warnings(${target})
  if(M_RC)
    ce_embed_resources(${target} ${M_RC} DEPENDS ${M_RC_DEPENDS})
  endif()
endfunction()

# ce_embed_resources(<target> <script.rc> [DEPENDS files...]): compile the script and link
# the .res into target. DEPENDS names generated files the script includes (bitmaps, icons).
function(ce_embed_resources target rc)
  cmake_parse_arguments(R "" "" "DEPENDS" ${ARGN})
  get_filename_component(rc_abs ${rc} ABSOLUTE)
  get_filename_component(rc_dir ${rc_abs} DIRECTORY)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}.res)
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${target}_res.S)
  add_custom_command(
    OUTPUT ${res}
    COMMAND ${CE_WINDRES} --preprocessor=cpp --preprocessor-arg=-P --preprocessor-arg=-DRC_INVOKED
            -I ${rc_dir} -I ${CMAKE_SOURCE_DIR}/platform/include -I ${CMAKE_SOURCE_DIR}/shared
            -I ${CMAKE_CURRENT_BINARY_DIR}
            -O res ${rc_abs} -o ${res}
    DEPENDS ${rc_abs} ${R_DEPENDS}
    IMPLICIT_DEPENDS C ${rc_abs}
    WORKING_DIRECTORY ${rc_dir}
    COMMENT "Compiling resources ${rc}")
  # %object, not @object: @ starts a comment in ARM assembly.
  file(WRITE ${asm}.in
    "    .section .rodata.ce_resources,\"a\"\n"
    "    .balign 16\n"
    "    .globl ce_resources_begin\n"
    "    .type ce_resources_begin, %object\n"
    "ce_resources_begin:\n"
    "    .incbin \"${res}\"\n"
    "    .globl ce_resources_end\n"
    "    .type ce_resources_end, %object\n"
    "ce_resources_end:\n"
    "    .byte 0\n"
    "    .section .note.GNU-stack,\"\",%progbits\n")
  configure_file(${asm}.in ${asm} COPYONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${res})
  target_sources(${target} PRIVATE ${asm})
endfunction()
