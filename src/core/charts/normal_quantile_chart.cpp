/*
 * Draws a normal quantile plot: the points, their fitted line, a prediction envelope around it and
 * dotted lines for the means. chart_normal_quantile first calls add_quantile_axes_to_chart for
 * envelope and means, then adds points and line. Both steps store pointers to the drawn elements
 * in the caption, where null means not drawn. The caption reads their styles when text() is
 * called, so the elements must still exist then.
 */
#include "core/charts/normal_quantile_chart.h"

#include <algorithm>
#include <cmath>

#include "core/report/references.h"
#include "core/stats/distributions.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

std::unique_ptr<ChartCaption> make_normal_quantile_caption(std::string_view caption_type) {
    if (caption_type == "normal quantile") return std::make_unique<NormalQuantileCaption>();
    return nullptr;
}

namespace {

constexpr const char* CITATION = "Wang_and_Bushman_1998";
// The envelope is evaluated at the normal scores of 100 evenly spaced probabilities.
constexpr int ENVELOPE_POINTS = 100;

}  // namespace

std::string NormalQuantileCaption::text(ColorNameSpace space) const {
    std::string caption = format_text(get_text("normal_quantile_caption"), {get_citation(CITATION)});
    // Two studies draw no envelope and one study no line: the caption describes only what is drawn.
    if (regression && prediction_limit)
        caption += format_text(get_text("normal_quantile_style"),
                               {regression->style_text(space), prediction_limit->style_text(space)});
    else if (regression)
        caption += format_text(get_text("normal_quantile_style_no_envelope"), {regression->style_text(space)});
    return caption + create_reference_list_text({CITATION});
}

void add_quantile_axes_to_chart(ChartData& chart, const std::vector<double>& x_data, const std::vector<double>& y_data,
                                const std::optional<RegressionLine>& line, double alpha) {
    // Vectors of unequal length are cut to the shorter one, so the means, ranges and sums below
    // all cover the same pairs.
    const std::size_t n = std::min(x_data.size(), y_data.size());
    if (n == 0) return;
    double x_mean = 0.0, y_mean = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        x_mean += x_data[i];
        y_mean += y_data[i];
    }
    x_mean /= static_cast<double>(n);
    y_mean /= static_cast<double>(n);
    const auto [x_lo, x_hi] = std::minmax_element(x_data.begin(), x_data.begin() + static_cast<long>(n));
    const auto [y_lo, y_hi] = std::minmax_element(y_data.begin(), y_data.begin() + static_cast<long>(n));
    // The height of the vertical line starts as the range of the points and is widened further
    // down if an envelope is drawn.
    double low = *y_lo, high = *y_hi;

    LineData* lower_line = nullptr;
    // The envelope divides by n - 2 degrees of freedom, so two points, which a line fits exactly,
    // cannot have one.
    if (line && n > 2) {
        // Wang and Bushman (1998): prediction interval of a new observation about the fitted line.
        double sse = 0.0, ssx = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double residual = y_data[i] - (line->slope * x_data[i] + line->intercept);
            sse += residual * residual;
            ssx += (x_data[i] - x_mean) * (x_data[i] - x_mean);
        }
        const double df = static_cast<double>(n) - 2.0;
        const double mse = sse / df;
        // Two-sided limit: alpha 0.05 puts 0.025 in each tail, so ten points use the 0.975
        // quantile with 8 degrees of freedom, about 2.31.
        const double t = t_quantile(1.0 - alpha / 2.0, df);
        std::vector<double> xs(ENVELOPE_POINTS), lower(ENVELOPE_POINTS), upper(ENVELOPE_POINTS);
        for (int k = 0; k < ENVELOPE_POINTS; ++k) {
            // The half step keeps the probabilities off 0 and 1, where the normal quantile is
            // infinite: k = 0 gives 0.005 and k = 99 gives 0.995, so x runs from about -2.58 to
            // 2.58.
            const double x = normal_quantile((k + 0.5) / ENVELOPE_POINTS);
            const double fitted = line->slope * x + line->intercept;
            // The leading 1.0 is the scatter of a single new observation; without it this would be
            // the narrower band of the fitted mean. The last term is zero at x_mean, so the
            // envelope is narrowest there and widens to both sides.
            const double half =
                t * std::sqrt(mse * (1.0 + 1.0 / static_cast<double>(n) + (x - x_mean) * (x - x_mean) / ssx));
            xs[static_cast<std::size_t>(k)] = x;
            lower[static_cast<std::size_t>(k)] = fitted - half;
            upper[static_cast<std::size_t>(k)] = fitted + half;
        }
        // Both extremes have to be taken before upper is moved into the chart below.
        low = std::min(low, *std::min_element(lower.begin(), lower.end()));
        high = std::max(high, *std::max_element(upper.begin(), upper.end()));
        lower_line = &chart.add_multi_line(get_text("Prediction Limits"), xs, lower, "dashed", "silver", 3, 1.5);
        LineData& upper_line = chart.add_multi_line({}, xs, std::move(upper), "dashed", "silver", 3, 1.5);
        lower_line->link_style(upper_line);
    }
    // The vertical line stands at 0, the mean of the standard normal distribution, not at x_mean;
    // the horizontal one lies at the mean of the y values.
    LineData& vertical = chart.add_line(get_text("Axes Means"), 0, low, 0, high, "dotted", "silver", 0);
    LineData& horizontal = chart.add_line({}, *x_lo, y_mean, *x_hi, y_mean, "dotted", "silver", 0);
    vertical.link_style(horizontal);
    if (auto* caption = chart.caption_as<NormalQuantileCaption>()) {
        caption->prediction_limit = lower_line;
        caption->means = &vertical;
    }
}

std::unique_ptr<ChartData> chart_normal_quantile(const std::string& x_name, const std::string& y_name,
                                                 const std::vector<double>& x_data, const std::vector<double>& y_data,
                                                 const std::optional<RegressionLine>& line, double alpha) {
    auto chart = std::make_unique<ChartData>("normal quantile");
    add_quantile_axes_to_chart(*chart, x_data, y_data, line, alpha);
    auto* caption = chart->caption_as<NormalQuantileCaption>();
    // Without a line the caption's regression stays null, and text() then leaves out the sentence
    // about styles.
    if (line && !x_data.empty()) {
        const auto [lo, hi] = std::minmax_element(x_data.begin(), x_data.end());
        const RegressionElements added =
            add_regression_to_chart(*chart, x_name, y_name, x_data, y_data, line->slope, line->intercept, *lo, *hi);
        if (caption) {
            caption->regression_scatter = added.points;
            caption->regression = added.line;
        }
    } else {
        chart->x_label = x_name;
        chart->y_label = y_name;
        ScatterData& points = chart->add_scatter(get_text("Point Data"), x_data, y_data, Marker::circle, {}, 10);
        if (caption) caption->regression_scatter = &points;
    }
    return chart;
}

}  // namespace vantric
