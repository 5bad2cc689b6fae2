# Fails when the shared library exports anything but the public quorvel_*
# functions, exports a function the public header does not declare, or
# lacks a function the header declares.
#
#   cmake -DLIB=<libquorvel.so> -DHEADER=<quorvel.h> -P check_exports.cmake
#   cmake -DSYMBOLS=<file of nm -D lines> -DHEADER=<header> -P check_exports.cmake
#
# A function counts as declared only by a QUORVEL_API declaration outside
# comments: a name a comment mentions declares nothing.
if(DEFINED SYMBOLS)
  file(READ ${SYMBOLS} symbols)
else()
  execute_process(COMMAND nm -D --defined-only ${LIB}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIB}")
  endif()
endif()

# The header without its comments (block comments, then line comments),
# its QUORVEL_API declarations and the names they declare.
file(READ ${HEADER} header_text)
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " header_code "${header_text}")
string(REGEX REPLACE "//[^\n]*" "" header_code "${header_code}")
string(REGEX MATCHALL "QUORVEL_API[^;]*;" declarations "${header_code}")
set(declared "")
foreach(declaration IN LISTS declarations)
  if(declaration MATCHES "(quorvel_[a-z0-9_]+)[ \t\n]*\\(")
    list(APPEND declared ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES declared)
if(NOT declared)
  message(FATAL_ERROR "no QUORVEL_API declarations found in ${HEADER}")
endif()

string(REPLACE "\n" ";" lines "${symbols}")
set(exported "")
set(faults "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  string(REGEX REPLACE "@.*$" "" name "${name}")
  if(NOT name MATCHES "^quorvel_[a-z0-9_]+$")
    string(APPEND faults "unexpected exported symbol: ${name}\n")
    continue()
  endif()
  list(APPEND exported ${name})
  list(FIND declared ${name} at)
  if(at EQUAL -1)
    string(APPEND faults "exported symbol not declared in quorvel.h: ${name}\n")
  endif()
endforeach()
if(NOT exported)
  string(APPEND faults "no quorvel_* symbols exported\n")
endif()
foreach(name IN LISTS declared)
  list(FIND exported ${name} at)
  if(at EQUAL -1)
    string(APPEND faults "declared in quorvel.h but not exported: ${name}\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
list(LENGTH exported count)
list(LENGTH declared declared_count)
message(STATUS "${count} exported symbols, all public; ${declared_count} declared functions, all exported")
