#include "core/stats/histogram.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace vantric {

HistogramBins histogram_bins(std::span<const double> values, std::span<const double> weights, int n_bins) {
    HistogramBins bins;
    if (n_bins < 1) return bins;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const double v : values) {
        if (!std::isfinite(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (lo > hi) return bins;
    if (lo == hi) {
        lo -= 0.5;
        hi += 0.5;
    }
    const auto n = static_cast<std::size_t>(n_bins);
    bins.counts.assign(n, 0.0);
    bins.edges.resize(n + 1);
    // A span past the largest double (-1e308 to 1e308) is worked in halves: the edges and the
    // index below stay finite, and no ratio changes.
    const bool halved = !std::isfinite(hi - lo);
    const double width = halved ? (hi / 2.0 - lo / 2.0) / n_bins : (hi - lo) / n_bins;
    for (std::size_t k = 0; k < n; ++k)
        bins.edges[k] =
            halved ? 2.0 * (lo / 2.0 + static_cast<double>(k) * width) : lo + static_cast<double>(k) * width;
    bins.edges[n] = hi;  // exactly the largest value, not lo + n * width rounded

    const bool weighted = !weights.empty();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (!std::isfinite(v)) continue;
        // Direct index from the width, then nudged against the stored edges so that a value
        // sitting exactly on an edge lands in the bin that edge opens despite rounding.
        const double at = halved ? (v / 2.0 - lo / 2.0) / width : (v - lo) / width;
        auto k = static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(n - 1)));
        while (k > 0 && v < bins.edges[k]) --k;
        while (k + 1 < n && v >= bins.edges[k + 1]) ++k;
        bins.counts[k] += weighted ? weights[i] : 1.0;
    }
    return bins;
}

}  // namespace vantric
