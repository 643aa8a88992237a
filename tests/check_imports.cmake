# Fails unless PROGRAM imports exactly KERNEL32.dll and msvcrt.dll, the DLLs
# that every Windows has (and docs/building.md names), so that it runs with no
# compiler runtime DLLs beside it.
#   cmake -DOBJDUMP=... -DPROGRAM=... -P check_imports.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
set(dlls "")
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  message(STATUS "${PROGRAM} imports ${dll}")
  list(APPEND dlls "${dll}")
endforeach()
list(REMOVE_DUPLICATES dlls)
list(SORT dlls)
if(NOT dlls STREQUAL "kernel32.dll;msvcrt.dll")
  message(FATAL_ERROR "${PROGRAM} imports [${dlls}], not exactly kernel32.dll and msvcrt.dll")
endif()
