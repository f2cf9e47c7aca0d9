# Helpers shared by every folder's CMakeLists.txt.

# The headers every test file includes; they are parsed once, into the tests'
# precompiled header. (Bigger headers such as the JSON and TOML libraries make
# the header so large that loading it costs more than it saves.)
set(VORLIX_TEST_PCH_HEADERS gtest/gtest.h string vector)

# vorlix_library(NAME SOURCES... [DEPS ...])
# A static library for one folder; headers sit beside the sources and are
# included by their path from the repository root ("plugin-api/log.hpp").
# The sources of a library are compiled in batches of eight, one translation
# unit each (VORLIX_UNITY): the headers they share, the JSON and TOML libraries
# above all, are parsed and their inline code generated once per batch, which
# halves the time to build the libraries. Names local to a source file must
# therefore differ from those of the other files of its folder.
option(VORLIX_UNITY "Compile the sources of each library in batches" ON)

function(vorlix_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VORLIX_UNITY} UNITY_BUILD_BATCH_SIZE 8)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vorlix_test_flags(TARGET)
# The compile flags every test executable shares. Test code itself is not worth
# optimising: it is most of the build time and little of the run time, which the
# optimised libraries take. Every test reuses one precompiled header of
# GoogleTest (vorlix_test_pch); the flags here are the ones that header is
# built with, so that the compiler accepts it.
function(vorlix_test_flags name)
  if(NOT TARGET vorlix_test_pch)
    # A C file of a test (they are rare) reuses a small C header of its own.
    set(text "// Precompiled for every test executable.\n")
    foreach(header IN LISTS VORLIX_TEST_PCH_HEADERS)
      string(APPEND text "#include <${header}>\n")
    endforeach()
    file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/vorlix_test_pch/pch.hpp" CONTENT "${text}")
    file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/vorlix_test_pch/pch.h" CONTENT "#include <stddef.h>\n")
    file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/vorlix_test_pch/stub.cpp" CONTENT "\n")
    file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/vorlix_test_pch/stub.c" CONTENT "\n")
    add_library(vorlix_test_pch OBJECT
      "${CMAKE_BINARY_DIR}/vorlix_test_pch/stub.cpp" "${CMAKE_BINARY_DIR}/vorlix_test_pch/stub.c")
    target_link_libraries(vorlix_test_pch PRIVATE GTest::gtest)
    _vorlix_test_options(vorlix_test_pch)
    target_precompile_headers(vorlix_test_pch PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_BINARY_DIR}/vorlix_test_pch/pch.hpp>"
      "$<$<COMPILE_LANGUAGE:C>:${CMAKE_BINARY_DIR}/vorlix_test_pch/pch.h>")
  endif()
  _vorlix_test_options(${name})
  target_precompile_headers(${name} REUSE_FROM vorlix_test_pch)
endfunction()

function(_vorlix_test_options name)
  # -pthread comes with several libraries (RE2); every test compiles with it
  # so that all can use the one header.
  target_compile_options(${name} PRIVATE -O0 -pthread)
  target_compile_definitions(${name} PRIVATE
    VORLIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# The test files of one executable compile together like the libraries'
# sources (VORLIX_UNITY), by default all in one translation unit (0): the
# headers they share, GoogleTest's above all, are then parsed and their inline
# code generated once per executable instead of once per file (on the larger
# folders, about half what batches of eight cost). Names local to a
# test file (anonymous namespaces, statics, fixtures, using-declarations,
# TEST(Suite, Name)) must therefore differ from those of the other test files
# of its executable; `testnames` (tools/testnames) checks that before anything
# is compiled, so a clash fails the build naming both places.
set(VORLIX_TEST_BATCH_SIZE 0 CACHE STRING "Test files compiled in one translation unit (0: all of an executable)")

# vorlix_test(NAME SOURCES... [DEPS ...] [LABEL unit|e2e|conformance])
# A GoogleTest executable registered with CTest, one CTest test per case.
# Tests labelled "unit" (the default) also run in the sanitizer build. CTest
# runs each case in a process of its own, so the files of one executable
# share no state at run time.
function(vorlix_test name)
  if(NOT VORLIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ${VORLIX_UNITY} UNITY_BUILD_BATCH_SIZE ${VORLIX_TEST_BATCH_SIZE})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  vorlix_test_flags(${name})
  _vorlix_test_names(${name} ${ARG_SOURCES})
  # Test names carry their executable, so equal suite names in two
  # executables never collide.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
    PROPERTIES LABELS ${ARG_LABEL}
               ENVIRONMENT "VORLIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# Runs `testnames` over the C++ sources of test executable NAME, when it has
# several, before they compile.
function(_vorlix_test_names name)
  if(NOT TARGET testnames)
    return()
  endif()
  set(files "")
  foreach(src IN LISTS ARGN)
    if(src MATCHES "\\.cpp$")
      get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${abs}")
      list(APPEND files "${rel}")
    endif()
  endforeach()
  list(LENGTH files count)
  if(count LESS 2)
    return()
  endif()
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${name}.names")
  list(TRANSFORM files PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE deps)
  add_custom_command(OUTPUT "${stamp}"
    COMMAND testnames "${stamp}" ${files}
    DEPENDS testnames ${deps}
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    COMMENT "Checking the names the test files of ${name} define"
    VERBATIM)
  target_sources(${name} PRIVATE "${stamp}")
endfunction()

# vorlix_folder_tests(NAME DIR DEPS...)
# One test executable NAME of every DIR/*_test.cpp.
function(vorlix_folder_tests name dir)
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  if(tests)
    vorlix_test(${name} SOURCES ${tests} DEPS ${ARGN})
  endif()
endfunction()

# vorlix_folder_library(NAME PREFIX DEPS...)
# The library of a folder and its subfolders: every .cpp outside tests/ forms
# NAME, and every tests/*_test.cpp below the folder goes into one test
# executable PREFIX_tests. A new source or test file needs no CMake edit.
function(vorlix_folder_library name prefix)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/tests/")
  vorlix_library(${name} SOURCES ${sources} DEPS ${ARGN})
  vorlix_folder_test_files(tests)
  if(tests)
    vorlix_test(${prefix}_tests SOURCES ${tests} DEPS ${name})
  endif()
endfunction()

# vorlix_folder_test_files(VAR)
# Every tests/*_test.cpp below the current folder, in VAR.
function(vorlix_folder_test_files var)
  set(tests "")
  if(VORLIX_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
    list(FILTER tests INCLUDE REGEX "/tests/[^/]*_test\\.cpp$")
  endif()
  set(${var} ${tests} PARENT_SCOPE)
endfunction()

# vorlix_language(DIR [DEPS ...])
# The library vorlix_lang_<DIR> of one language folder under plugins/languages,
# with its tests; it links the common plugin libraries, the folders shared by
# several languages (shared/, cfamily/, ecmascript/) when they hold code, and DEPS.
function(vorlix_language dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(deps ${lang_common} ${ARG_DEPS})
  foreach(shared shared cfamily ecmascript)
    if(TARGET vorlix_lang_${shared} AND NOT dir STREQUAL shared)
      list(APPEND deps vorlix_lang_${shared})
    endif()
  endforeach()
  vorlix_folder_library(vorlix_lang_${dir} lang_${dir} ${deps})
endfunction()
