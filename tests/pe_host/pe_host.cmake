# The host that runs the PE driver under Wine as CE would (pe_host.exe and its coredll.dll,
# which the driver imports as CE's core library), with our virtual controller (device/)
# compiled in. Included by the PE project (pe_build/CMakeLists.txt); its output folder is
# ${CMAKE_BINARY_DIR}/pe_host.
set(PE_HOST_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PE_HOST_OUT ${CMAKE_BINARY_DIR}/pe_host)
# Test code, not a deliverable: the host code's language, exceptions and RTTI included, given
# after the deliverables' flags so that they win.
set(PE_HOST_FLAGS ${CE_HOST_CODE_FLAGS} -fexceptions -frtti)
file(GLOB PE_HOST_DEVICE_SOURCES ${CE_ROOT}/device/*.cpp)

add_library(pe_host_coredll SHARED
  ${PE_HOST_DIR}/ce_behaviour.cpp
  ${PE_HOST_DIR}/ce_paths.cpp
  ${PE_HOST_DIR}/checked_call.cpp
  ${PE_HOST_DIR}/client_module.cpp
  ${PE_HOST_DIR}/coredll_exports.cpp
  ${PE_HOST_DIR}/descriptor_records.cpp
  ${PE_HOST_DIR}/desktop_differences.cpp
  ${PE_HOST_DIR}/device_clock.cpp
  ${PE_HOST_DIR}/device_manager.cpp
  ${PE_HOST_DIR}/device_memory.cpp
  ${PE_HOST_DIR}/device_services.cpp
  ${PE_HOST_DIR}/driver_threads.cpp
  ${PE_HOST_DIR}/host_entry.cpp
  ${PE_HOST_DIR}/host_log.cpp
  ${PE_HOST_DIR}/import_patch.cpp
  ${PE_HOST_DIR}/program_launcher.cpp
  ${PE_HOST_DIR}/program_session.cpp
  ${PE_HOST_DIR}/registry_dump.cpp
  ${PE_HOST_DIR}/scenario_player.cpp
  ${PE_HOST_DIR}/stream_imports.cpp
  ${PE_HOST_DIR}/text.cpp
  ${PE_HOST_DIR}/unload_state.cpp
  ${PE_HOST_DIR}/usb_function_table.cpp
  ${PE_HOST_DIR}/usb_stack.cpp
  ${PE_HOST_DIR}/window_lines.cpp
  ${PE_HOST_DEVICE_SOURCES}
  # The names the driver imports, undecorated as CE's library exports them.
  ${CMAKE_CURRENT_SOURCE_DIR}/coredll.def)
set_target_properties(pe_host_coredll PROPERTIES PREFIX "" OUTPUT_NAME coredll
  RUNTIME_OUTPUT_DIRECTORY ${PE_HOST_OUT} ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/pe_host)
target_include_directories(pe_host_coredll PRIVATE ${CE_ROOT}/device/include ${CE_ROOT}/device
  ${CE_ROOT}/platform/host)
target_link_options(pe_host_coredll PRIVATE -Wl,--kill-at)
target_compile_options(pe_host_coredll PRIVATE ${PE_HOST_FLAGS})

add_executable(pe_host ${PE_HOST_DIR}/pe_host_main.cpp)
set_target_properties(pe_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PE_HOST_OUT})
target_link_libraries(pe_host PRIVATE pe_host_coredll)
target_compile_options(pe_host PRIVATE ${PE_HOST_FLAGS})
