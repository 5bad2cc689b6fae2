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
# ROOMS splits folders into rooms, one entry per split folder:
# "folder:room,room,..." with its rooms from the bottom up. The folder is a
# floor ("core") or a folder inside one ("schema/xsd", while the rest of
# its floor stays whole). Inside such a folder every source lives in one of
# the listed rooms, and includes from that folder only headers of its own
# room or of the rooms below it (lower floors, and the rest of its own
# floor, stay open to it whole). A subfolder of a split folder that is not
# listed, or a file outside every room, is reported too, so a new room has
# to be given its place in the order; so is a room without the README.md
# that tells what lives in it, and a folder README.md or
# docs/architecture.md entry that writes the order otherwise.
#
#   cmake -DSOURCE_DIR=<repository> -DFLOORS=core;parser;... \
#         "-DROOMS=core:records,memory,...;schema/xsd:model,..." -P check_layers.cmake

if(NOT SOURCE_DIR OR NOT FLOORS)
  message(FATAL_ERROR "SOURCE_DIR and FLOORS are required")
endif()

# rooms_of_<key>: the rooms of a split folder from the bottom up, <key>
# being the folder's path made an identifier (key_of).
function(key_of folder out)
  string(MAKE_C_IDENTIFIER "${folder}" key)
  set(${out} ${key} PARENT_SCOPE)
endfunction()

set(split_folders "")
foreach(entry ${ROOMS})
  if(NOT entry MATCHES "^([a-z_]+(/[a-z_]+)*):([a-z_,]+)$")
    message(FATAL_ERROR "ROOMS entry \"${entry}\" is not folder:room,room,...")
  endif()
  set(folder ${CMAKE_MATCH_1})
  set(rooms "${CMAKE_MATCH_3}")
  string(REGEX REPLACE "/.*$" "" floor_of_folder "${folder}")
  list(FIND FLOORS "${floor_of_folder}" floor_found)
  if(floor_found EQUAL -1)
    message(FATAL_ERROR "ROOMS entry \"${entry}\" splits ${folder}, which lies in no floor of FLOORS")
  endif()
  key_of("${folder}" key)
  string(REPLACE "," ";" rooms_of_${key} "${rooms}")
  list(APPEND split_folders ${folder})
endforeach()

# The room of <folder> a path (below SOURCE_DIR) lies in: "" for a file
# directly in the folder, NOTFOUND for a path outside the folder.
function(room_of relative folder out)
  string(LENGTH "${folder}/" prefix_length)
  string(SUBSTRING "${relative}" 0 ${prefix_length} prefix)
  if(NOT prefix STREQUAL "${folder}/")
    set(${out} NOTFOUND PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${relative}" ${prefix_length} -1 rest)
  if(rest MATCHES "^([^/]+)/")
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

# The order of a split folder is written out for readers twice, in the
# folder's README.md (after "from the bottom up") and in its entry of
# docs/architecture.md (which runs to the next item or the end of its
# list); both must give the rooms as ROOMS does.
function(check_written_order folder)
  key_of("${folder}" key)
  string(REPLACE ";" " → " wanted "${rooms_of_${key}}")
  expect_chain("${folder}/README.md" "from the bottom up" "" "${wanted}" "the rooms")
  expect_chain("docs/architecture.md" "\n- `${folder}/`:" "\n(- |\n)" "${wanted}" "the rooms of ${folder}")
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

set(allowed "")
set(violations "")
set(checked 0)

# Every split folder: its order written as ROOMS gives it, every listed
# room a folder that opens with a README.md, and every subfolder on disk a
# listed room.
foreach(folder ${split_folders})
  key_of("${folder}" key)
  check_written_order("${folder}")
  foreach(room ${rooms_of_${key}})
    if(NOT EXISTS "${SOURCE_DIR}/${folder}/${room}/README.md")
      string(APPEND violations "  ${folder}/${room}/ has no README.md\n")
    endif()
  endforeach()
  file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}/${folder}" "${SOURCE_DIR}/${folder}/*")
  foreach(entry ${entries})
    if(IS_DIRECTORY "${SOURCE_DIR}/${folder}/${entry}")
      list(FIND rooms_of_${key} ${entry} listed)
      if(listed EQUAL -1)
        string(APPEND violations "  ${folder}/${entry}/ is a room of no place in the order of ${folder}\n")
      endif()
    endif()
  endforeach()
endforeach()

foreach(floor ${FLOORS})
  list(APPEND allowed ${floor})
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${floor}/*.cpp" "${SOURCE_DIR}/${floor}/*.h")
  foreach(source ${sources})
    math(EXPR checked "${checked} + 1")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    # The split folders the source lies in, with its room and level in each.
    set(within "")
    set(placed TRUE)
    foreach(folder ${split_folders})
      room_of("${shown}" "${folder}" own_room)
      if(own_room STREQUAL "NOTFOUND")
        continue()
      endif()
      key_of("${folder}" key)
      list(FIND rooms_of_${key} "${own_room}" own_level)
      if(own_level EQUAL -1)
        string(APPEND violations "  ${shown} lies in no room of ${folder}\n")
        set(placed FALSE)
        break()
      endif()
      list(APPEND within ${folder})
      set(own_room_${key} ${own_room})
      set(own_level_${key} ${own_level})
    endforeach()
    if(NOT placed)
      continue()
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
        continue()
      endif()
      foreach(folder ${within})
        room_of("${header}" "${folder}" header_room)
        if(header_room STREQUAL "NOTFOUND")
          continue()  # a header from outside the split folder
        endif()
        key_of("${folder}" key)
        list(FIND rooms_of_${key} "${header_room}" header_level)
        if(header_level EQUAL -1 OR header_level GREATER own_level_${key})
          line_of(${source} "${line}" at)
          string(APPEND violations "  ${shown}:${at} (room ${own_room_${key}}) includes \"${header}\"\n")
        endif()
      endforeach()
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
