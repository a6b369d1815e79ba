# Runs the generator into an empty directory and compares each file it makes with the
# committed one, byte for byte. A stale copy from an earlier run can never pass.
file(REMOVE_RECURSE "${OUTPUT_DIR}")
# EMULATOR: how a cross build's programs are started, "|" between its words.
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} "${GENERATOR}" "${OUTPUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_examples failed: ${result}")
endif()

set(differing "")
foreach(name IN LISTS FILES)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
    "${OUTPUT_DIR}/${name}" "${COMMITTED_DIR}/${name}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differing "${name}")
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "regenerated files differ from the committed ones: ${differing}\n"
    "run make_examples ${COMMITTED_DIR} and review the change")
endif()
