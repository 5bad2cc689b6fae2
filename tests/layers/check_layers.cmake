# Fails when a library folder includes from a floor above its own, or a
# room of a folder from a room above its own.
#
# FLOORS lists the library folders from the bottom floor up (core first).
# A source under a floor may include, with quotes, the public header
# "quorvel.h" and headers of its own floor or of the floors below it;
# anything else (a higher floor, a path outside the library) is reported
# with its file and line. Angle-bracket includes are system headers and
# are not checked.
#
# ROOMS splits floors into rooms, one entry per split floor:
# "floor:room,room,..." with its rooms from the bottom up. Inside such a
# floor every source lives in one of the listed rooms, and includes from
# its own floor only headers of its own room or of the rooms below it
# (lower floors stay open to it whole). A subfolder of a split floor that
# is not listed, or a file outside every room, is reported too, so a new
# room has to be given its place in the order; so is a room without the
# README.md that tells what lives in it, and a floor README.md or
# docs/architecture.md entry that writes the order otherwise.
#
#   cmake -DSOURCE_DIR=<repository> -DFLOORS=core;parser;... \
#         "-DROOMS=core:records,memory,...;xpath:front,..." -P check_layers.cmake

if(NOT SOURCE_DIR OR NOT FLOORS)
  message(FATAL_ERROR "SOURCE_DIR and FLOORS are required")
endif()

# rooms_of_<floor>: the floor's rooms from the bottom up.
set(split_floors "")
foreach(entry ${ROOMS})
  if(NOT entry MATCHES "^([a-z_]+):([a-z_,]+)$")
    message(FATAL_ERROR "ROOMS entry \"${entry}\" is not floor:room,room,...")
  endif()
  set(floor_name ${CMAKE_MATCH_1})
  string(REPLACE "," ";" rooms_of_${floor_name} "${CMAKE_MATCH_2}")
  list(APPEND split_floors ${floor_name})
endforeach()

# The room a path below a floor lies in ("" for a file directly in the floor).
function(room_of relative out)
  string(REGEX MATCH "^[^/]+/([^/]+)/" found "${relative}")
  if(found)
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The line of <source> on which <text> first stands, counted from 1.
function(line_of source text out)
  file(READ "${source}" content)
  string(FIND "${content}" "${text}" at)
  string(SUBSTRING "${content}" 0 ${at} before)
  string(REGEX MATCHALL "\n" breaks "${before}")
  list(LENGTH breaks count)
  math(EXPR line "${count} + 1")
  set(${out} ${line} PARENT_SCOPE)
endfunction()

# The rooms a text names as a chain "`a/` → `b/` (what b holds) → `c/`":
# every room name up to the text's last arrow, and the first one after it.
function(chain_in text out)
  string(FIND "${text}" "→" last REVERSE)
  if(last EQUAL -1)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${text}" 0 ${last} before)
  string(SUBSTRING "${text}" ${last} -1 after)
  string(REGEX MATCHALL "`[a-z_]+/`" names "${before}")
  string(REGEX MATCH "`[a-z_]+/`" closing "${after}")
  list(APPEND names ${closing})
  list(TRANSFORM names REPLACE "^`([a-z_]+)/`$" "\\1")
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The text of <path> after the first <marker> ("" when it has none).
function(text_after path marker out)
  file(READ "${path}" text)
  string(FIND "${text}" "${marker}" at)
  if(at EQUAL -1)
    set(${out} "" PARENT_SCOPE)
  else()
    string(LENGTH "${marker}" skip)
    math(EXPR at "${at} + ${skip}")
    string(SUBSTRING "${text}" ${at} -1 text)
    set(${out} "${text}" PARENT_SCOPE)
  endif()
endfunction()

# Reports <file> (below SOURCE_DIR) when it exists and the chain it writes
# after <marker>, up to the first match of <end> (if one is given), is
# not <wanted>.
function(expect_chain file marker end wanted what)
  if(NOT EXISTS "${SOURCE_DIR}/${file}")
    return()
  endif()
  text_after("${SOURCE_DIR}/${file}" "${marker}" text)
  if(text STREQUAL "")
    set(violations "${violations}  ${file} has no \"${marker}\"\n" PARENT_SCOPE)
    return()
  endif()
  if(NOT end STREQUAL "")
    string(REGEX REPLACE "${end}.*$" "" text "${text}")
  endif()
  chain_in("${text}" written)
  string(REPLACE ";" " → " written "${written}")
  if(NOT written STREQUAL wanted)
    set(violations "${violations}  ${file} gives ${what} as ${written}, not ${wanted}\n" PARENT_SCOPE)
  endif()
endfunction()

# The order of a split floor is written out for readers twice, in the
# floor's README.md (after "from the bottom up") and in its entry of
# docs/architecture.md (which runs to the next item or the end of its
# list); both must give the rooms as ROOMS does.
function(check_written_order floor)
  string(REPLACE ";" " → " wanted "${rooms_of_${floor}}")
  expect_chain("${floor}/README.md" "from the bottom up" "" "${wanted}" "the rooms")
  expect_chain("docs/architecture.md" "\n- `${floor}/`:" "\n(- |\n)" "${wanted}" "the rooms of ${floor}")
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

set(allowed "")
set(violations "")
set(checked 0)
foreach(floor ${FLOORS})
  list(APPEND allowed ${floor})
  list(FIND split_floors ${floor} split)
  if(NOT split EQUAL -1)
    check_written_order(${floor})
    # Every listed room is a folder that opens with a README.md, and every
    # subfolder on disk is a listed room.
    foreach(room ${rooms_of_${floor}})
      if(NOT EXISTS "${SOURCE_DIR}/${floor}/${room}/README.md")
        string(APPEND violations "  ${floor}/${room}/ has no README.md\n")
      endif()
    endforeach()
    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}/${floor}" "${SOURCE_DIR}/${floor}/*")
    foreach(entry ${entries})
      if(IS_DIRECTORY "${SOURCE_DIR}/${floor}/${entry}")
        list(FIND rooms_of_${floor} ${entry} listed)
        if(listed EQUAL -1)
          string(APPEND violations "  ${floor}/${entry}/ is a room of no place in the order of ${floor}\n")
        endif()
      endif()
    endforeach()
  endif()
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${floor}/*.cpp" "${SOURCE_DIR}/${floor}/*.h")
  foreach(source ${sources})
    math(EXPR checked "${checked} + 1")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    set(own_level -1)
    if(NOT split EQUAL -1)
      room_of("${shown}" own_room)
      list(FIND rooms_of_${floor} "${own_room}" own_level)
      if(own_level EQUAL -1)
        string(APPEND violations "  ${shown} lies in no room of ${floor}\n")
        continue()
      endif()
    endif()
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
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
        line_of(${source} "${line}" at)
        string(APPEND violations "  ${shown}:${at} (floor ${floor}) includes \"${header}\"\n")
      elseif(top STREQUAL floor AND NOT own_level EQUAL -1)
        room_of("${header}" header_room)
        list(FIND rooms_of_${floor} "${header_room}" header_level)
        if(header_level EQUAL -1 OR header_level GREATER own_level)
          line_of(${source} "${line}" at)
          string(APPEND violations "  ${shown}:${at} (room ${own_room}) includes \"${header}\"\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR} for floors ${FLOORS}")
endif()
if(violations)
  message(FATAL_ERROR "floors and rooms not kept (an include from above or outside the library, a file or room out of place, a room without its README.md, an order written otherwise):\n${violations}")
endif()
message(STATUS "layers: ${checked} files include only from their own floor or room, or below")
