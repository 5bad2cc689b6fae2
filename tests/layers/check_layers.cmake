# Fails when a library folder includes from a floor above its own.
#
# FLOORS lists the library folders from the bottom floor up (core first).
# A source under a floor may include, with quotes, the public header
# "quorvel.h" and headers of its own floor or of the floors below it;
# anything else (a higher floor, a path outside the library) is reported
# with its file and line. Angle-bracket includes are system headers and
# are not checked.
#
#   cmake -DSOURCE_DIR=<repository> -DFLOORS=core;parser;... -P check_layers.cmake

if(NOT SOURCE_DIR OR NOT FLOORS)
  message(FATAL_ERROR "SOURCE_DIR and FLOORS are required")
endif()

set(allowed "")
set(violations "")
set(checked 0)
foreach(floor ${FLOORS})
  list(APPEND allowed ${floor})
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${floor}/*.cpp" "${SOURCE_DIR}/${floor}/*.h")
  foreach(source ${sources})
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
      if(header STREQUAL "quorvel.h")
        continue()
      endif()
      string(REGEX REPLACE "/.*$" "" top "${header}")
      if(header STREQUAL top)
        set(top "")  # a bare file name belongs to no floor
      endif()
      list(FIND allowed "${top}" found)
      if(found EQUAL -1)
        string(APPEND violations "  ${shown} (floor ${floor}) includes \"${header}\"\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR} for floors ${FLOORS}")
endif()
if(violations)
  message(FATAL_ERROR "includes from a higher floor or from outside the library:\n${violations}")
endif()
message(STATUS "layers: ${checked} files include only from their own floor or below")
