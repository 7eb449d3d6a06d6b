#pragma once
// Equal-width histogram binning with optional weights, for the weighted histogram chart.

#include <span>
#include <vector>

namespace vantric {

struct HistogramBins {
    std::vector<double> counts;  // n_bins entries: number of values, or sum of their weights
    std::vector<double> edges;   // n_bins + 1 entries, ascending
};

// `n_bins` bins of equal width from the smallest to the largest value; v falls in bin k when
// edge k <= v < edge k+1, the last bin also taking the largest value. All values equal: the bins
// span value - 0.5 to value + 0.5. `weights` empty means plain counts; otherwise it pairs with
// `values`. Non-finite values are left out. n_bins < 1 or no finite value gives empty bins.
HistogramBins histogram_bins(std::span<const double> values, std::span<const double> weights, int n_bins);

}  // namespace vantric
