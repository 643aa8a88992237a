# Fails when groff has anything to say of the manual page PAGE: groff's exit
# status stays 0 after a warning, so its messages are what count.
execute_process(COMMAND ${GROFF} -ww -z -man ${PAGE}
  RESULT_VARIABLE status ERROR_VARIABLE messages OUTPUT_VARIABLE output)
if(NOT status EQUAL 0 OR NOT messages STREQUAL "" OR NOT output STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE}: status ${status}\n${messages}${output}")
endif()
