# Fails unless the docs checker CHECKER, run with ARGS (separated by |) from
# the top of the checkout SOURCE_DIR, exits with status 1 and prints every
# line of EXPECT (separated by |) whole, among its other lines.
#   cmake -DCHECKER=... -DSOURCE_DIR=... -DARGS=... -DEXPECT=... -P check_docs_fails.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" expected "${EXPECT}")
execute_process(COMMAND ${CHECKER} ${args} WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
set(problems "")
if(NOT status STREQUAL "1")
  string(APPEND problems "\n  exit status ${status}, not 1")
endif()
foreach(line IN LISTS expected)
  string(FIND "\n${output}" "\n${line}\n" at)
  if(at EQUAL -1)
    string(APPEND problems "\n  no line: ${line}")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${CHECKER} ${args}:${problems}\nit printed:\n${output}")
endif()
