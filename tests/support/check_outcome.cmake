# The shared step of the tests that run a check script on fixtures: records
# a failure in check_failures (of the caller's scope) unless the run exited
# as expected and its output holds every wanted text.
#
#   check_outcome(<label> <expected: 0 or 1> <exit status> <output> [<wanted text>...])
function(check_outcome label expected status text)
  if(status EQUAL 0)
    set(got 0)
  else()
    set(got 1)
  endif()
  if(NOT got EQUAL expected)
    string(APPEND check_failures "${label}: expected ${expected}, got ${got}:\n${text}\n")
  endif()
  foreach(wanted IN LISTS ARGN)
    string(FIND "${text}" "${wanted}" at)
    if(at EQUAL -1)
      string(APPEND check_failures "${label}: output lacks \"${wanted}\":\n${text}\n")
    endif()
  endforeach()
  set(check_failures "${check_failures}" PARENT_SCOPE)
endfunction()
