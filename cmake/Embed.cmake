# Compiles real files of the tree into the binary as byte arrays keyed by their
# path relative to the repository root (or by an explicit key), with a lookup.
#
# vorlix_embed(TARGET name FUNCTION ns::fn
#              [GLOBS pattern...]        # relative to the repository root
#              [EXCLUDE regex...]        # paths the globs find that stay out
#              [FILES key=path ...])     # explicit key for a file outside the tree
#
# Entries with identical bytes share one stored copy.
#
# The generated library defines `const embed::Table& ns::fn()`; declare it
# where it is used and include "platform/embed/embed.hpp".
function(vorlix_embed)
  cmake_parse_arguments(ARG "" "TARGET;FUNCTION" "GLOBS;EXCLUDE;FILES" ${ARGN})
  set(lines "")
  set(deps "")
  foreach(pattern IN LISTS ARG_GLOBS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}"
         "${CMAKE_SOURCE_DIR}/${pattern}")
    foreach(rel IN LISTS found)
      # Tests and their data are never part of the program.
      if(rel MATCHES "(^|/)tests/")
        continue()
      endif()
      set(excluded FALSE)
      foreach(regex IN LISTS ARG_EXCLUDE)
        if(rel MATCHES "${regex}")
          set(excluded TRUE)
        endif()
      endforeach()
      if(excluded)
        continue()
      endif()
      string(APPEND lines "${rel}\t${CMAKE_SOURCE_DIR}/${rel}\n")
      list(APPEND deps "${CMAKE_SOURCE_DIR}/${rel}")
    endforeach()
  endforeach()
  foreach(pair IN LISTS ARG_FILES)
    string(FIND "${pair}" "=" eq)
    string(SUBSTRING "${pair}" 0 ${eq} key)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${pair}" ${from} -1 path)
    string(APPEND lines "${key}\t${path}\n")
    list(APPEND deps "${path}")
  endforeach()
  set(manifest "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.manifest")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.cpp")
  file(CONFIGURE OUTPUT "${manifest}" CONTENT "${lines}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND embedgen "${manifest}" "${output}" "${ARG_FUNCTION}"
    DEPENDS embedgen "${manifest}" ${deps}
    COMMENT "Embedding ${ARG_TARGET}"
    VERBATIM)
  add_library(${ARG_TARGET} STATIC "${output}")
  target_link_libraries(${ARG_TARGET} PUBLIC vorlix_embed)
endfunction()
