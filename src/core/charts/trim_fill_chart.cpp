/*
 * Builds the trim-and-fill chart and the caption that describes it. chart_trim_fill_plot splits
 * the studies into observed and inferred scatters, adds a vertical line for each mean, and stores
 * pointers to these four series in the chart's caption. The caption's text later asks the series
 * for their current style, so they must outlive it and stay at the same address.
 */
#include "core/charts/trim_fill_chart.h"

#include <algorithm>
#include <cmath>

#include "core/report/output_block.h"
#include "core/report/references.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

std::unique_ptr<ChartCaption> make_trim_fill_caption(std::string_view caption_type) {
    if (caption_type == "trim and fill") return std::make_unique<TrimAndFillCaption>();
    return nullptr;
}

namespace {

// A series not attached yet gives an empty description, so a caption can produce its text before
// the chart is filled.
template <class Element>
std::string style_of(const Element* element, ColorNameSpace space) {
    return element ? element->style_text(space) : std::string();
}

}  // namespace

// The arguments fill the placeholders of the text in this order: both scatters, then both means,
// original before inferred. The label is escaped because the caption is HTML.
std::string TrimAndFillCaption::text(ColorNameSpace space) const {
    return format_text(
               get_text("trim_fill_caption"),
               {html_escape(e_label), "Duval and Tweedie 2000a, b", style_of(original_scatter, space),
                style_of(inferred_scatter, space), style_of(original_mean, space), style_of(inferred_mean, space)}) +
           create_reference_list_text({"Duval_Tweedie_2000a", "Duval_Tweedie_2000b"});
}

std::unique_ptr<ChartData> chart_trim_fill_plot(const std::string& effect_label, const std::vector<TrimFillStudy>& data,
                                                std::size_t n, double original_mean, double new_mean) {
    // The same key that make_trim_fill_caption recognises; the caption is used at once below, so
    // it must exist as soon as the chart is constructed.
    auto chart = std::make_unique<ChartData>("trim and fill");
    auto* caption = chart->caption_as<TrimAndFillCaption>();
    caption->e_label = effect_label;
    chart->x_label = effect_label;
    chart->y_label = get_text("Precision") + " (1/SE)";

    n = std::min(n, data.size());
    std::vector<double> x, y, inferred_x, inferred_y;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The standard error is the root of the variance: v = 0.04 gives 0.2 and a precision of 5.
        // With n = 3 and five rows, rows 0 to 2 are observed and rows 3 and 4 inferred.
        const double precision = 1.0 / std::sqrt(data[i].v);
        (i < n ? x : inferred_x).push_back(data[i].e);
        (i < n ? y : inferred_y).push_back(precision);
    }
    caption->original_scatter =
        &chart->add_scatter(get_text("Original Data"), x, y, Marker::circle, {}, 0, "black", "black", 36.0);
    caption->inferred_scatter = &chart->add_scatter(get_text("Inferred Data"), inferred_x, inferred_y, Marker::circle,
                                                    {}, 0, std::string(NO_COLOR), "red", 36.0);
    // The mean lines span the observed studies' precisions only.
    double y_min = 0.0;
    double y_max = 1.0;
    // Without observed studies there is no smallest or largest element to read, so the lines keep
    // the span 0 to 1. Precisions 2, 5 and 4 give 2 to 5.
    if (!y.empty()) {
        const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
        y_min = *lo;
        y_max = *hi;
    }
    // The same x at both ends makes the line vertical.
    caption->original_mean =
        &chart->add_line(get_text("Original Mean"), original_mean, y_min, original_mean, y_max, "dashed", "silver", 1);
    caption->inferred_mean =
        &chart->add_line(get_text("Inferred Mean"), new_mean, y_min, new_mean, y_max, "dashed", "red", 1);
    return chart;
}

}  // namespace vantric
