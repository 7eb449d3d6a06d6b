#pragma once
// The forest-plot builder shared by the basic, grouped, nested, cumulative and jackknife analyses
// and the Draw menu: one row per summary at height minus its order, a marker at the mean, a line
// for its confidence interval, the row label at the left and a dotted line of no effect at zero.
// The journal layout draws the same rows as a table: squares sized by weight, summary diamonds,
// a header, an estimate column and a rule above the overall summary, and a line through the
// overall diamond for the prediction interval when there is one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/charts/chart_data.h"
#include "core/stats/distributions.h"
#include "core/stats/result_records.h"

namespace vantric {

struct ForestPlotSource {
    std::string analysis_type;  // the caption type
    std::string effect_name;
    std::vector<mean_data_tuple> rows;  // in any order; position comes from `order`
    // One per row: the study's weight; NaN for summary rows. Empty when no weights are known.
    std::vector<double> weights;
    ForestWeights weight_kind = ForestWeights::none;
    double alpha = 0.05;
    std::optional<long long> bootstrap_n;
    std::optional<std::string> extra_name;  // grouping column (grouped) or ordering column (cumulative)
    bool normal_ci = true;
    // The prediction interval of the overall mean (the summary row of order 0), at 1 - alpha. Only
    // the journal layout draws it, and only where that row is the overall mean.
    std::optional<Interval> prediction;
    // One per row, or empty: each row's own prediction interval (the multilevel model's means),
    // drawn by the standard layout beside the confidence intervals.
    std::vector<Interval> row_predictions;
};

// `analysis_type` is the caption type ("basic analysis", "grouped analysis", "nested analysis",
// "cumulative analysis", "jackknife analysis" or "forest plot"). `extra_name` is the grouping column
// label for grouped analyses and the ordering column label for cumulative ones. The standard
// layout, without weights.
ChartData chart_forest_plot(std::string_view analysis_type, const std::string& effect_name,
                            const std::vector<mean_data_tuple>& forest_data, double alpha = 0.05,
                            std::optional<long long> bootstrap_n = std::nullopt,
                            const std::optional<std::string>& extra_name = std::nullopt, bool normal_ci = true);

// The chart of `source` in `style`; the chart keeps the source for set_forest_style.
ChartData chart_forest_plot(ForestPlotSource source, const ForestPlotStyle& style = {});

// Lays a forest chart out again in `style` from the rows it was built from. Titles, axis limits,
// fonts, the figure's width and the styles and visibility of elements found in both layouts (by
// name) are kept; the height follows the new rows unless the user had changed it. False (and
// nothing changed) for a chart that holds no forest rows.
bool set_forest_style(ChartData& chart, const ForestPlotStyle& style);
// What set_forest_style would make of `chart`, leaving it as it is: in the chart's own style, a
// copy of it. Nothing for a chart that holds no forest rows.
std::optional<ChartData> forest_chart_in_style(const ChartData& chart, const ForestPlotStyle& style);

// The default height in inches of a figure whose rows span `rows` row heights: about 0.22 inch a
// row plus the margins, at least the usual 6 inches and at most the largest figure size.
double forest_figure_height(double rows);

}  // namespace vantric
