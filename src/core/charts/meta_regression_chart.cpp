/*
 * Draws studies' effects against a predictor, with a straight fitted line when there is one, and
 * builds the matching caption. The fit itself is an input: the code takes a slope and an intercept
 * and only works out the line's two ends. add_points sets the axis titles and the scatter,
 * add_regression_to_chart puts a line on top of that step for any chart, and chart_meta_regression
 * chooses between the two before filling the caption.
 */
#include "core/charts/meta_regression_chart.h"

#include <algorithm>

#include "core/report/output_block.h"
#include "core/report/references.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

std::unique_ptr<ChartCaption> make_regression_caption(std::string_view caption_type) {
    if (caption_type == "regression") return std::make_unique<MetaRegressionCaption>();
    return nullptr;
}

std::string MetaRegressionCaption::text(ColorNameSpace /*space*/) const {
    // Column labels come from the user's file; the citations are the program's own HTML.
    return format_text(get_text("metaregression_caption"),
                       {html_escape(e_label), html_escape(i_label), model, ref_list}) +
           create_reference_list_text(citations);
}

namespace {

// Shared by the charts with and without a line, so that titles, marker and z-order stay the same
// in both. The returned reference lets add_regression_to_chart pass the scatter on to its caller.
ScatterData& add_points(ChartData& chart, const std::string& x_name, const std::string& y_name,
                        const std::vector<double>& x_data, const std::vector<double>& y_data) {
    chart.x_label = x_name;
    chart.y_label = y_name;
    return chart.add_scatter(get_text("Point Data"), x_data, y_data, Marker::circle, {}, 10);
}

}  // namespace

RegressionElements add_regression_to_chart(ChartData& chart, const std::string& x_name, const std::string& y_name,
                                           const std::vector<double>& x_data, const std::vector<double>& y_data,
                                           double slope, double intercept, double x_min, double x_max) {
    ScatterData& points = add_points(chart, x_name, y_name, x_data, y_data);
    // Two ends are enough for a straight line: slope 0.5 and intercept 1 over x from 2 to 6 give
    // (2, 2) to (6, 4).
    LineData& line = chart.add_line(get_text("Regression Line"), x_min, slope * x_min + intercept, x_max,
                                    slope * x_max + intercept, "solid", "silver", 8, 1.5);
    return {&points, &line};
}

std::unique_ptr<ChartData> chart_meta_regression(const std::string& x_name, const std::string& y_name,
                                                 const std::vector<double>& x_data, const std::vector<double>& y_data,
                                                 std::optional<RegressionLine> line, const std::string& model,
                                                 const std::string& ref_list,
                                                 const std::vector<std::string>& citations) {
    auto chart = std::make_unique<ChartData>("regression");
    // minmax_element returns the end iterator for an empty vector, which must not be dereferenced,
    // so empty data takes the points-only branch even when a line is given.
    if (line && !x_data.empty()) {
        const auto [lo, hi] = std::minmax_element(x_data.begin(), x_data.end());
        add_regression_to_chart(*chart, x_name, y_name, x_data, y_data, line->slope, line->intercept, *lo, *hi);
    } else {
        add_points(*chart, x_name, y_name, x_data, y_data);
    }
    if (auto* caption = chart->caption_as<MetaRegressionCaption>()) {
        caption->e_label = y_name;
        caption->i_label = x_name;
        caption->model = model;
        caption->ref_list = ref_list;
        caption->citations = citations;
    }
    return chart;
}

}  // namespace vantric
