# The driver's sources, built once per device identity by every build of it, and the exports
# every build gives each copy.
set(TAVRIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/attach.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_channel_gate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_codes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_pump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream_interface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/teardown.cpp)
set(TAVRIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/TAVRIN.def)
