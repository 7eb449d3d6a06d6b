#include "core/charts/forest_plot.h"

#include <algorithm>

#include "core/charts/forest_captions.h"
#include "core/text/text.h"

namespace vantric {
namespace {

double value_or_missing(const std::optional<double>& v) {
    return v ? *v : MISSING_VALUE;
}

}  // namespace

ChartData chart_forest_plot(std::string_view analysis_type, const std::string& effect_name,
                            const std::vector<mean_data_tuple>& forest_data, double alpha,
                            std::optional<long long> bootstrap_n, const std::optional<std::string>& extra_name,
                            bool normal_ci) {
    ChartData chart(analysis_type);
    chart.x_label = effect_name;
    chart.suppress_y = true;

    const std::size_t n = forest_data.size();
    std::vector<double> heights, means, medians, lower, upper;
    std::vector<std::string> labels;
    heights.reserve(n);
    means.reserve(n);
    medians.reserve(n);
    lower.reserve(n);
    upper.reserve(n);
    labels.reserve(n);
    bool any_median = false;
    for (const mean_data_tuple& row : forest_data) {
        heights.push_back(-static_cast<double>(row.order));
        means.push_back(row.mean);
        medians.push_back(value_or_missing(row.median));
        any_median = any_median || row.median.has_value();
        lower.push_back(row.lower_ci);
        upper.push_back(row.upper_ci);
        labels.push_back(row.name);
    }
    const Series rows(heights, true);

    LineData& no_effect = chart.add_line(get_text("Line of No Effect"), 0, 0, 0, -static_cast<long long>(n + 1),
                                         "dotted", "silver", 1, 1.5);
    chart.add_ci(get_text("Confidence Intervals"), lower, upper, rows, 3, "#1f77b4", "solid", 1.5);
    ScatterData& mean_marks = chart.add_scatter(get_text("Means"), means, rows, Marker::circle, get_text("Mean"), 5,
                                                "#1f77b4", "#1f77b4", 36.0, 1.5, "solid");
    ScatterData* median_marks = nullptr;
    if (any_median)
        median_marks = &chart.add_scatter(get_text("Medians"), medians, rows, Marker::x, get_text("Median"), 5,
                                          "#ff7f0e", "#1f77b4", 36.0);
    chart.add_labels(get_text("Vertical Axis Tick Labels"), labels, rows);

    ScatterData* boot = nullptr;
    ScatterData* bias = nullptr;
    if (bootstrap_n) {
        // Each row's lower limit, then its upper limit, at the row's height twice.
        std::vector<double> boot_x, bias_x, pair_y;
        boot_x.reserve(2 * n);
        bias_x.reserve(2 * n);
        pair_y.reserve(2 * n);
        for (const mean_data_tuple& row : forest_data) {
            boot_x.push_back(value_or_missing(row.lower_bs_ci));
            boot_x.push_back(value_or_missing(row.upper_bs_ci));
            bias_x.push_back(value_or_missing(row.lower_bias_ci));
            bias_x.push_back(value_or_missing(row.upper_bias_ci));
            pair_y.insert(pair_y.end(), 2, -static_cast<double>(row.order));
        }
        const Series pair_rows(pair_y, true);
        // Green carets point up at the interval line from below, red ones down from above.
        boot = &chart.add_scatter(get_text("Bootstrap Confidence Limits"), boot_x, pair_rows, Marker::caret_up, "", 4,
                                  "#2ca02c", "#2ca02c", 36.0);
        bias = &chart.add_scatter(get_text("Bias-corrected Bootstrap Confidence Limits"), bias_x, pair_rows,
                                  Marker::caret_down, "", 4, "#d62728", "#d62728", 36.0);
    }

    if (auto* caption = chart.caption_as<ForestPlotBaseCaption>()) {
        caption->e_label = effect_name;
        caption->alpha = alpha;
        caption->bootstrap_n = bootstrap_n;
        caption->normal_ci = normal_ci;
        caption->no_effect = &no_effect;
        caption->means = &mean_marks;
        caption->medians = median_marks;
        caption->boot = boot;
        caption->bias = bias;
    }
    if (auto* grouped = chart.caption_as<GroupedAnalysisCaption>()) grouped->group_label = extra_name.value_or("");
    if (auto* cumulative = chart.caption_as<CumulativeAnalysisCaption>())
        cumulative->order_label = extra_name.value_or("");
    return chart;
}

}  // namespace vantric
