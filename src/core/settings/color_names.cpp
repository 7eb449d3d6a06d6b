#include "core/settings/color_names.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/charts/color_tables.h"

namespace vantric {

namespace {

using SortedNames = std::vector<std::string_view>;

// A table's names in byte order, for a binary search: the xkcd table keeps the survey's order.
// generate_color_tables.cmake refuses a name that is not in lower case, so no name needs folding.
SortedNames sorted_names(const detail::NamedColor* colors, std::size_t count) {
    SortedNames names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) names.emplace_back(colors[i].name);
    std::sort(names.begin(), names.end());
    return names;
}

bool contains(const SortedNames& names, std::string_view name) {
    return std::binary_search(names.begin(), names.end(), name);
}

}  // namespace

bool is_css4_color_name(std::string_view lower_name) {
    static const SortedNames names = sorted_names(detail::CSS4_COLORS, detail::CSS4_COLOR_COUNT);
    return contains(names, lower_name);
}

bool is_xkcd_color_name(std::string_view lower_name) {
    static const SortedNames names = sorted_names(detail::XKCD_COLORS, detail::XKCD_COLOR_COUNT);
    return contains(names, lower_name);
}

}  // namespace vantric
