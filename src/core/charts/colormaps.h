#pragma once
// The 77 colour maps offered for a colour grid, and their evaluation.

#include <array>
#include <optional>
#include <string_view>

#include "core/charts/colors.h"

namespace vantric {

struct ColormapChoice {
    std::string_view display_name;
    std::string_view id;  // the published map identifier
};

// Menu order: the uniform, sequential, diverging, cyclic and qualitative families, then the rest.
inline constexpr std::array<ColormapChoice, 77> COLORMAPS = {{
    {"viridis (uniform)", "viridis"},
    {"plasma (uniform)", "plasma"},
    {"inferno (uniform)", "inferno"},
    {"magma (uniform)", "magma"},
    {"cividis (uniform)", "cividis"},
    {"greys (sequential light-to-dark)", "Greys"},
    {"purples (sequential light-to-dark)", "Purples"},
    {"blues (sequential light-to-dark)", "Blues"},
    {"greens (sequential light-to-dark)", "Greens"},
    {"oranges (sequential light-to-dark)", "Oranges"},
    {"reds (sequential light-to-dark)", "Reds"},
    {"yellow-orange-brown (sequentia light-to-dark)", "YlOrBr"},
    {"yellow-orange-red (sequential light-to-dark)", "YlOrRd"},
    {"orange-red (sequential light-to-dark)", "OrRd"},
    {"purple-red (sequential light-to-dark)", "PuRd"},
    {"red-purple (sequential light-to-dark)", "RdPu"},
    {"blue-purple (sequential light-to-dark)", "BuPu"},
    {"green-blue (sequential light-to-dark)", "GnBu"},
    {"purple-blue (sequential light-to-dark)", "PuBu"},
    {"yellow-green-blue (sequential light-to-dark)", "YlGnBu"},
    {"purple-blue-green (sequential light-to-dark)", "PuBuGn"},
    {"blue-green (sequential light-to-dark)", "BuGn"},
    {"yellow-green (sequential light-to-dark)", "YlGn"},
    {"gray (sequential)", "gray"},
    {"bone (sequential)", "bone"},
    {"pink (sequential)", "pink"},
    {"spring (sequential)", "spring"},
    {"summer (sequential)", "summer"},
    {"autumn (sequential)", "autumn"},
    {"winter (sequential)", "winter"},
    {"cool (sequential)", "cool"},
    {"wistia (sequential)", "Wistia"},
    {"hot (black-red-yellow-white) (sequential)", "hot"},
    {"hot (black-orange-white) (sequential)", "afmhot"},
    {"GIST/Yorick heat (sequential)", "gist_heat"},
    {"copper (sequential)", "copper"},
    {"pink-white-green (diverging)", "PiYG"},
    {"purple-white-green (diverging)", "PRGn"},
    {"brown-white-green (diverging)", "BrBG"},
    {"orange-white-purple (diverging)", "PuOr"},
    {"red-white-gray (diverging)", "RdGy"},
    {"red-white-blue (diverging)", "RdBu"},
    {"red-yellow-blue (diverging)", "RdYlBu"},
    {"red-yellow-green (diverging)", "RdYlGn"},
    {"spectral (diverging)", "Spectral"},
    {"cool-warm (diverging)", "coolwarm"},
    {"blue-white-red (diverging)", "bwr"},
    {"seismic (diverging)", "seismic"},
    {"twilight (cyclic)", "twilight"},
    {"twilight (shifted) (cyclic)", "twilight_shifted"},
    {"HSV wheel (cyclic)", "hsv"},
    {"ColorBrewer pastel 1 (qualitative)", "Pastel1"},
    {"ColorBrewer pastel 2 (qualitative)", "Pastel2"},
    {"ColorBrewer paired (qualitative)", "Paired"},
    {"ColorBrewer accent (qualitative)", "Accent"},
    {"ColorBrewer dark 2 (qualitative)", "Dark2"},
    {"ColorBrewer set 1 (qualitative)", "Set1"},
    {"ColorBrewer set 2 (qualitative)", "Set2"},
    {"ColorBrewer set 3 (qualitative)", "Set3"},
    {"Vega 10 color (qualitative)", "tab10"},
    {"Vega 20 color, v1 (qualitative)", "tab20"},
    {"Vega 20 color, v2 (qualitative)", "tab20b"},
    {"Vega 20 color, v3 (qualitative)", "tab20c"},
    {"ocean", "ocean"},
    {"GIST/Yorick earth", "gist_earth"},
    {"terrain", "terrain"},
    {"GIST/Yorick stern", "gist_stern"},
    {"gnuplot", "gnuplot"},
    {"gnuplot2", "gnuplot2"},
    {"CMR map", "CMRmap"},
    {"cubehelix", "cubehelix"},
    {"blue-red-green", "brg"},
    {"GIST/Yorick rainbow", "gist_rainbow"},
    {"rainbow", "rainbow"},
    {"jet", "jet"},
    {"turbo", "turbo"},
    {"NiPy spectral", "nipy_spectral"},
}};

inline constexpr std::string_view REVERSED_MAP_SUFFIX = "_r";

// A stored colour-map text split into the published map and the reversal flag ("viridis_r").
struct ColormapSelection {
    std::string_view id;
    bool reversed = false;
};
ColormapSelection split_colormap(std::string_view colormap);

// Position in COLORMAPS of a map identifier (without "_r"), or nothing.
std::optional<int> colormap_index(std::string_view id);

// Colour of `colormap` (which may end in "_r") at `fraction` (0 = low end, 1 = high end; clamped).
// The 256 samples are used as a lookup table, as a continuous scale of that many steps. An unknown
// map gives nothing.
std::optional<Rgb> colormap_color(std::string_view colormap, double fraction);

}  // namespace vantric
