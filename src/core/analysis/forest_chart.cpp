/*
 * Packs an analysis's summary records and display choices into a ForestPlotSource, then moves it
 * into chart_forest_plot and hands the caller sole ownership of the chart. One builder takes its
 * caption type from the caller, the other fixes it for multilevel models. Both attach per-record
 * extras only when their count matches the records.
 */
#include "core/analysis/forest_chart.h"

#include "core/charts/forest_plot.h"

namespace vantric {

std::unique_ptr<ChartData> analysis_forest_chart(std::string_view analysis_type, const std::string& effect_label,
                                                 const std::vector<mean_data_tuple>& records, double alpha,
                                                 std::optional<int> bootstrap_n, bool norm_ci,
                                                 const std::string& order_label, std::vector<double> weights,
                                                 std::optional<Interval> prediction) {
    ForestPlotSource source;
    source.analysis_type = std::string(analysis_type);
    source.effect_name = effect_label;
    source.rows = records;
    source.alpha = alpha;
    // An absent count leaves the source's own default in place, as does an empty order label
    // below.
    if (bootstrap_n) source.bootstrap_n = *bootstrap_n;
    if (!order_label.empty()) source.extra_name = order_label;
    source.normal_ci = norm_ci;
    source.prediction = prediction;
    // Weights must pair with records one to one: 5 records need 5 entries. The default empty
    // vector fails this, so weight_kind also keeps its default.
    if (weights.size() == records.size()) {
        source.weights = std::move(weights);
        source.weight_kind = ForestWeights::analysis;
    }
    return std::make_unique<ChartData>(chart_forest_plot(std::move(source)));
}

std::unique_ptr<ChartData> multilevel_forest_chart(const std::string& effect_label,
                                                   const std::vector<mean_data_tuple>& records, double alpha,
                                                   bool norm_ci, std::vector<Interval> predictions) {
    ForestPlotSource source;
    source.analysis_type = "multilevel analysis";
    source.effect_name = effect_label;
    source.rows = records;
    source.alpha = alpha;
    source.normal_ci = norm_ci;
    // A vector of any other length is dropped whole, since its intervals could not be matched to
    // rows.
    if (predictions.size() == records.size()) source.row_predictions = std::move(predictions);
    return std::make_unique<ChartData>(chart_forest_plot(std::move(source)));
}

}  // namespace vantric
