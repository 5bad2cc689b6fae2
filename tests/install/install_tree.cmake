# Installs the build tree under PREFIX (emptied first) and checks that the
# header, the library with its soname links, the pkg-config file and the
# CMake package are there.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/run_checked.cmake)
file(REMOVE_RECURSE ${PREFIX})
run_checked("cmake --install failed" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})

set(expected
  include/quorvel.h
  ${LIBDIR}/libquorvel.so
  ${LIBDIR}/pkgconfig/quorvel.pc
  ${LIBDIR}/cmake/quorvel/quorvelConfig.cmake
  ${LIBDIR}/cmake/quorvel/quorvelConfigVersion.cmake
  ${LIBDIR}/cmake/quorvel/quorvelTargets.cmake)
foreach(path ${expected})
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# libquorvel.so -> soname link -> the versioned file.
file(GLOB versioned ${PREFIX}/${LIBDIR}/libquorvel.so.*.*.*)
file(GLOB sonamed ${PREFIX}/${LIBDIR}/libquorvel.so.*)
list(LENGTH versioned versioned_count)
list(LENGTH sonamed sonamed_count)
if(NOT versioned_count EQUAL 1 OR NOT sonamed_count EQUAL 2)
  message(FATAL_ERROR "expected one versioned library and one soname link, found: ${sonamed}")
endif()
foreach(link ${PREFIX}/${LIBDIR}/libquorvel.so ${sonamed})
  if(NOT link IN_LIST versioned AND NOT IS_SYMLINK ${link})
    message(FATAL_ERROR "not a link: ${link}")
  endif()
endforeach()
