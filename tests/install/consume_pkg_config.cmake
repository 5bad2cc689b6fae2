# Builds the C example against the installed copy with the flags of
# `pkg-config --cflags --libs quorvel`, and the run path the install notes
# give (-Wl,-rpath,$(pkg-config --variable=libdir quorvel)), and runs it.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/run_checked.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs quorvel OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know quorvel")
endif()
if(NOT flags MATCHES "-I[^ ]*/include" OR NOT flags MATCHES "-lquorvel")
  message(FATAL_ERROR "unexpected pkg-config flags: ${flags}")
endif()
execute_process(COMMAND pkg-config --variable=libdir quorvel OUTPUT_VARIABLE libdir
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
file(REAL_PATH "${libdir}" libdir)
file(REAL_PATH "${PREFIX}/${LIBDIR}" expected_libdir)
if(NOT rc EQUAL 0 OR NOT libdir STREQUAL expected_libdir)
  message(FATAL_ERROR "pkg-config --variable=libdir gives '${libdir}', not ${expected_libdir}")
endif()
separate_arguments(flag_list UNIX_COMMAND "${flags}")
run_checked("the example does not build with the pkg-config flags"
  COMMAND ${CC} -std=c11 -Wall -Werror ${EXAMPLE} -o ${WORK}/example ${flag_list} -Wl,-rpath,${libdir})
run_checked("the example built against the installed library fails"
  COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK}/example)
