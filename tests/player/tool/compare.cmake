# Runs torva-play with ARGS (a ;-list) and compares its standard output
# with the file EXPECTED and its exit code with CODE. With STDERR set, the
# error output must contain that text.
execute_process(
  COMMAND ${TOOL} ${ARGS}
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE code)
file(READ ${CMAKE_CURRENT_LIST_DIR}/${EXPECTED} expected)
if(NOT out STREQUAL expected)
  file(WRITE ${OUTPUT_FILE} "${out}")
  message(FATAL_ERROR "output differs from ${EXPECTED}; it was written to ${OUTPUT_FILE}\n${err}")
endif()
if(NOT code EQUAL CODE)
  message(FATAL_ERROR "exit code ${code}, expected ${CODE}\n${err}")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
  message(FATAL_ERROR "error output lacks \"${STDERR}\": ${err}")
endif()
