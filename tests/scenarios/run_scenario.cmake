cmake_minimum_required(VERSION 3.20)
# One scenario test: a fresh state folder, cesim on the scenario, its exit status checked.
# Takes CESIM, SCENARIO, WORK (the test's folder), EXPECTED_EXIT and OPTIONS ('|'-separated).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/state)
string(REPLACE "|" ";" options "${OPTIONS}")
if(NOT "--trace" IN_LIST options)
  list(APPEND options --trace ${WORK}/trace.txt)
endif()
execute_process(
  COMMAND ${CESIM} --state ${WORK}/state ${options} ${SCENARIO}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status
  TIMEOUT 280)
if(NOT status STREQUAL EXPECTED_EXIT)
  set(tail "")
  if(EXISTS ${WORK}/trace.txt)
    file(STRINGS ${WORK}/trace.txt lines)
    list(LENGTH lines count)
    math(EXPR from "${count} - 40")
    if(from LESS 0)
      set(from 0)
    endif()
    list(SUBLIST lines ${from} -1 last)
    list(JOIN last "\n" tail)
  endif()
  message(FATAL_ERROR "cesim exited with ${status}, expected ${EXPECTED_EXIT}\n"
                      "last trace lines (${WORK}/trace.txt):\n${tail}")
endif()
