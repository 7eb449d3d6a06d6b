/*
 * Plots two columns against each other as points and captions the plot with both labels. The
 * labels are used twice: as given for the axis titles, and copied into the caption, which escapes
 * them for HTML when its text is built.
 */
#include "core/charts/scatter_chart.h"

#include "core/report/output_block.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

std::unique_ptr<ChartCaption> make_scatter_caption(std::string_view caption_type) {
    if (caption_type == "scatter plot") return std::make_unique<ScatterCaption>();
    return nullptr;
}

std::string ScatterCaption::text(ColorNameSpace /*space*/) const {
    // The vertical variable comes first: labels "x" and "y" read "Scatter plot of y vs. x."
    return format_text(get_text("Scatter plot of {} vs. {}."), {html_escape(y_label), html_escape(x_label)});
}

std::unique_ptr<ChartData> chart_scatter(const std::vector<double>& x_data, const std::vector<double>& y_data,
                                         const std::string& x_label, const std::string& y_label) {
    auto chart = std::make_unique<ChartData>("scatter plot");
    chart->x_label = x_label;
    chart->y_label = y_label;
    chart->add_scatter(get_text("Point Data"), x_data, y_data);
    if (auto* caption = chart->caption_as<ScatterCaption>()) {
        caption->x_label = x_label;
        caption->y_label = y_label;
    }
    return chart;
}

}  // namespace vantric
