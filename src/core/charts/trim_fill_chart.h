#pragma once
// The trim-and-fill funnel: observed studies, the studies inferred as missing, and the mean before
// and after filling.

#include <memory>
#include <string>
#include <vector>

#include "core/charts/chart_caption.h"
#include "core/charts/chart_data.h"

namespace vantric {

// One row of the trim-and-fill data: effect size, weight and variance.
struct TrimFillStudy {
    double e = 0.0;
    double w = 0.0;
    double v = 0.0;
};

class TrimAndFillCaption final : public ChartCaption {
public:
    std::string text(ColorNameSpace space) const override;

    std::string e_label;
    const ScatterData* original_scatter = nullptr;
    const ScatterData* inferred_scatter = nullptr;
    const LineData* original_mean = nullptr;
    const LineData* inferred_mean = nullptr;
};

// The first `n` rows of `data` are the observed studies, the rest the inferred ones.
std::unique_ptr<ChartData> chart_trim_fill_plot(const std::string& effect_label, const std::vector<TrimFillStudy>& data,
                                                std::size_t n, double original_mean, double new_mean);

}  // namespace vantric
