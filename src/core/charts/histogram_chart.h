#pragma once
// The weighted histogram of the Draw menu: effect sizes in equal-width bins, each study counting
// once, with the inverse of its variance, or with a sample size.

#include <memory>
#include <string>
#include <vector>

#include "core/charts/chart_caption.h"
#include "core/charts/chart_data.h"

namespace vantric {

// Histogram weighting modes.
inline constexpr int WEIGHT_NONE = 0;    // plain counts
inline constexpr int WEIGHT_INVVAR = 1;  // each study counts with 1 / its variance
inline constexpr int WEIGHT_N = 2;       // each study counts with a sample size

class HistogramCaption final : public ChartCaption {
public:
    std::string text(ColorNameSpace space) const override;

    std::string e_label;
    int weight_type = WEIGHT_NONE;
};

// `n_bins` bins from the smallest to the largest effect (value - 0.5 to value + 0.5 when all are
// equal); `w_data` pairs with `e_data` and is ignored under WEIGHT_NONE. At least one effect.
std::unique_ptr<ChartData> chart_histogram(const std::vector<double>& e_data, const std::vector<double>& w_data,
                                           int n_bins, const std::string& e_label, int weighted = WEIGHT_NONE);

}  // namespace vantric
