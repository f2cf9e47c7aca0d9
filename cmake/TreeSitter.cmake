# The tree-sitter C runtime and the nine grammars, from the npm packages pinned
# in third_party/package.json. Each becomes its own static library, compiled at
# -O2 without our warnings or sanitizers: they are large generated C files and
# are compiled once per build directory, never per test.

set(_nm "${VORLIX_NODE_MODULES}")
if(NOT EXISTS "${_nm}/tree-sitter/vendor/tree-sitter/lib/src/lib.c")
  message(FATAL_ERROR
    "tree-sitter sources not found under ${_nm}; run scripts/setup "
    "(npm ci --ignore-scripts --legacy-peer-deps in third_party/)")
endif()

function(_vorlix_grammar_flags target)
  set_target_properties(${target} PROPERTIES C_STANDARD 11 POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -O2 -w)
  # Never instrument third-party parsers, even in the sanitizer build.
  target_compile_options(${target} PRIVATE -fno-sanitize=all)
endfunction()

add_library(ts_runtime STATIC "${_nm}/tree-sitter/vendor/tree-sitter/lib/src/lib.c")
target_include_directories(ts_runtime
  PUBLIC "${_nm}/tree-sitter/vendor/tree-sitter/lib/include"
  PRIVATE "${_nm}/tree-sitter/vendor/tree-sitter/lib/src")
target_compile_definitions(ts_runtime PRIVATE _POSIX_C_SOURCE=200112L _DEFAULT_SOURCE)
_vorlix_grammar_flags(ts_runtime)

# The grammars are compiled the same way in every build directory, so one
# directory can link the archives another has built (the sanitizer build takes
# them from build/): VORLIX_GRAMMARS_FROM names that directory. A grammar whose
# archive is not there when CMake runs is compiled here as usual.
set(VORLIX_GRAMMARS_FROM "" CACHE PATH
    "Build directory whose compiled grammar archives (libts_<name>.a) are linked instead of compiling the grammars")

# vorlix_grammar(NAME SRC_DIR [EXTRA_INCLUDE])
function(vorlix_grammar name src)
  set(built "${VORLIX_GRAMMARS_FROM}/${CMAKE_STATIC_LIBRARY_PREFIX}ts_${name}${CMAKE_STATIC_LIBRARY_SUFFIX}")
  if(VORLIX_GRAMMARS_FROM AND EXISTS "${built}")
    add_library(ts_${name} STATIC IMPORTED GLOBAL)
    set_target_properties(ts_${name} PROPERTIES IMPORTED_LOCATION "${built}")
    target_link_libraries(ts_${name} INTERFACE ts_runtime)
    return()
  endif()
  set(files "${src}/parser.c")
  if(EXISTS "${src}/scanner.c")
    list(APPEND files "${src}/scanner.c")
  endif()
  add_library(ts_${name} STATIC ${files})
  target_include_directories(ts_${name} PRIVATE "${src}" ${ARGN})
  target_link_libraries(ts_${name} PUBLIC ts_runtime)
  _vorlix_grammar_flags(ts_${name})
endfunction()

vorlix_grammar(rust       "${_nm}/tree-sitter-rust/src")
vorlix_grammar(python     "${_nm}/tree-sitter-python/src")
vorlix_grammar(javascript "${_nm}/tree-sitter-javascript/src")
vorlix_grammar(typescript "${_nm}/tree-sitter-typescript/typescript/src" "${_nm}/tree-sitter-typescript")
vorlix_grammar(tsx        "${_nm}/tree-sitter-typescript/tsx/src" "${_nm}/tree-sitter-typescript")
vorlix_grammar(go         "${_nm}/tree-sitter-go/src")
vorlix_grammar(c          "${_nm}/tree-sitter-c/src")
vorlix_grammar(cpp        "${_nm}/tree-sitter-cpp/src")
vorlix_grammar(c_sharp    "${_nm}/tree-sitter-c-sharp/src")

add_library(ts_grammars INTERFACE)
target_link_libraries(ts_grammars INTERFACE
  ts_rust ts_python ts_javascript ts_typescript ts_tsx ts_go ts_c ts_cpp ts_c_sharp)
