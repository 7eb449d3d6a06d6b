/*
 * Builds the scatter, normal quantile, radial and histogram charts from table columns. Each driver
 * passes its columns and a lambda to a shared row walk, which counts the rows while the lambda
 * checks the values and collects the plotted ones. The driver then computes any fitted line and
 * hands the chart, or null, to a common last step that sets the message and status. The lambdas
 * write to the same result as the walk, so the result may be moved on only after the walk is over.
 */
#include "core/charts/draw_plots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/charts/normal_quantile_chart.h"
#include "core/charts/radial_chart.h"
#include "core/charts/scatter_chart.h"
#include "core/stats/distributions.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

std::string_view draw_plot_name(DrawPlot plot) {
    switch (plot) {
        case DrawPlot::scatter: return "scatter";
        case DrawPlot::histogram: return "histogram";
        case DrawPlot::forest: return "forest";
        case DrawPlot::normal_quantile: return "normal-quantile";
        case DrawPlot::radial: return "radial";
    }
    return {};
}

namespace {

// Hands the values of `columns` in every unfiltered row to `take` when all are finite numbers;
// `take` says whether it could use them. Counts drawn, filtered and unusable rows. False when a
// column is missing.
template <std::size_t N, class Take>
bool for_each_row(const VantricData& data, const std::array<const VantricCol*, N>& columns, DrawPlotResult& result,
                  Take take) {
    // Must come before the loop, which dereferences each column. On this exit no row has been
    // counted.
    if (std::find(columns.begin(), columns.end(), nullptr) != columns.end()) return false;
    for (const VantricRow* row : data.rows()) {
        if (!row->not_filtered()) {
            ++result.rows_filtered;
            continue;
        }
        std::array<double, N> values{};
        bool numbers = true;
        // Stops at the first cell that is not a finite number, so later columns of that row are
        // not read.
        for (std::size_t k = 0; k < N && numbers; ++k) {
            // An infinite or nan cell cannot be placed on an axis.
            const std::optional<double> value = data.check_number(row->position(), columns[k]->position());
            numbers = value && std::isfinite(*value);
            if (numbers) values[k] = *value;
        }
        // `take` runs only on a complete set of values. Each unfiltered row raises exactly one of
        // the two counts; a row that `take` also counted as overflowed is therefore among the
        // unusable ones.
        if (numbers && take(values))
            ++result.studies;
        else
            ++result.rows_unusable;
    }
    return true;
}

// Every driver returns through here. A null chart stops the run even if rows were counted as
// drawn, and the note on overflowed rows is set only when there is a chart to carry it.
DrawPlotResult finish(DrawPlotResult result, std::unique_ptr<ChartData> chart) {
    if (result.studies == 0 || !chart) {
        result.messages.push_back(DrawMessage::no_valid_data);
        result.status = RunStatus::stopped;
    } else {
        if (result.rows_overflowed > 0)
            chart->caption_note = format_text(get_text("rows_past_largest_double"), {result.rows_overflowed});
        result.chart = std::move(chart);
    }
    return result;
}

DrawPlotResult start(DrawPlot plot) {
    DrawPlotResult result;
    result.plot = plot;
    return result;
}

}  // namespace

DrawPlotResult draw_scatter_plot(const VantricData& data, const VantricCol* x_col, const VantricCol* y_col,
                                 const RunText& text) {
    const ScopedRunText run_text(text);
    DrawPlotResult result = start(DrawPlot::scatter);
    std::vector<double> xs, ys;
    const bool columns = for_each_row(data, std::array{x_col, y_col}, result, [&](const std::array<double, 2>& v) {
        xs.push_back(v[0]);
        ys.push_back(v[1]);
        return true;
    });
    if (!columns || xs.empty()) return finish(std::move(result), nullptr);
    return finish(std::move(result), chart_scatter(xs, ys, x_col->label(), y_col->label()));
}

DrawPlotResult draw_normal_quantile_plot(const VantricData& data, const VantricCol* effect_col,
                                         const VantricCol* var_col, double alpha, const RunText& text) {
    const ScopedRunText run_text(text);
    DrawPlotResult result = start(DrawPlot::normal_quantile);
    std::vector<double> ys;
    const bool columns =
        for_each_row(data, std::array{effect_col, var_col}, result, [&](const std::array<double, 2>& v) {
            if (!(v[1] > 0.0)) return false;
            const double standardized = v[0] / std::sqrt(v[1]);
            // Finite cells can still overflow here: an effect of 1e200 with a variance of 1e-300
            // would give 1e350.
            if (!std::isfinite(standardized)) {
                ++result.rows_overflowed;
                return false;
            }
            ys.push_back(standardized);
            return true;
        });
    if (!columns || ys.empty()) return finish(std::move(result), nullptr);
    // The scores computed below rise with i, so sorting pairs the smallest effect with the lowest
    // score. For n = 4 the probabilities are 0.125, 0.375, 0.625 and 0.875; the half step keeps
    // them off 0 and 1, where the normal quantile is infinite.
    std::sort(ys.begin(), ys.end());
    const std::size_t n = ys.size();
    std::vector<double> xs(n);
    for (std::size_t i = 0; i < n; ++i)
        xs[i] = normal_quantile((static_cast<double>(i) + 0.5) / static_cast<double>(n));
    // Least squares of standardized effect on normal score, in centred sums (the same line as the
    // raw-sum formula, without its cancellation).
    std::optional<RegressionLine> line;
    // A single point has sxx = 0 and would give a slope of 0 / 0, so the line stays empty.
    if (n > 1) {
        double x_mean = 0.0, y_mean = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            x_mean += xs[i];
            y_mean += ys[i];
        }
        x_mean /= static_cast<double>(n);
        y_mean /= static_cast<double>(n);
        double sxy = 0.0, sxx = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            sxy += (xs[i] - x_mean) * (ys[i] - y_mean);
            sxx += (xs[i] - x_mean) * (xs[i] - x_mean);
        }
        const double slope = sxy / sxx;
        // This intercept makes the line pass through the point of the two means.
        line = RegressionLine{slope, y_mean - slope * x_mean};
    }
    return finish(std::move(result), chart_normal_quantile(get_text("Normal Quantile"),
                                                           get_text("Standardized Effect Size"), xs, ys, line, alpha));
}

DrawPlotResult draw_radial_plot(const VantricData& data, const VantricCol* effect_col, const VantricCol* var_col,
                                bool is_log, const RunText& text) {
    const ScopedRunText run_text(text);
    DrawPlotResult result = start(DrawPlot::radial);
    std::vector<double> xs, ys, effects;
    const bool columns =
        for_each_row(data, std::array{effect_col, var_col}, result, [&](const std::array<double, 2>& v) {
            if (!(v[1] > 0.0)) return false;
            const double precision = std::sqrt(1.0 / v[1]);
            const double standardized = v[0] * precision;
            // Both need a check: a variance of 1e-310 already makes 1 / v infinite, while a finite
            // precision can still overflow when multiplied by a large effect.
            if (!std::isfinite(precision) || !std::isfinite(standardized)) {
                ++result.rows_overflowed;
                return false;
            }
            xs.push_back(precision);
            ys.push_back(standardized);
            effects.push_back(v[0]);
            return true;
        });
    if (!columns || xs.empty()) return finish(std::move(result), nullptr);
    // The slope through the origin, sum(x y) / sum(x^2), is the inverse-variance weighted mean.
    double sxy = 0.0, sxx = 0.0;
    // Each x * y equals e / v and each x * x equals 1 / v. Effects 0.2 and 0.5 with variances 0.04
    // and 0.01 give sums of 55 and 125, so the slope is 0.44.
    for (std::size_t i = 0; i < xs.size(); ++i) {
        sxy += xs[i] * ys[i];
        sxx += xs[i] * xs[i];
    }
    // Taken from the raw effects, not from the standardized ys. The return above guarantees at
    // least one element, so both iterators can be dereferenced.
    const auto [min_e, max_e] = std::minmax_element(effects.begin(), effects.end());
    return finish(std::move(result), chart_radial(effect_col->label(), xs, ys, sxy / sxx, *min_e, *max_e, is_log));
}

DrawPlotResult draw_histogram_plot(const VantricData& data, const VantricCol* effect_col, const VantricCol* weight_col,
                                   int weighting, int n_bins, const RunText& text) {
    const ScopedRunText run_text(text);
    DrawPlotResult result = start(DrawPlot::histogram);
    std::vector<double> effects, weights;
    bool columns = false;
    // Walking the effect column alone lets the weight column be null and keeps rows whose weight
    // cell is unusable. `weights` stays empty in this case.
    if (weighting == WEIGHT_NONE) {
        columns = for_each_row(data, std::array{effect_col}, result, [&](const std::array<double, 1>& v) {
            effects.push_back(v[0]);
            return true;
        });
    } else {
        columns = for_each_row(data, std::array{effect_col, weight_col}, result, [&](const std::array<double, 2>& v) {
            double weight = v[1];
            if (weighting == WEIGHT_INVVAR) {
                // The weight column holds variances.
                if (!(v[1] > 0.0)) return false;
                // A variance of 0.25 weighs 4; a tiny one such as 1e-310 overflows and the row is
                // left out.
                weight = 1.0 / v[1];
                if (!std::isfinite(weight)) {
                    ++result.rows_overflowed;
                    return false;
                }
            }
            // Both vectors grow only after the checks, so effects[i] and weights[i] come from the
            // same row.
            effects.push_back(v[0]);
            weights.push_back(weight);
            return true;
        });
    }
    if (!columns || effects.empty()) return finish(std::move(result), nullptr);
    return finish(std::move(result), chart_histogram(effects, weights, n_bins, effect_col->label(), weighting));
}

OutputBlocks report(const DrawPlotResult&) {
    return {};
}

}  // namespace vantric
