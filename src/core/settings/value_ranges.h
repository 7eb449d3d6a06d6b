#pragma once
// The ranges the desktop program's input boxes accept, kept once so that the command line checks
// its options against the same bounds (and its --help quotes them).

#include <cmath>
#include <string>

namespace vantric {

struct IntRange {
    int min = 0;
    int max = 0;
    constexpr bool contains(long long value) const { return value >= min && value <= max; }
};

// Both ends included; `decimals` is the most digits a box takes after the decimal point.
struct RealRange {
    double min = 0.0;
    double max = 0.0;
    int decimals = 0;
    bool contains(double value) const { return value >= min && value <= max; }  // NaN: false
};

// "Number of Decimal Places to Display" of the data grid and of the report.
inline constexpr IntRange DATA_DECIMALS{0, 15};
inline constexpr IntRange OUTPUT_DECIMALS{0, 15};
// "Significance Level" of every interval and test.
inline constexpr RealRange SIGNIFICANCE_LEVEL{0.01, 1.0, 2};
// "Number of Iterations" of the bootstrap and randomization boxes.
inline constexpr IntRange RESAMPLING_ITERATIONS{99, 999999};
// alpha of the Dovrin and Rosenthal fail-safe numbers.
inline constexpr RealRange FAILSAFE_ALPHA{0.001, 1.0, 3};
// The multilevel model's sampling correlation among the effects of one cluster.
inline constexpr RealRange SAMPLING_CORRELATION{-0.99, 0.99, 3};
// The minimal meaningful effect of Orwin's fail-safe number.
inline constexpr RealRange ORWIN_MINIMAL_EFFECT{-10.0, 10.0, 3};

// A figure's width and height in inches (Save Figure, Edit Figure, --figure-size), the resolution
// of a saved PNG in dots per inch (--dpi) and text sizes in points. 200 inches is the largest page
// PDF readers are required to show.
inline constexpr RealRange FIGURE_INCHES{1.0, 200.0, 2};
inline constexpr IntRange FIGURE_DPI{36, 1200};
inline constexpr RealRange FIGURE_FONT_POINTS{4.0, 36.0, 1};

// "99 to 999999", "0.001 to 1": how help texts and messages quote a range.
std::string range_text(const IntRange& range);
std::string range_text(const RealRange& range);

}  // namespace vantric
