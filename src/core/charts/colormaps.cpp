/*
 * Looks up colour maps by their text identifier and turns a position between 0 and 1 into a colour
 * from the sampled tables. A trailing "_r" is split off first and applied by mirroring the
 * position, so reversed maps need no tables of their own.
 */
#include "core/charts/colormaps.h"

#include <algorithm>
#include <cmath>

#include "core/charts/color_tables.h"

namespace vantric {

// The returned id is a view into the caller's text, which must outlive it. "viridis_r" gives
// "viridis" and true.
ColormapSelection split_colormap(std::string_view colormap) {
    if (colormap.ends_with(REVERSED_MAP_SUFFIX))
        return {colormap.substr(0, colormap.size() - REVERSED_MAP_SUFFIX.size()), true};
    return {colormap, false};
}

// The match is exact, including case, so "viridis" gives 0 but "viridis_r" gives nothing until
// split_colormap has removed the suffix.
std::optional<int> colormap_index(std::string_view id) {
    for (std::size_t i = 0; i < COLORMAPS.size(); ++i)
        if (COLORMAPS[i].id == id) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<Rgb> colormap_color(std::string_view colormap, double fraction) {
    const ColormapSelection selection = split_colormap(colormap);
    const detail::ColormapSamples* map = nullptr;
    for (std::size_t i = 0; i < detail::COLORMAP_SAMPLE_COUNT; ++i)
        if (selection.id == detail::COLORMAP_SAMPLES[i].id) map = &detail::COLORMAP_SAMPLES[i];
    if (map == nullptr) return std::nullopt;
    // NaN would pass through clamp unchanged, and converting it to an integer index is undefined,
    // so it is replaced first.
    if (std::isnan(fraction)) fraction = 0.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (selection.reversed) fraction = 1.0 - fraction;
    constexpr auto n = detail::COLORMAP_SAMPLES_PER_MAP;
    // Equal-width bins over [0, 1], the top edge belonging to the last bin.
    const auto index = std::min(static_cast<std::size_t>(fraction * static_cast<double>(n)), n - 1);
    // For 256 samples, 0.5 picks index 128, while 1.0 would give 256 and is held at 255.
    const std::uint32_t packed = map->samples[index];
    return Rgb{((packed >> 16) & 0xffu) / 255.0, ((packed >> 8) & 0xffu) / 255.0, (packed & 0xffu) / 255.0};
}

}  // namespace vantric
