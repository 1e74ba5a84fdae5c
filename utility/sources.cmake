# Norvik's sources, which every build of the utility compiles.
set(NORVIK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/calibration_drawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calibration_save.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calibration_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/child_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/free_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linearization_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raw_packet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/taskbar.cpp)
