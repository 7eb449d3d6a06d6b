#pragma once
// The colour tables generated at build time from resources/data/*.tsv.

#include <cstddef>
#include <cstdint>

namespace vantric::detail {

struct NamedColor {
    const char* name;
    std::uint32_t rgb;  // 0xRRGGBB
};

inline constexpr std::size_t COLORMAP_SAMPLES_PER_MAP = 256;

struct ColormapSamples {
    const char* id;                                   // the published map identifier, e.g. "viridis"
    std::uint32_t samples[COLORMAP_SAMPLES_PER_MAP];  // low end first
};

// xkcd colour survey, in the survey's published order.
extern const NamedColor XKCD_COLORS[];
extern const std::size_t XKCD_COLOR_COUNT;
// CSS Color Module Level 4 names, alphabetical.
extern const NamedColor CSS4_COLORS[];
extern const std::size_t CSS4_COLOR_COUNT;
extern const ColormapSamples COLORMAP_SAMPLES[];
extern const std::size_t COLORMAP_SAMPLE_COUNT;

}  // namespace vantric::detail
