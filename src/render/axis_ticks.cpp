#include "render/axis_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vantric::render {
namespace {

// Typographic minus sign for negative labels.
constexpr const char* MINUS = "\u2212";

std::string fixed_label(double value, int decimals) {
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;  // no "-0.0"
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals);
    const std::string digits(buf, res.ec == std::errc() ? res.ptr : buf);
    return (value < 0.0 ? std::string(MINUS) : std::string()) + digits;
}

}  // namespace

AxisTicks nice_ticks(double low, double high, int max_bins) {
    AxisTicks ticks;
    if (low > high) std::swap(low, high);
    if (!std::isfinite(low) || !std::isfinite(high) || high <= low) return ticks;
    max_bins = std::max(1, max_bins);
    const double raw = (high - low) / max_bins;
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    double step = 0.0;
    double multiple = 1.0;
    // The smallest simple step whose whole-step span covering [low, high] has at most max_bins bins.
    for (int attempt = 0; attempt < 3 && step == 0.0; ++attempt, ++exponent) {
        for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
            const double candidate = m * std::pow(10.0, exponent);
            const double first = std::floor(low / candidate + 1e-9);
            const double last = std::ceil(high / candidate - 1e-9);
            if (last - first <= max_bins) {
                step = candidate;
                multiple = m;
                break;
            }
        }
    }
    if (step == 0.0) return ticks;
    --exponent;
    if (multiple == 10.0) {
        multiple = 1.0;
        ++exponent;
    }
    // Large or tiny numbers: label in units of a power of ten shown once at the axis end.
    const double biggest = std::max(std::fabs(low), std::fabs(high));
    int scale_power = 0;
    if (biggest >= 1e5 || (biggest < 1e-3 && biggest > 0.0)) {
        scale_power = static_cast<int>(std::floor(std::log10(biggest)));
        char buf[32];
        std::snprintf(buf, sizeof buf, "1e%d", scale_power);
        ticks.offset_text = buf;
        if (scale_power < 0) ticks.offset_text = "1e" + std::string(MINUS) + std::to_string(-scale_power);
    }
    const int step_exponent = exponent - scale_power;
    int decimals = std::max(0, -step_exponent);
    if (multiple == 2.5) decimals = std::max(decimals, 1 - step_exponent);
    const double scale = std::pow(10.0, -scale_power);
    const long long first = static_cast<long long>(std::ceil(low / step - 1e-9));
    const long long last = static_cast<long long>(std::floor(high / step + 1e-9));
    for (long long k = first; k <= last; ++k) {
        const double value = static_cast<double>(k) * step;
        ticks.positions.push_back(value);
        ticks.labels.push_back(fixed_label(value * scale, decimals));
    }
    return ticks;
}

Limits expand_limits(double data_low, double data_high, double margin, const std::vector<double>& sticky) {
    if (!std::isfinite(data_low) || !std::isfinite(data_high)) return {0.0, 1.0};
    if (data_high - data_low <= 1e-12 * std::max(1.0, std::fabs(data_low))) {
        // One value: open a small window around it so that it sits in the middle.
        const double half = data_low == 0.0 ? 0.055 : 0.055 * std::fabs(data_low);
        return {data_low - half, data_high + half};
    }
    const double pad = margin * (data_high - data_low);
    Limits limits{data_low - pad, data_high + pad};
    // A sticky edge (a bar base, a colour grid border) stops the margin where the data meets it.
    for (double s : sticky) {
        if (s <= data_low && s > limits.low) limits.low = s;
        if (s >= data_high && s < limits.high) limits.high = s;
    }
    return limits;
}

}  // namespace vantric::render
