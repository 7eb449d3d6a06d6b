#pragma once
// Number sequences of chart elements. A builder marks the values it sets as whole numbers (row
// heights, end points of a reference line, unweighted counts) so that the exported figure data writes
// them as integers ("-3") and computed reals as reals ("3.0"). A missing value is NaN: it is neither
// drawn nor written.

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <vector>

namespace vantric {

inline constexpr double MISSING_VALUE = std::numeric_limits<double>::quiet_NaN();

inline bool is_missing(double value) {
    return std::isnan(value);
}

// One number given by a builder, remembering whether it was given as a whole number.
struct ChartNumber {
    double value = 0.0;
    bool whole = false;
    ChartNumber(double v) : value(v) {}                                       // NOLINT: implicit on purpose
    ChartNumber(int v) : value(v), whole(true) {}                             // NOLINT
    ChartNumber(long v) : value(static_cast<double>(v)), whole(true) {}       // NOLINT
    ChartNumber(long long v) : value(static_cast<double>(v)), whole(true) {}  // NOLINT
};

struct Series {
    std::vector<double> values;
    bool whole = false;  // every value was set as a whole number

    Series() = default;
    Series(std::vector<double> v, bool whole_numbers = false)  // NOLINT: implicit on purpose
        : values(std::move(v)), whole(whole_numbers) {}
    Series(std::initializer_list<double> v) : values(v) {}
    Series(ChartNumber single) : values{single.value}, whole(single.whole) {}  // NOLINT
    // A single number stands for a constant (a fill boundary that is the same at every height).
    Series(double single) : Series(ChartNumber(single)) {}  // NOLINT
    Series(int single) : Series(ChartNumber(single)) {}     // NOLINT

    std::size_t size() const { return values.size(); }
    bool empty() const { return values.empty(); }
    double operator[](std::size_t i) const { return values[i]; }
    auto begin() const { return values.begin(); }
    auto end() const { return values.end(); }
};

// A rectangular grid of node values, row-major.
struct Grid {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<double> values;
    double at(std::size_t row, std::size_t col) const { return values[row * cols + col]; }
};

}  // namespace vantric
