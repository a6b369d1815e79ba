# Runs "survey" on FILE and requires a clean exit with exactly the expected lines: VERDICT,
# then, when ENABLED is given (a consistent file), whether the correction is enabled.
# EMULATOR: how a cross build's programs are started, "|" between its words.
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} "${CLI}" survey "${FILE}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(expected "${VERDICT}\n")
if(DEFINED ENABLED)
  string(APPEND expected "Dead time correction enabled: ${ENABLED}\n")
endif()
if(NOT result EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL expected)
  message(FATAL_ERROR "survey of ${FILE}: exit ${result}\n"
    "expected:\n${expected}got:\n${out}stderr:\n${err}")
endif()
