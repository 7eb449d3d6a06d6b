/*
 * Draws a regression line that is extended to x = 0, so that its intercept can be read on the
 * vertical axis. Points and line come from add_regression_to_chart; this code chooses the range,
 * adds an optional horizontal marker and fills the caption.
 */
#include "core/charts/stnd_regression_chart.h"

#include <algorithm>

#include "core/charts/meta_regression_chart.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

std::unique_ptr<ChartCaption> make_stnd_regression_caption(std::string_view caption_type) {
    if (caption_type == "standard regression") return std::make_unique<StndRegressionCaption>();
    return nullptr;
}

std::string StndRegressionCaption::text(ColorNameSpace /*space*/) const {
    return format_text(get_text("stndregression_caption"), {y_label, x_label, model});
}

std::unique_ptr<ChartData> chart_stnd_regression(const std::string& x_name, const std::string& y_name,
                                                 const std::vector<double>& x_data, const std::vector<double>& y_data,
                                                 double slope, double intercept, const std::string& model,
                                                 std::optional<double> y_marker) {
    auto chart = std::make_unique<ChartData>("standard regression");
    double x_min = 0.0;
    double x_max = 0.0;
    if (!x_data.empty()) {
        const auto [lo, hi] = std::minmax_element(x_data.begin(), x_data.end());
        // Including 0 extends the range on one side at most: x from 2 to 8 gives 0 to 8, and x
        // from -3 to -1 gives -3 to 0.
        x_min = std::min(0.0, *lo);
        x_max = std::max(0.0, *hi);
    }
    add_regression_to_chart(*chart, x_name, y_name, x_data, y_data, slope, intercept, x_min, x_max);
    // The test is for presence, not value, so a marker at height 0 is drawn too.
    if (y_marker)
        chart->add_line(get_text("Line of No Effect"), x_min, *y_marker, x_max, *y_marker, "dotted", "silver", 1);
    if (auto* caption = chart->caption_as<StndRegressionCaption>()) {
        caption->x_label = x_name;
        caption->y_label = y_name;
        caption->model = model;
    }
    return chart;
}

}  // namespace vantric
