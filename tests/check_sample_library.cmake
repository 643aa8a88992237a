# Fails unless vantrel-import packs the text art ART into exactly the
# sample library SAMPLE.DAT and SAMPLE.NAM.
#   cmake -DIMPORT=... -DART=... -DSAMPLE=... -DWORK=... -P check_sample_library.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${EMULATOR} "${IMPORT}" -o "${WORK}/PACKED" "${ART}"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "vantrel-import failed with status ${status}:\n${err}")
endif()
foreach(suffix DAT NAM)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/PACKED.${suffix}" "${SAMPLE}.${suffix}"
    RESULT_VARIABLE different)
  if(NOT different STREQUAL "0")
    message(FATAL_ERROR "${SAMPLE}.${suffix} is not what vantrel-import packs from ${ART}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
