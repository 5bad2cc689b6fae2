# run_checked(<message> COMMAND ...): runs the command and stops the test
# with the message when it fails.
function(run_checked message)
  cmake_parse_arguments(PARSE_ARGV 1 RUN "" "" "COMMAND")
  execute_process(COMMAND ${RUN_COMMAND} RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${message}: ${rc}")
  endif()
endfunction()
