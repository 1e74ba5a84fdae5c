cmake_minimum_required(VERSION 3.20)
# Runs cesim once on each scenario the Wireshark tests read, each into CAPTURES/<stem>/
# with its trace.txt, usb.pcap and whatever the scenario writes (the demo's report.md).
# Takes CESIM, CAPTURES and SCENARIOS ('|'-separated).
string(REPLACE "|" ";" scenarios "${SCENARIOS}")
foreach(scenario ${scenarios})
  get_filename_component(stem ${scenario} NAME_WE)
  set(out ${CAPTURES}/${stem})
  file(REMOVE_RECURSE ${out})
  file(MAKE_DIRECTORY ${out})
  execute_process(
    COMMAND ${CESIM} --trace ${out}/trace.txt --pcap ${out}/usb.pcap --out ${out} ${scenario}
    WORKING_DIRECTORY ${out}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    TIMEOUT 280)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "cesim exited with ${status} on ${scenario}:\n${output}")
  endif()
endforeach()
