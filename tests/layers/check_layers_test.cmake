# Runs the floor and room check on the small trees under fixtures/ and
# fails unless each passes or is refused as expected, naming the fault.
#
#   cmake -DCHECK=<check_layers.cmake> -DFIXTURES=<fixtures folder> -P check_layers_test.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../support/check_outcome.cmake)
set(check_failures "")

# expect(<fixture> <result: 0 or 1> [<text the output must hold>...]), the
# check run with the ROOMS entries in `rooms`.
set(rooms "base:low,high")
macro(expect fixture result)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURES}/${fixture} "-DFLOORS=base;upper"
            "-DROOMS=${rooms}" -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  check_outcome(${fixture} ${result} "${status}" "${out}${err}" ${ARGN})
endmacro()

expect(ordered 0 "layers: 5 files")
expect(upward 1 "base/low/cell.cpp:2 (room low) includes \"base/high/walk.h\"")
expect(loose 1 "base/stray.cpp lies in no room of base"
               "base/high/walk.cpp:1 (room high) includes \"base/stray.h\"")
expect(unplaced 1 "base/side/ is a room of no place in the order of base")
expect(unread 1 "base/high/ has no README.md")
expect(drifted 1 "base/README.md gives the rooms as high → low, not low → high"
                 "docs/architecture.md gives the rooms of base as low → middle → high, not low → high")
expect(floor_up 1 "base/low/cell.cpp:1 (floor base) includes \"upper/use.h\"")

# A folder inside a floor split into rooms (upper/part), the rest of the
# floor whole: its rooms are held to their order as a split floor's are,
# while the floor's other files, and the rooms themselves, reach the rest
# of the floor and every room of the floor below.
set(rooms "base:low,high;upper/part:bottom,top")
expect(split_folder 0 "layers: 7 files")
expect(split_folder_faults 1
       "upper/part/bottom/frame.cpp:2 (room bottom) includes \"upper/part/top/shape.h\""
       "upper/part/loose.h lies in no room of upper/part"
       "upper/part/top/shape.cpp:1 (room top) includes \"upper/part/loose.h\""
       "upper/part/side/ is a room of no place in the order of upper/part"
       "upper/part/top/ has no README.md"
       "upper/part/README.md gives the rooms as top → bottom, not bottom → top"
       "docs/architecture.md gives the rooms of upper/part as bottom → middle → top, not bottom → top")
# The faults are the split folder's own: the same tree with upper/part
# left whole passes.
set(rooms "base:low,high")
expect(split_folder_faults 0 "layers: 9 files")
# A split folder must lie in a floor.
set(rooms "base:low,high;lower/part:bottom,top")
expect(split_folder 1 "ROOMS entry \"lower/part:bottom,top\" splits lower/part")

if(check_failures)
  message(FATAL_ERROR "${check_failures}")
endif()
message(STATUS "layers check: ordered trees pass, upward, loose, unplaced, unread and drifted ones are refused, "
               "for split floors and for a split folder inside a floor")
