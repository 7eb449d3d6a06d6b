#pragma once
// The forest-plot builder shared by the basic, grouped, nested, cumulative and jackknife analyses
// and the Draw menu: one row per summary at height minus its order, a marker at the mean, a line
// for its confidence interval, the row label at the left and a dotted line of no effect at zero.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/charts/chart_data.h"
#include "core/stats/result_records.h"

namespace vantric {

// `analysis_type` is the caption type ("basic analysis", "grouped analysis", "nested analysis",
// "cumulative analysis", "jackknife analysis" or "forest plot"). `extra_name` is the grouping column
// label for grouped analyses and the ordering column label for cumulative ones.
ChartData chart_forest_plot(std::string_view analysis_type, const std::string& effect_name,
                            const std::vector<mean_data_tuple>& forest_data, double alpha = 0.05,
                            std::optional<long long> bootstrap_n = std::nullopt,
                            const std::optional<std::string>& extra_name = std::nullopt, bool normal_ci = true);

}  // namespace vantric
