# Configures the consumer project against the installed copy (found through
# CMAKE_PREFIX_PATH), builds the C example with it and runs it.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/run_checked.cmake)
file(REMOVE_RECURSE ${WORK})
run_checked("find_package(quorvel) fails"
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_C_COMPILER=${CC}
          -DEXAMPLE=${EXAMPLE})
run_checked("the example does not build against quorvel::quorvel" COMMAND ${CMAKE_COMMAND} --build ${WORK})
run_checked("the example built against the installed package fails" COMMAND ${WORK}/example)
