# Runs an example program and compares its standard output with the
# expected text, and its exit code with the expected one.
#   -DPROGRAM=... -DEXPECTED=<file> [-DEXIT_CODE=n] [-DARGS=a;b;c] [-DWORK=dir]
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED EXIT_CODE)
  set(EXIT_CODE 0)
endif()
if(DEFINED WORK)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
else()
  set(WORK ${CMAKE_CURRENT_BINARY_DIR})
endif()
execute_process(COMMAND ${PROGRAM} ${ARGS} WORKING_DIRECTORY ${WORK}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
file(READ ${EXPECTED} expected)
if(NOT rc STREQUAL EXIT_CODE)
  message(FATAL_ERROR "${PROGRAM} exited with ${rc}, expected ${EXIT_CODE}\n${errors}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} wrote:\n${output}\nexpected:\n${expected}\nstandard error:\n${errors}")
endif()
