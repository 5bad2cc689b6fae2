# Runs the export check on the small header and symbol lists under
# fixtures/ and fails unless each passes or is refused as expected, naming
# the fault.
#
#   cmake -DCHECK=<check_exports.cmake> -DFIXTURES=<fixtures folder> -P check_exports_test.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../support/check_outcome.cmake)
set(check_failures "")

# expect(<symbol list> <result: 0 or 1> [<text the output must hold>...])
macro(expect symbols result)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSYMBOLS=${FIXTURES}/${symbols} -DHEADER=${FIXTURES}/header.h -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  check_outcome(${symbols} ${result} "${status}" "${out}${err}" ${ARGN})
endmacro()

expect(exported.txt 0 "3 exported symbols, all public; 3 declared functions, all exported")
expect(only_in_comment.txt 1 "exported symbol not declared in quorvel.h: quorvel_only_in_comment"
                             "exported symbol not declared in quorvel.h: quorvel_line_commented")
expect(not_exported.txt 1 "declared in quorvel.h but not exported: quorvel_second")
expect(foreign.txt 1 "unexpected exported symbol: _ZN2qv10parse_textEPKcm"
                     "unexpected exported symbol: xml_read_name")

if(check_failures)
  message(FATAL_ERROR "${check_failures}")
endif()
message(STATUS "export check: a matching list passes; names only in comments, declarations not exported and foreign symbols are refused")
