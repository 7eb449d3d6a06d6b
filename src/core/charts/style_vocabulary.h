/*
 * Fixed tables of line styles and marker shapes, with the lookups over them. MARKER_STYLES ties
 * each enumerator to its display name, and its rows must stand in the enum's order, because
 * marker_index returns the enumerator's value and marker_display_name uses that as the row number.
 * LINE_STYLES and UNFILLED_MARKERS are plain lists of names, searched by exact text. The tables
 * are compile-time constants, so no call has to come first and the names handed out stay valid for
 * the whole run.
 */
#pragma once
// The line styles and marker shapes a user can choose in the figure editor, in menu order.

#include <array>
#include <optional>
#include <string_view>

namespace vantric {

// The order decides what line_style_index returns: "solid" is 0 and "dashdot" is 3.
inline constexpr std::array<std::string_view, 4> LINE_STYLES = {"solid", "dashed", "dotted", "dashdot"};

// Values run from 0 without gaps and double as row numbers: octagon is 6, and row 6 of
// MARKER_STYLES is "octagon". A shape added here needs its row at the same place there, or the
// shapes after it take a neighbour's name.
enum class Marker {
    point,
    circle,
    triangle_down,
    triangle_up,
    triangle_left,
    triangle_right,
    octagon,
    square,
    pentagon,
    plus_filled,
    star,
    hexagon_up,
    hexagon_sideways,
    plus,
    x,
    x_filled,
    diamond,
    thin_diamond,
    vertical_line,
    horizontal_line,
    tick_left,
    tick_right,
    tick_up,
    tick_down,
    caret_up,
    caret_down,
    caret_left,
    caret_right,
    caret_up_centered,
    caret_down_centered,
    caret_left_centered,
    caret_right_centered,
};

// The name lookup returns the `marker` field, while marker_display_name goes by row position
// alone, so both must agree for a name to survive the round trip.
struct MarkerStyle {
    std::string_view display_name;
    Marker marker;
};

// The size is written out and must grow with the rows: too many rows do not compile, but too few
// leave rows at the end with an empty name and Marker::point.
inline constexpr std::array<MarkerStyle, 32> MARKER_STYLES = {{
    {"point", Marker::point},
    {"circle", Marker::circle},
    {"downward triangle", Marker::triangle_down},
    {"upward triangle", Marker::triangle_up},
    {"left triangle", Marker::triangle_left},
    {"right triangle", Marker::triangle_right},
    {"octagon", Marker::octagon},
    {"square", Marker::square},
    {"pentagon", Marker::pentagon},
    {"filled plus", Marker::plus_filled},
    {"star", Marker::star},
    {"upward hexagon", Marker::hexagon_up},
    {"sideways hexagon", Marker::hexagon_sideways},
    {"plus", Marker::plus},
    {"X", Marker::x},
    {"filled X", Marker::x_filled},
    {"diamond", Marker::diamond},
    {"thin diamond", Marker::thin_diamond},
    {"vertical line", Marker::vertical_line},
    {"horizontal line", Marker::horizontal_line},
    {"tick left", Marker::tick_left},
    {"tick right", Marker::tick_right},
    {"tick up", Marker::tick_up},
    {"tick down", Marker::tick_down},
    {"upward caret", Marker::caret_up},
    {"downward caret", Marker::caret_down},
    {"left caret", Marker::caret_left},
    {"right caret", Marker::caret_right},
    {"centered upward caret", Marker::caret_up_centered},
    {"centered downward caret", Marker::caret_down_centered},
    {"centered left caret", Marker::caret_left_centered},
    {"centered right caret", Marker::caret_right_centered},
}};

// The shapes drawn as strokes only (all but "point" ignore the edge colour).
inline constexpr std::array<std::string_view, 17> UNFILLED_MARKERS = {"X",
                                                                      "plus",
                                                                      "point",
                                                                      "tick left",
                                                                      "tick right",
                                                                      "tick up",
                                                                      "tick down",
                                                                      "upward caret",
                                                                      "downward caret",
                                                                      "left caret",
                                                                      "right caret",
                                                                      "centered upward caret",
                                                                      "centered downward caret",
                                                                      "centered left caret",
                                                                      "centered right caret",
                                                                      "vertical line",
                                                                      "horizontal line"};

// Expects one of the declared enumerators, since the row number is not checked against the table's
// size.
std::string_view marker_display_name(Marker marker);
// Nothing when no row has exactly this text: "X" finds Marker::x, "x" finds nothing.
std::optional<Marker> marker_from_display_name(std::string_view display_name);
// Position of the shape in MARKER_STYLES (the editor's combo box index).
int marker_index(Marker marker);
// True for "X", false for "filled X". The test compares names, so a display name changed in
// MARKER_STYLES must change in UNFILLED_MARKERS too, or the shape counts as filled.
bool is_unfilled_marker(Marker marker);

// Position of `style` in LINE_STYLES, or nothing.
std::optional<int> line_style_index(std::string_view style);

}  // namespace vantric
