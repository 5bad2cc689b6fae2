# The library-only build: configured with GoogleTest and Python hidden from
# CMake and tests, benchmarks and the Python module switched off, built as
# the install route builds it (release, sources in batches, all cores,
# through ccache when there is one; each lane of a folder as one batch,
# the largest batch there is, so that two files of a lane that define the
# same file-local name fail here whatever batch size is chosen), installed
# under WORK/prefix; then the C example is built against the installed files
# with pkg-config and with the CMake package, and run.
#   -DSOURCE_DIR -DBUILD (the build folder) -DWORK (prefix and consumers)
#   -DCC -DCXX -DLIBDIR -DTESTS_DIR -DEXAMPLE
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/run_checked.cmake)
file(REMOVE_RECURSE ${WORK})
set(build ${BUILD})

set(launcher)
find_program(ccache_program ccache)
if(ccache_program)
  set(launcher -DCMAKE_C_COMPILER_LAUNCHER=${ccache_program} -DCMAKE_CXX_COMPILER_LAUNCHER=${ccache_program})
endif()
set(generator)
find_program(ninja_program ninja)
if(ninja_program)
  set(generator -G Ninja)
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)

run_checked("the library-only build does not configure without GoogleTest and Python"
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} ${generator} -DCMAKE_BUILD_TYPE=Release
          -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} ${launcher}
          -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_BUILD_PYTHON=OFF -DQUORVEL_UNITY_BUILD=ON
          -DQUORVEL_UNITY_BATCH=1000000 -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON
          -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
run_checked("the library-only build fails" COMMAND ${CMAKE_COMMAND} --build ${build} -j ${cores})

# The default target makes what is installed and nothing more.
file(GLOB_RECURSE extra ${build}/*.a ${build}/*_quorvelaccel* ${build}/quorvel_example ${build}/examples/example_*)
list(FILTER extra EXCLUDE REGEX "/CMakeFiles/")
if(extra)
  message(FATAL_ERROR "the library-only build made more than it installs: ${extra}")
endif()

run_checked("installing the library-only build fails"
  COMMAND ${CMAKE_COMMAND} --install ${build} --prefix ${WORK}/prefix)
foreach(script consume_pkg_config consume_find_package)
  set(consumer_dir ${WORK}/${script})
  run_checked("${script} against the library-only installation fails"
    COMMAND ${CMAKE_COMMAND} -DPREFIX=${WORK}/prefix -DLIBDIR=${LIBDIR} -DWORK=${consumer_dir} -DCC=${CC}
            -DSOURCE=${TESTS_DIR}/consumer -DEXAMPLE=${EXAMPLE} -P ${TESTS_DIR}/${script}.cmake)
endforeach()
