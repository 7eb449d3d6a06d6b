#pragma once
// The forest plot an analysis returns, from its summary records.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/charts/chart_data.h"
#include "core/stats/distributions.h"
#include "core/stats/result_records.h"

namespace vantric {

// `analysis_type` is the caption type ("basic analysis", "jackknife analysis", "cumulative
// analysis", "grouped analysis", "nested analysis"); `order_label` names the cumulative order
// column, or the grouping column of a grouped analysis, in the caption. `weights` holds, per
// record, the weight a study row had in the analysis (NaN for summary rows), or nothing.
// `prediction` is the prediction interval of the overall mean, drawn by the journal layout.
std::unique_ptr<ChartData> analysis_forest_chart(std::string_view analysis_type, const std::string& effect_label,
                                                 const std::vector<mean_data_tuple>& records, double alpha,
                                                 std::optional<int> bootstrap_n, bool norm_ci,
                                                 const std::string& order_label = {}, std::vector<double> weights = {},
                                                 std::optional<Interval> prediction = std::nullopt);

// The multilevel model's means (the overall one, or each moderator level's) with their confidence
// intervals, and with `predictions` (one per record) the prediction intervals beside them.
std::unique_ptr<ChartData> multilevel_forest_chart(const std::string& effect_label,
                                                   const std::vector<mean_data_tuple>& records, double alpha,
                                                   bool norm_ci, std::vector<Interval> predictions);

}  // namespace vantric
