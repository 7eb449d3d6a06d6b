# One place that gives every target the same language level, warnings and test settings.

function(vantric_set_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(VANTRIC_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# vantric_add_library(name FOLDER dir [QT] [DEPS libs...])
# Collects every .cpp/.h under FOLDER, so a new file in a subsystem folder needs no list edit.
function(vantric_add_library name)
  cmake_parse_arguments(ARG "" "FOLDER;ALIAS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${ARG_FOLDER}/*.cpp" "${ARG_FOLDER}/*.h" "${ARG_FOLDER}/*.qrc")
  add_library(${name} STATIC ${sources})
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  vantric_set_warnings(${name})
  if(ARG_ALIAS)
    add_library(Vantric::${ARG_ALIAS} ALIAS ${name})
  endif()
endfunction()

# vantric_add_test(name FOLDER dir DEPS libs... [LABELS labels...] [TIMEOUT seconds])
function(vantric_add_test name)
  cmake_parse_arguments(ARG "" "FOLDER;TIMEOUT" "DEPS;LABELS" ${ARGN})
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
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VANTRIC_TEST_DATA_DIR=${PROJECT_SOURCE_DIR}/tests/data"
    LABELS "${ARG_LABELS}")
endfunction()
