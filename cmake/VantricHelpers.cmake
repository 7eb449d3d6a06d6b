# One place that gives every target the same language level, warnings and test settings.

set(VANTRIC_TEST_TIMEOUT_SCALE 1 CACHE STRING "Factor on every test's time-out (a sanitizer build runs slower)")

function(vantric_set_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(VANTRIC_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# vantric_layer_include_dir(variable layer)
# Sets `variable` to a folder in the build tree that holds one entry, a link named `layer` to
# src/<layer>. A target given that folder finds "<layer>/..." and no other layer's headers; as each
# library hands its folder on to what links it, a target sees the headers of its own layer and of
# the layers it links, no more: core cannot include "render/..." or "gui/...", render cannot include
# "gui/...", and nothing but the command line finds "cli/...". (Qt's headers follow the same rule
# through the Qt targets a layer links: core links none.) Where the file system has no symbolic
# links the folder is src/ itself and the layering test (cmake/check_layering.cmake) is the guard.
function(vantric_layer_include_dir variable layer)
  set(folder "${PROJECT_BINARY_DIR}/include_roots/${layer}")
  set(target "${PROJECT_SOURCE_DIR}/src/${layer}")
  set(link "${folder}/${layer}")
  if(IS_SYMLINK "${link}")
    file(READ_SYMLINK "${link}" current)
    if(NOT current STREQUAL target)
      file(REMOVE "${link}")
    endif()
  endif()
  if(NOT IS_SYMLINK "${link}")
    file(MAKE_DIRECTORY "${folder}")
    file(CREATE_LINK "${target}" "${link}" RESULT status SYMBOLIC)
    if(NOT status EQUAL 0)
      message(STATUS "No symbolic link for the ${layer} include folder (${status}): every target sees all of src/")
      set(${variable} "${PROJECT_SOURCE_DIR}/src" PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${variable} "${folder}" PARENT_SCOPE)
endfunction()

# vantric_add_library(name FOLDER dir [QT] [DEPS libs...])
# Collects every .cpp/.h under FOLDER, so a new file in a subsystem folder needs no list edit. FOLDER
# is a layer's folder (src/core, src/render, src/gui), whose include folder the library gets.
function(vantric_add_library name)
  cmake_parse_arguments(ARG "" "FOLDER;ALIAS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${ARG_FOLDER}/*.cpp" "${ARG_FOLDER}/*.h" "${ARG_FOLDER}/*.qrc")
  add_library(${name} STATIC ${sources})
  target_compile_features(${name} PUBLIC cxx_std_20)
  get_filename_component(layer "${ARG_FOLDER}" NAME)
  vantric_layer_include_dir(include_dir ${layer})
  target_include_directories(${name} PUBLIC "${include_dir}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  vantric_set_warnings(${name})
  if(ARG_ALIAS)
    add_library(Vantric::${ARG_ALIAS} ALIAS ${name})
  endif()
endfunction()

# vantric_add_test(name FOLDER dir DEPS libs... LABEL label [TIMEOUT seconds]
#                  [SLOW case-regex... [SLOW_TIMEOUT seconds]])
# Every GoogleTest case becomes its own CTest test named "<label>.<Suite>.<case>", so that a failure
# or a hang names its case and `ctest -j` spreads the cases over the cores. The cases are listed
# when ctest runs (PRE_TEST), so building runs nothing. Each case gets the label, the time-out
# (default 60 s) and the offscreen platform; cases whose name (without the label) matches one of
# the SLOW regular expressions also get the label `slow`, SLOW_TIMEOUT (default 300 s) and an
# early start.
function(vantric_add_test name)
  cmake_parse_arguments(ARG "" "FOLDER;LABEL;TIMEOUT;SLOW_TIMEOUT" "DEPS;SLOW" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_FOLDER}/*.cpp" "${ARG_FOLDER}/*.h")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VANTRIC_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    VANTRIC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  vantric_set_warnings(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  if(NOT ARG_SLOW_TIMEOUT)
    set(ARG_SLOW_TIMEOUT 300)
  endif()
  # A sanitizer build runs several times slower; its preset scales every time-out instead of
  # leaving cases out.
  math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${VANTRIC_TEST_TIMEOUT_SCALE}")
  math(EXPR ARG_SLOW_TIMEOUT "${ARG_SLOW_TIMEOUT} * ${VANTRIC_TEST_TIMEOUT_SCALE}")

  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_PREFIX "${ARG_LABEL}."
    TEST_LIST ${name}_CASES
    # Names as GoogleTest gives them ("Suite/Fixture.case/0" or the case's own parameter name):
    # a printed parameter value can hold addresses, which would rename the case at every listing.
    NO_PRETTY_VALUES NO_PRETTY_TYPES
    EXTRA_ARGS --gtest_color=no)

  # gtest_discover_tests splits property values at every semicolon on their way into the generated
  # file, so a list (two environment variables, two labels) cannot pass through its PROPERTIES.
  # The properties are set instead by a file that CTest reads after the listed cases.
  set(label "${ARG_LABEL}")
  set(timeout ${ARG_TIMEOUT})
  set(slow_timeout ${ARG_SLOW_TIMEOUT})
  set(environment "QT_QPA_PLATFORM=offscreen;VANTRIC_TEST_DATA_DIR=${PROJECT_SOURCE_DIR}/tests/data")
  set(slow_patterns "${ARG_SLOW}")
  string(CONFIGURE [==[
foreach(test IN LISTS @name@_CASES)
  set_tests_properties("${test}" PROPERTIES
    LABELS [=[@label@]=] TIMEOUT @timeout@ ENVIRONMENT [=[@environment@]=])
endforeach()
# A slow pattern that no longer names a case (renamed, removed) says so instead of going quiet.
set(slow_patterns [=[@slow_patterns@]=])
foreach(pattern IN LISTS slow_patterns)
  set(found FALSE)
  foreach(test IN LISTS @name@_CASES)
    if(test MATCHES "^@label@[.](${pattern})$")
      # A high cost starts it early, so that it does not run alone at the end of a parallel run.
      set_tests_properties("${test}" PROPERTIES LABELS [=[@label@;slow]=] TIMEOUT @slow_timeout@ COST 1000)
      set(found TRUE)
    endif()
  endforeach()
  if(@name@_CASES AND NOT found)
    message(WARNING "@name@: no test case matches the slow pattern '${pattern}'")
  endif()
endforeach()
]==] properties @ONLY)
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake" "${properties}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
endfunction()
