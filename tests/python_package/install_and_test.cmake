# Installs the Python package the documented way into a fresh virtual
# environment and runs its tests there:
#   python3 -m venv --system-site-packages VENV   (lxml, the oracle, and
#                                                  Debian's wheel are seen)
#   VENV/bin/python -m pip install --no-build-isolation --no-index SOURCE
# The native build folder sits beside the test's build folder, at the same
# depth, so that ccache (with base_dir set) reuses its objects.
#   -DPYTHON -DSOURCE_DIR -DWORK -DNATIVE_BUILD -DTEST_DIR
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
set(venv ${WORK}/venv)

function(step message)
  cmake_parse_arguments(PARSE_ARGV 1 STEP "" "" "COMMAND")
  execute_process(COMMAND ${STEP_COMMAND} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY ${WORK})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${message}: ${rc}\n${out}\n${err}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${WORK})
step("no virtual environment" COMMAND ${PYTHON} -m venv --system-site-packages ${venv})
step("pip install --no-build-isolation fails"
  COMMAND ${CMAKE_COMMAND} -E env QUORVEL_PACKAGE_BUILD_DIR=${NATIVE_BUILD} --unset=QUORVEL_LIBRARY
          ${venv}/bin/python -m pip install --no-build-isolation --no-index ${SOURCE_DIR})
step("the installed package fails its tests"
  COMMAND ${CMAKE_COMMAND} -E env EXAMPLES=${SOURCE_DIR}/examples/data
          FNS_LIST=${SOURCE_DIR}/python/fns_list.h --unset=QUORVEL_LIBRARY --unset=PYTHONPATH
          ${venv}/bin/python ${TEST_DIR}/test_package.py)
