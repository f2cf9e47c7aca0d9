# The conformance runner given data that is not all there: each case must end
# with a failing status and name what is missing, never pass with fewer cases.
# Run by CTest: cmake -DRUNNER=... -DDATA=... -DSCRATCH=... -P this file.
file(REMOVE_RECURSE "${SCRATCH}")

# A folder with every file of DATA but the one named, or with that file
# replaced by CONTENT when one is given.
function(make_data folder leave_out content)
  file(MAKE_DIRECTORY "${folder}")
  file(GLOB files "${DATA}/*.json")
  foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    if(NOT name STREQUAL leave_out)
      file(COPY "${file}" DESTINATION "${folder}")
    elseif(NOT content STREQUAL "")
      file(WRITE "${folder}/${name}" "${content}")
    endif()
  endforeach()
endfunction()

make_data("${SCRATCH}/without_a_file" "lists.json" "")
make_data("${SCRATCH}/with_an_empty_file" "lists.json" "{\"name\": \"lists\", \"sections\": []}")
make_data("${SCRATCH}/with_a_broken_file" "lists.json" "{\"name\": \"lists\", \"sect")
file(MAKE_DIRECTORY "${SCRATCH}/empty")

# Each case: the data folder, then the text the output must hold.
set(cases
  "${SCRATCH}/absent|data directory ${SCRATCH}/absent not found"
  "${SCRATCH}/empty|MISSING DATA ${SCRATCH}/empty/basic.json cannot be read"
  "${SCRATCH}/without_a_file|MISSING DATA ${SCRATCH}/without_a_file/lists.json cannot be read"
  "${SCRATCH}/with_an_empty_file|MISSING DATA ${SCRATCH}/with_an_empty_file/lists.json holds no case"
  "${SCRATCH}/with_a_broken_file|MISSING DATA ${SCRATCH}/with_a_broken_file/lists.json is not a file of cases")

set(failed "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 folder)
  list(GET parts 1 expected)
  execute_process(COMMAND "${RUNNER}" "${folder}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}" "${expected}" at)
  if(status EQUAL 0 OR at EQUAL -1)
    string(APPEND failed "\n${folder}: status ${status}, expected a failure saying \"${expected}\"; output:\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
if(NOT failed STREQUAL "")
  message(FATAL_ERROR "the conformance runner passed data that is not all there:${failed}")
endif()
