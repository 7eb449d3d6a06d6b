/*
 * Bins effect sizes, weighted or not, and turns the result into a histogram chart with a caption.
 * chart_histogram passes the bins to the chart and then copies the label and the weighting mode
 * into the caption. The caption builds its sentences from those two fields only when text() is
 * called, so they have to be set by then.
 */
#include "core/charts/histogram_chart.h"

#include <span>

#include "core/report/output_block.h"
#include "core/stats/histogram.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

std::unique_ptr<ChartCaption> make_histogram_caption(std::string_view caption_type) {
    // chart_histogram creates its chart under this same string, so change both together.
    if (caption_type == "histogram") return std::make_unique<HistogramCaption>();
    return nullptr;
}

std::string HistogramCaption::text(ColorNameSpace /*space*/) const {
    std::string caption = format_text(get_text("Histogram of {} from individual studies."), {html_escape(e_label)});
    // WEIGHT_NONE matches neither branch, so plain counts get the first sentence alone.
    if (weight_type == WEIGHT_INVVAR)
        caption += get_text(" Counts were weighted by the inverse of the variance of each effect size.");
    else if (weight_type == WEIGHT_N)
        caption += get_text(" Counts were weighted by a sample size associated with each effect size.");
    return caption;
}

std::unique_ptr<ChartData> chart_histogram(const std::vector<double>& e_data, const std::vector<double>& w_data,
                                           int n_bins, const std::string& e_label, int weighted) {
    auto chart = std::make_unique<ChartData>("histogram");
    const bool plain = weighted == WEIGHT_NONE;
    // An empty span stands for no weights, so w_data is not read under WEIGHT_NONE.
    HistogramBins bins =
        histogram_bins(e_data, plain ? std::span<const double>() : std::span<const double>(w_data), n_bins);
    chart->x_label = e_label;
    chart->y_label = get_text(plain ? "Count" : "Weighted Count");
    // Plain counts are whole numbers and are exported as such.
    chart->add_histogram("Bin Counts", Series(std::move(bins.counts), plain), Series(std::move(bins.edges)), 1.0,
                         "black", "#1f77b4", "solid");
    if (auto* caption = chart->caption_as<HistogramCaption>()) {
        caption->e_label = e_label;
        caption->weight_type = weighted;
    }
    return chart;
}

}  // namespace vantric
