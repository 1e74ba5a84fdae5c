# Ordane's sources, which every build of the installer compiles: the key-writing operation
# and the program on the class library.
set(ORDANE_KEY_SOURCES ${CMAKE_CURRENT_LIST_DIR}/driver_keys.cpp)
set(ORDANE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/installer_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/installer_dlg.cpp)
