#pragma once
// Automatic axis ticks at simple numbers, and their labels.

#include <string>
#include <vector>

namespace vantric::render {

struct AxisTicks {
    std::vector<double> positions;
    std::vector<std::string> labels;
    // Shown once at the axis end when the labels are scaled and/or shifted: "1e5" (labels are in
    // units of 10^5), "1e−10 + 0.5" (a label times 10^-10, plus 0.5), "+ 1200"; else empty.
    std::string offset_text;
};

// Which way the labels of an axis run past each other: side by side along a horizontal axis (their
// widths must fit between ticks) or stacked along a vertical one (their heights must).
enum class TickDirection { horizontal, vertical };

// Ticks inside [low, high] (either order) for an axis `length` points long whose labels are
// `font_size` points: the extended search of Talbot, Lin and Hanrahan (2010), which scores every
// step q * 10^z (q in 1, 5, 2, 2.5, 4, 3) on simplicity, coverage of the range and closeness to a
// density that suits the axis length. Only sets of at least three ticks whose labels do not
// collide are taken; whole multiples of these steps (the search's skipping) only when no plain
// step gives one, and when nothing fits (a very short axis) the best set of three or more anyway.
// Empty for an empty or non-finite range; any finite ends work, -1e308 to 1e308 and ends within
// 1e-300 of zero included.
AxisTicks axis_ticks(double low, double high, double length, double font_size, TickDirection direction);

// Data limits widened by `margin` of the range on each side; a zero range is widened around the value.
// The limits are finite for any finite data, a span past the largest double included.
struct Limits {
    double low = 0.0;
    double high = 1.0;
};
Limits expand_limits(double data_low, double data_high, double margin, const std::vector<double>& sticky);

// Where `value` lies from `low` (0) to `high` (1), also when their distances exceed the largest double
// (limits of -1e308 and 1e308).
double axis_fraction(double value, double low, double high);

}  // namespace vantric::render
