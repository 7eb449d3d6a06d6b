/*
 * Lookups between markers, their display names and their list positions. A marker's enum value
 * serves directly as its row in MARKER_STYLES, while searches by name are linear and match the
 * exact text, case included.
 */
#include "core/charts/style_vocabulary.h"

#include <algorithm>

namespace vantric {

int marker_index(Marker marker) {
    return static_cast<int>(marker);
}

std::string_view marker_display_name(Marker marker) {
    return MARKER_STYLES[static_cast<std::size_t>(marker_index(marker))].display_name;
}

std::optional<Marker> marker_from_display_name(std::string_view display_name) {
    for (const MarkerStyle& style : MARKER_STYLES)
        if (style.display_name == display_name) return style.marker;
    return std::nullopt;
}

bool is_unfilled_marker(Marker marker) {
    // UNFILLED_MARKERS holds names, not enumerators, so the marker is turned into its name first.
    const std::string_view name = marker_display_name(marker);
    return std::find(UNFILLED_MARKERS.begin(), UNFILLED_MARKERS.end(), name) != UNFILLED_MARKERS.end();
}

std::optional<int> line_style_index(std::string_view style) {
    const auto found = std::find(LINE_STYLES.begin(), LINE_STYLES.end(), style);
    if (found == LINE_STYLES.end()) return std::nullopt;
    return static_cast<int>(found - LINE_STYLES.begin());
}

}  // namespace vantric
