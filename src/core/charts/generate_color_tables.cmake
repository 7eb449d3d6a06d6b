# Turns the colour tables in resources/data/ into a C++ source for the chart engine.
# Usage: cmake -DDATA_DIR=<resources/data> -DOUTPUT=<file.cpp> -P generate_color_tables.cmake

function(named_color_array variable file)
  file(STRINGS "${file}" lines)
  list(POP_FRONT lines)
  set(body "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^\t]+)\t#([0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F])$")
      set(name "${CMAKE_MATCH_1}")
      set(hex "${CMAKE_MATCH_2}")
      # The settings look names up as typed after folding to lower case (core/settings/color_names.cpp).
      string(TOLOWER "${name}" lower)
      if(NOT name STREQUAL lower)
        message(FATAL_ERROR "colour names are written in lower case in ${file}: ${line}")
      endif()
      string(APPEND body "    {\"${name}\", 0x${hex}u},\n")
    else()
      message(FATAL_ERROR "bad colour line in ${file}: ${line}")
    endif()
  endforeach()
  set(${variable} "${body}" PARENT_SCOPE)
endfunction()

named_color_array(xkcd "${DATA_DIR}/xkcd_colors.tsv")
named_color_array(css4 "${DATA_DIR}/css4_colors.tsv")

# Colour maps: whole-file regular expressions are much faster than a loop over 20,000 lines.
file(READ "${DATA_DIR}/colormaps.tsv" maps)
string(REGEX REPLACE "^map\tindex\thex\n" "" maps "${maps}")
string(REGEX REPLACE "([A-Za-z0-9_]+)\t0\t#([0-9a-fA-F]+)\n" "}},\n    {\"\\1\", {0x\\2u," maps "${maps}")
string(REGEX REPLACE "[A-Za-z0-9_]+\t[0-9]+\t#([0-9a-fA-F]+)\n" "0x\\1u," maps "${maps}")
string(REGEX REPLACE "^}},\n" "" maps "${maps}")
string(APPEND maps "}},\n")

file(WRITE "${OUTPUT}.tmp" "// Generated from resources/data/*.tsv by generate_color_tables.cmake; do not edit.
#include \"core/charts/color_tables.h\"

namespace vantric::detail {

const NamedColor XKCD_COLORS[] = {
${xkcd}};
const std::size_t XKCD_COLOR_COUNT = sizeof(XKCD_COLORS) / sizeof(XKCD_COLORS[0]);

const NamedColor CSS4_COLORS[] = {
${css4}};
const std::size_t CSS4_COLOR_COUNT = sizeof(CSS4_COLORS) / sizeof(CSS4_COLORS[0]);

const ColormapSamples COLORMAP_SAMPLES[] = {
${maps}};
const std::size_t COLORMAP_SAMPLE_COUNT = sizeof(COLORMAP_SAMPLES) / sizeof(COLORMAP_SAMPLES[0]);

}  // namespace vantric::detail
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
