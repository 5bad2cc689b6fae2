# Runs the floor and room check on the small trees under fixtures/ and
# fails unless each passes or is refused as expected, naming the fault.
#
#   cmake -DCHECK=<check_layers.cmake> -DFIXTURES=<fixtures folder> -P check_layers_test.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../support/check_outcome.cmake)
set(check_failures "")

# expect(<fixture> <result: 0 or 1> [<text the output must hold>...])
macro(expect fixture result)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURES}/${fixture} "-DFLOORS=base;upper"
            "-DROOMS=base:low,high" -P ${CHECK}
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

if(check_failures)
  message(FATAL_ERROR "${check_failures}")
endif()
message(STATUS "layers check: ordered trees pass, upward, loose, unplaced, unread and drifted ones are refused")
