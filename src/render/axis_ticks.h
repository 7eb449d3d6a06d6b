#pragma once
// Automatic axis ticks at simple numbers (steps of 1, 2, 2.5 and 5 times a power of ten) and their
// labels.

#include <string>
#include <vector>

namespace vantric::render {

struct AxisTicks {
    std::vector<double> positions;
    std::vector<std::string> labels;
    std::string offset_text;  // "1e5" when labels are scaled down by a power of ten, else empty
};

// Ticks inside [low, high] (either order), at most `max_bins` intervals apart over the range.
AxisTicks nice_ticks(double low, double high, int max_bins);

// Data limits widened by `margin` of the range on each side; a zero range is widened around the value.
struct Limits {
    double low = 0.0;
    double high = 1.0;
};
Limits expand_limits(double data_low, double data_high, double margin, const std::vector<double>& sticky);

}  // namespace vantric::render
