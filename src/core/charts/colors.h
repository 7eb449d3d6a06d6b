#pragma once
// Colour texts of the chart model: parsing and naming. A chart colour is "#rrggbb", a CSS colour
// name, an "xkcd:" survey name, or "none" (no fill).

#include <optional>
#include <string>
#include <string_view>

namespace vantric {

struct Rgb {
    double r = 0.0;  // each component 0..1
    double g = 0.0;
    double b = 0.0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr std::string_view NO_COLOR = "none";

// The colour denoted by `text`, or nothing for "none" and for texts that name no colour.
// Accepts "#rrggbb", "#rgb", CSS names (any case) and "xkcd:" names.
std::optional<Rgb> parse_color(std::string_view text);

// "#rrggbb" in lower case.
std::string hex_color_text(const Rgb& color);

// The vocabulary of colour names with which captions describe colours.
enum class ColorNameSpace { xkcd, css4 };

inline constexpr std::string_view XKCD_NAME_SPACE = "xkcd";
inline constexpr std::string_view CSS4_NAME_SPACE = "X11/CSS4";

std::string_view color_name_space_text(ColorNameSpace space);
// "xkcd" or "X11/CSS4"; anything else gives nothing.
std::optional<ColorNameSpace> color_name_space_from_text(std::string_view text);

// Name of the nearest named colour of `space` (squared distance in RGB; on a tie the name listed
// first wins). A text that is no colour comes back unchanged rather than failing a caption.
std::string find_color_name(std::string_view color, ColorNameSpace space);

}  // namespace vantric
