# Fails when a source file under src/ includes across the layers the wrong way. Run by CTest as the
# `layering.include_roots` test:
#   cmake -DSOURCE_DIR=<tree holding src/> -P check_layering.cmake
# Each finding names the file, the line and the include, one per line, so that an editor can jump
# to it. The tests under tests/ may include anything and are not read.

cmake_minimum_required(VERSION 3.25)

# Which include roots each layer may use: the first path component of a project include
# ("core/data/table.h" -> core), or Qt for Qt's own headers (<QString>, <QtGui/QImage>,
# <qglobal.h>). Other system headers (the standard library, Eigen, Boost) are the build's business:
# a layer that does not link a library does not find its headers. This table is the one statement
# of the layering; docs/ARCHITECTURE.md describes it and the build's per-layer include folders
# (cmake/VantricHelpers.cmake) follow the same arrows.
set(layers core render gui cli app)
set(allowed_core core)
set(allowed_render core render Qt)
set(allowed_gui core render gui Qt)
set(allowed_cli core render cli Qt)
set(allowed_app core render gui app Qt)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree holding src/> -P check_layering.cmake")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(src "${SOURCE_DIR}/src")
if(NOT IS_DIRECTORY "${src}")
  message(FATAL_ERROR "no src/ folder in ${SOURCE_DIR}")
endif()

# The root an include names, or "" for a system header that is not Qt's.
function(include_root out file_dir delimiter path)
  string(REGEX MATCH "^[^/]+" first "${path}")
  if(delimiter STREQUAL "\"")
    # A quoted include is looked up beside the including file first, as the compiler does; one
    # that resolves there belongs to the layer of the folder it lands in ("../gui/x.h" included
    # from core is still gui).
    if(EXISTS "${file_dir}/${path}" AND NOT IS_DIRECTORY "${file_dir}/${path}")
      get_filename_component(resolved "${file_dir}/${path}" ABSOLUTE)
      file(RELATIVE_PATH relative "${src}" "${resolved}")
      string(REGEX MATCH "^[^/]+" first "${relative}")
      if(relative MATCHES "^[.][.]/" OR NOT relative MATCHES "/")
        set(first "outside src")
      endif()
    endif()
    set(${out} "${first}" PARENT_SCOPE)
  elseif(first IN_LIST layers)
    set(${out} "${first}" PARENT_SCOPE)  # <core/...> is a project include all the same
  elseif(first MATCHES "^Q" OR first MATCHES "^q[a-z0-9_]*[.]h$")
    set(${out} Qt PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${src}" "${src}/*.cpp" "${src}/*.h")
list(SORT files)
set(findings "")
set(count 0)
foreach(relative_file IN LISTS files)
  string(REGEX MATCH "^[^/]+" layer "${relative_file}")
  if(NOT layer IN_LIST layers OR NOT relative_file MATCHES "/")
    continue()  # src/CMakeLists.txt and the like
  endif()
  set(file "${src}/${relative_file}")
  get_filename_component(file_dir "${file}" DIRECTORY)
  # Line by line with the line numbers: file(STRINGS) would drop the empty lines and with them
  # the numbering. A CMake list would join lines at a backslash or an open square bracket and
  # split them at a semicolon; none of the three matters to an include line, so they go first.
  file(READ "${file}" content)
  if(NOT content MATCHES "#[ \t]*include")
    continue()
  endif()
  string(REGEX REPLACE "[][;\\]" "_" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(delimiter "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    include_root(root "${file_dir}" "${delimiter}" "${path}")
    if(root STREQUAL "" OR root IN_LIST allowed_${layer})
      continue()
    endif()
    if(delimiter STREQUAL "\"")
      set(shown "\"${path}\"")
    else()
      set(shown "<${path}>")
    endif()
    string(REPLACE ";" ", " may "${allowed_${layer}}")
    if(root IN_LIST layers OR root STREQUAL "Qt")
      set(why " (${root}): ${layer} may include ${may} only")
    else()
      set(why ": names no layer; a quoted include starts with the folder of its layer")
    endif()
    string(APPEND findings "  src/${relative_file}:${line_number}: #include ${shown}${why}\n")
    math(EXPR count "${count} + 1")
  endforeach()
endforeach()

if(count GREATER 0)
  message(FATAL_ERROR "${count} include(s) cross the layers the wrong way "
                      "(core <- render <- gui, cli; see docs/ARCHITECTURE.md):\n${findings}")
endif()
list(LENGTH files file_count)
message(STATUS "layering: ${file_count} files under src/ include only what their layer may")
