# Configures the consumer project against the installed copy (found through
# CMAKE_PREFIX_PATH), builds the C example with it, installs it and runs
# the installed program (which has no build-tree run path, only the one the
# package gives).
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/run_checked.cmake)
file(REMOVE_RECURSE ${WORK})
run_checked("find_package(quorvel) fails"
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_C_COMPILER=${CC}
          -DEXAMPLE=${EXAMPLE})
run_checked("the example does not build against quorvel::quorvel" COMMAND ${CMAKE_COMMAND} --build ${WORK}/build)
run_checked("the example built against the installed package fails" COMMAND ${WORK}/build/example)
run_checked("the example does not install" COMMAND ${CMAKE_COMMAND} --install ${WORK}/build --prefix ${WORK}/installed)
run_checked("the installed example does not find the library"
  COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK}/installed/bin/example)
