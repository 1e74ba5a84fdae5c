cmake_minimum_required(VERSION 3.20)
# One scenario test: a fresh state folder, cesim on the scenario, its exit status checked.
# Takes CESIM, SCENARIO, WORK (the test's folder), EXPECTED_EXIT and OPTIONS ('|'-separated);
# with SEEDS=N, the same under --schedule-seed 1 to N, each with a fresh state folder.
string(REPLACE "|" ";" options "${OPTIONS}")

# Runs cesim once in `work` with `more` options; a status other than the expected one fails
# the test, naming the run and showing the end of its trace.
function(run_once work more)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work}/state)
  set(all ${options} ${more})
  if(NOT "--trace" IN_LIST all)
    list(APPEND all --trace ${work}/trace.txt)
  endif()
  execute_process(
    COMMAND ${CESIM} --state ${work}/state ${all} ${SCENARIO}
    WORKING_DIRECTORY ${work}
    RESULT_VARIABLE status
    TIMEOUT 280)
  if(NOT status STREQUAL EXPECTED_EXIT)
    set(tail "")
    if(EXISTS ${work}/trace.txt)
      file(STRINGS ${work}/trace.txt lines)
      list(LENGTH lines count)
      math(EXPR from "${count} - 40")
      if(from LESS 0)
        set(from 0)
      endif()
      list(SUBLIST lines ${from} -1 last)
      list(JOIN last "\n" tail)
    endif()
    message(FATAL_ERROR "cesim ${more} exited with ${status}, expected ${EXPECTED_EXIT}\n"
                        "last trace lines (${work}/trace.txt):\n${tail}")
  endif()
endfunction()

if(NOT SEEDS)
  run_once(${WORK} "")
else()
  foreach(seed RANGE 1 ${SEEDS})
    run_once(${WORK}/seed-${seed} "--schedule-seed;${seed}")
  endforeach()
endif()
