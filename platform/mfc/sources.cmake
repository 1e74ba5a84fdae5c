# The class library subset: its own sources, which every build of it compiles, and the part
# each program built on it compiles into its own module.
set(CE_AFX_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cmd_target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wnd.cpp)
set(CE_AFX_PROGRAM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_entry.cpp)
set(CE_AFX_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR}/include)
