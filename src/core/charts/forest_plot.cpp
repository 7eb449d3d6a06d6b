#include "core/charts/forest_plot.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/charts/forest_captions.h"
#include "core/settings/value_ranges.h"
#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {
namespace {

// An absent value still takes a slot, so the x values stay as long as the heights they are paired
// with.
double value_or_missing(const std::optional<double>& v) {
    return v ? *v : MISSING_VALUE;
}

// Room above and below the rows (axis, tick labels, title), in inches.
constexpr double FOREST_MARGIN_INCHES = 1.0;
constexpr double FOREST_ROW_INCHES = 0.22;

// The journal layout's largest square, in square points: a little under the row pitch of 0.22 inch
// (15.8 points), so neighbouring squares never touch at the default size.
constexpr double JOURNAL_SQUARE_AREA = 100.0;
// Squares of studies with tiny weights stay visible: no square is smaller than this share of the
// largest (2 points a side at the default size).
constexpr double JOURNAL_MIN_RELATIVE_AREA = 0.04;
// The summary diamonds lie over everything else on their rows: a summary's median (z-order 5) and
// bootstrap carets (4) mostly fall inside its interval, and drawn over the diamond they hid it.
constexpr int JOURNAL_DIAMOND_ZORDER = 6;
// The prediction line is grey, apart from the black study lines and still plain in print.
constexpr const char* JOURNAL_PREDICTION_COLOR = "gray";

// Replaces each ASCII hyphen wherever it stands, so it suits number text only: a hyphen inside a
// row name would change too. The minus sign takes several bytes in UTF-8, so the result can be
// longer than the input.
std::string typographic_minus(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '-')
            out += "\u2212";
        else
            out += c;
    }
    return out;
}

// "0.41 [0.27, 0.55]", with a proper minus sign like the axis.
std::string estimate_text(const mean_data_tuple& row, int decimals) {
    return typographic_minus(fixed_text(row.mean, decimals) + " [" + fixed_text(row.lower_ci, decimals) + ", " +
                             fixed_text(row.upper_ci, decimals) + "]");
}

// A positive n marks a summary; a row with n of zero is a single study. In the journal layout this
// chooses between diamond and square and keeps summaries out of the weight total.
bool is_summary(const mean_data_tuple& row) {
    return row.n > 0;
}

// The analyses whose first row (order 0) is the mean of all studies; the journal layout moves it
// below the others. A cumulative run's first row is its first step, and a plot of studies has none.
bool has_overall_row(std::string_view analysis_type) {
    return analysis_type == "basic analysis" || analysis_type == "grouped analysis" ||
           analysis_type == "nested analysis" || analysis_type == "jackknife analysis";
}

// Text above the label column. A basic analysis or a plain forest plot matches none of the tests
// and gets the study header.
std::string label_header(const ForestPlotSource& source) {
    const std::string_view type = source.analysis_type;
    if (type == "grouped analysis")
        return source.extra_name && !source.extra_name->empty() ? *source.extra_name : get_text("forest_header_group");
    if (type == "nested analysis") return get_text("forest_header_group");
    if (type == "cumulative analysis") return get_text("forest_header_cumulative");
    if (type == "jackknife analysis") return get_text("forest_header_summary");
    return get_text("forest_header_study");
}

// Copies only the values known before drawing. The caption's element pointers and journal flags
// are set by the builder that runs next, once the elements exist.
void fill_caption(ChartData& chart, const ForestPlotSource& source) {
    if (auto* caption = chart.caption_as<ForestPlotBaseCaption>()) {
        caption->e_label = source.effect_name;
        caption->alpha = source.alpha;
        caption->bootstrap_n = source.bootstrap_n;
        caption->normal_ci = source.normal_ci;
        caption->weight_kind = source.weight_kind;
    }
    // Only these two caption types have a place for the extra column's name; for the others it is
    // not used here.
    if (auto* grouped = chart.caption_as<GroupedAnalysisCaption>())
        grouped->group_label = source.extra_name.value_or("");
    if (auto* cumulative = chart.caption_as<CumulativeAnalysisCaption>())
        cumulative->order_label = source.extra_name.value_or("");
}

// Bootstrap carets: each row's lower limit followed by its upper limit, at the row's height twice.
// Green carets point up at the interval line from below, red ones down from above.
void add_bootstrap_marks(ChartData& chart, const std::vector<const mean_data_tuple*>& rows,
                         const std::vector<double>& heights, bool whole_heights, ForestPlotBaseCaption* caption) {
    // Three rows give six carets: x holds lower1, upper1, lower2, upper2 and so on, and pair_y
    // holds each height twice to match. `rows` and `heights` must therefore run in the same order
    // and have the same length.
    std::vector<double> boot_x, bias_x, pair_y;
    boot_x.reserve(2 * rows.size());
    bias_x.reserve(2 * rows.size());
    pair_y.reserve(2 * rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A row without bootstrap limits still adds two missing values, or the later carets would
        // slide to the wrong rows.
        boot_x.push_back(value_or_missing(rows[i]->lower_bs_ci));
        boot_x.push_back(value_or_missing(rows[i]->upper_bs_ci));
        bias_x.push_back(value_or_missing(rows[i]->lower_bias_ci));
        bias_x.push_back(value_or_missing(rows[i]->upper_bias_ci));
        pair_y.insert(pair_y.end(), 2, heights[i]);
    }
    const Series pair_rows(pair_y, whole_heights);
    ScatterData& boot = chart.add_scatter(get_text("Bootstrap Confidence Limits"), boot_x, pair_rows, Marker::caret_up,
                                          "", 4, "#2ca02c", "#2ca02c", 36.0);
    ScatterData& bias = chart.add_scatter(get_text("Bias-corrected Bootstrap Confidence Limits"), bias_x, pair_rows,
                                          Marker::caret_down, "", 4, "#d62728", "#d62728", 36.0);
    if (caption != nullptr) {
        // The caption keeps plain pointers to elements the chart holds, so they are valid only as
        // long as those elements are.
        caption->boot = &boot;
        caption->bias = &bias;
    }
}

void build_standard(ChartData& chart, const ForestPlotSource& source) {
    const std::vector<mean_data_tuple>& forest_data = source.rows;
    const std::size_t n = forest_data.size();
    std::vector<double> heights, means, medians, lower, upper;
    std::vector<std::string> labels;
    std::vector<const mean_data_tuple*> rows;
    heights.reserve(n);
    means.reserve(n);
    medians.reserve(n);
    lower.reserve(n);
    upper.reserve(n);
    labels.reserve(n);
    bool any_median = false;
    int deepest = static_cast<int>(n) + 1;
    for (const mean_data_tuple& row : forest_data) {
        heights.push_back(-static_cast<double>(row.order));
        means.push_back(row.mean);
        medians.push_back(value_or_missing(row.median));
        any_median = any_median || row.median.has_value();
        lower.push_back(row.lower_ci);
        upper.push_back(row.upper_ci);
        labels.push_back(row.name);
        rows.push_back(&row);
        deepest = std::max(deepest, row.order);
    }
    const Series row_heights(heights, true);

    LineData& no_effect = chart.add_line(get_text("Line of No Effect"), 0, 0, 0, -static_cast<long long>(n + 1),
                                         "dotted", "silver", 1, 1.5);
    chart.add_ci(get_text("Confidence Intervals"), lower, upper, row_heights, 3, "#1f77b4", "solid", 1.5);
    ScatterData& mean_marks = chart.add_scatter(get_text("Means"), means, row_heights, Marker::circle, get_text("Mean"),
                                                5, "#1f77b4", "#1f77b4", 36.0, 1.5, "solid");
    ScatterData* median_marks = nullptr;
    if (any_median)
        median_marks = &chart.add_scatter(get_text("Medians"), medians, row_heights, Marker::x, get_text("Median"), 5,
                                          "#ff7f0e", "#1f77b4", 36.0);
    const ForestCIData* row_predictions = nullptr;
    if (source.row_predictions.size() == n) {
        std::vector<double> p_lower, p_upper;
        for (const Interval& p : source.row_predictions) {
            p_lower.push_back(p.lower);
            p_upper.push_back(p.upper);
        }
        row_predictions = &chart.add_ci(get_text("forest_prediction_element"), p_lower, p_upper, row_heights, 2,
                                        "#ff7f0e", "dashed", 1.0);
    }
    chart.add_labels(get_text("Vertical Axis Tick Labels"), labels, row_heights);

    auto* caption = chart.caption_as<ForestPlotBaseCaption>();
    if (caption != nullptr) caption->row_predictions = row_predictions;
    if (source.bootstrap_n) add_bootstrap_marks(chart, rows, heights, true, caption);
    if (caption != nullptr) {
        caption->no_effect = &no_effect;
        caption->means = &mean_marks;
        caption->medians = median_marks;
    }
    chart.figure_size.height = forest_figure_height(deepest);
}

void build_journal(ChartData& chart, const ForestPlotSource& source, const ForestPlotStyle& style) {
    const std::vector<mean_data_tuple>& all = source.rows;
    const bool weighted = source.weights.size() == all.size() && source.weight_kind != ForestWeights::none;

    // The overall mean leaves the top for the bottom, under a rule; the other rows keep their
    // order and gaps, starting on the line under the header.
    std::optional<std::size_t> overall;
    if (has_overall_row(source.analysis_type) && all.size() > 1)
        for (std::size_t i = 0; i < all.size() && !overall; ++i)
            if (all[i].order == 0 && is_summary(all[i])) overall = i;
    int first = 0;
    bool any_other = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (overall && i == *overall) continue;
        first = any_other ? std::min(first, all[i].order) : all[i].order;
        any_other = true;
    }
    std::vector<double> height(all.size());
    double last = 0.0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (overall && i == *overall) continue;
        height[i] = -static_cast<double>(all[i].order - first + 1);
        last = std::max(last, -height[i]);
    }
    if (overall) height[*overall] = -(last + 1.0);
    const double bottom = overall ? last + 1.0 : last;

    double weight_sum = 0.0, weight_max = 0.0, weight_min = 0.0;
    if (weighted)
        for (std::size_t i = 0; i < all.size(); ++i)
            if (!is_summary(all[i]) && std::isfinite(source.weights[i]) && source.weights[i] > 0.0) {
                weight_min = weight_sum > 0.0 ? std::min(weight_min, source.weights[i]) : source.weights[i];
                weight_sum += source.weights[i];
                weight_max = std::max(weight_max, source.weights[i]);
            }
    // Weights whose sum overflows (variances of 1e-308) are summed in units of the largest.
    double weight_unit = 1.0;
    if (!std::isfinite(weight_sum)) {
        weight_unit = weight_max;
        weight_sum = 0.0;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (!is_summary(all[i]) && std::isfinite(source.weights[i]) && source.weights[i] > 0.0)
                weight_sum += source.weights[i] / weight_unit;
    }
    const auto share = [&](double w) { return 100.0 * (w / weight_unit) / weight_sum; };
    const bool show_weights = style.show_weights && weight_sum > 0.0;
    // Enough decimals for two digits of the smallest share (0.12% among a thousand studies), one
    // at least and three at most.
    // A share too small for a double (weights of 1e300 beside 1e-300) gets the most decimals rather
    // than a logarithm of zero.
    const double smallest_share = weight_sum > 0.0 ? share(weight_min) : 0.0;
    const int weight_decimals =
        weight_sum > 0.0
            ? (smallest_share > 0.0 && std::isfinite(smallest_share)
                   ? std::clamp(1 - static_cast<int>(std::max(-10.0, std::floor(std::log10(smallest_share)))), 1, 3)
                   : 3)
            : 1;

    // Row texts: the header first, on line 0, then every row.
    std::vector<std::string> labels{label_header(source)}, estimates, weights;
    std::vector<double> text_heights{0.0};
    estimates.push_back(format_text(get_text("forest_header_estimate"), {1.0 - source.alpha}));
    if (show_weights) weights.push_back(get_text("forest_header_weight"));

    std::vector<double> study_x, study_y, study_lo, study_hi, study_size;
    std::vector<double> sum_x, sum_y, sum_lo, sum_hi;
    std::vector<double> median_x, median_y;
    std::vector<const mean_data_tuple*> rows;
    std::vector<double> row_heights;
    bool any_median = false;
    // Rows in drawing order, top to bottom, so the texts and the exported data read down the figure.
    std::vector<std::size_t> order(all.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return height[a] > height[b]; });
    for (const std::size_t i : order) {
        const mean_data_tuple& row = all[i];
        const double y = height[i];
        rows.push_back(&row);
        row_heights.push_back(y);
        labels.push_back(row.name);
        text_heights.push_back(y);
        estimates.push_back(estimate_text(row, style.decimals));
        if (is_summary(row)) {
            sum_x.push_back(row.mean);
            sum_y.push_back(y);
            sum_lo.push_back(row.lower_ci);
            sum_hi.push_back(row.upper_ci);
        } else {
            study_x.push_back(row.mean);
            study_y.push_back(y);
            study_lo.push_back(row.lower_ci);
            study_hi.push_back(row.upper_ci);
            if (weighted) {
                const double w = source.weights[i];
                study_size.push_back(std::isfinite(w) && w > 0.0 ? std::max(w / weight_max, JOURNAL_MIN_RELATIVE_AREA)
                                                                 : JOURNAL_MIN_RELATIVE_AREA);
            }
        }
        median_x.push_back(value_or_missing(row.median));
        median_y.push_back(y);
        any_median = any_median || row.median.has_value();
        if (show_weights) {
            std::string text;
            if (!is_summary(row) && std::isfinite(source.weights[i]) && source.weights[i] > 0.0)
                text = fixed_text(share(source.weights[i]), weight_decimals) + "%";
            else if (overall && i == *overall)
                text = "100%";
            weights.push_back(text);
        }
    }
    const bool whole = true;  // every row sits on a whole line

    // From under the header's rule to half a row below the last row.
    LineData& no_effect =
        chart.add_line(get_text("Line of No Effect"), 0, -0.5, 0, -(bottom + 0.5), "dotted", "silver", 1, 1.5);
    auto* caption = chart.caption_as<ForestPlotBaseCaption>();
    if (!study_x.empty()) {
        chart.add_ci(get_text("Confidence Intervals"), study_lo, study_hi, Series(study_y, whole), 3, "black", "solid",
                     1.0);
        ScatterData& squares =
            chart.add_scatter(get_text("Means"), study_x, Series(study_y, whole), Marker::square, get_text("Mean"), 5,
                              "black", "black", weighted ? JOURNAL_SQUARE_AREA : 49.0, 1.0, "solid");
        if (weighted) squares.sizes = Series(study_size);
        if (caption != nullptr) caption->means = &squares;
    }
    if (!sum_x.empty()) {
        ForestDiamondData& diamonds = chart.add_diamonds(get_text("Summary Means"), sum_x, sum_lo, sum_hi,
                                                         Series(sum_y, whole), JOURNAL_DIAMOND_ZORDER);
        if (caption != nullptr) caption->summaries = &diamonds;
    }
    // Under the diamond, which covers the confidence interval's stretch of it: what shows are the
    // two arms beyond the diamond's tips, out to the prediction limits.
    if (overall && source.prediction && std::isfinite(source.prediction->lower) &&
        std::isfinite(source.prediction->upper)) {
        ForestCIData& prediction =
            chart.add_ci(get_text("forest_prediction_element"), {source.prediction->lower}, {source.prediction->upper},
                         Series({height[*overall]}, whole), 3, JOURNAL_PREDICTION_COLOR, "solid", 1.5);
        if (caption != nullptr) caption->prediction = &prediction;
    }
    ScatterData* median_marks = nullptr;
    if (any_median)
        median_marks = &chart.add_scatter(get_text("Medians"), median_x, Series(median_y, whole), Marker::x,
                                          get_text("Median"), 5, "#ff7f0e", "#1f77b4", 36.0);
    LabelData& label_column =
        chart.add_labels(get_text("Vertical Axis Tick Labels"), labels, Series(text_heights, whole));
    label_column.placement = LabelPlacement::table;
    if (source.bootstrap_n) add_bootstrap_marks(chart, rows, row_heights, whole, caption);
    LabelData& estimate_column = chart.add_labels(get_text("Estimates"), estimates, Series(text_heights, whole));
    estimate_column.placement = LabelPlacement::right_column;
    if (show_weights) {
        LabelData& weight_column = chart.add_labels(get_text("Weights"), weights, Series(text_heights, whole));
        weight_column.placement = LabelPlacement::right_column;
    }

    chart.table_rules.push_back(-0.5);
    if (overall && any_other) chart.table_rules.push_back(-(last + 0.5));
    if (caption != nullptr) {
        caption->no_effect = &no_effect;
        caption->medians = median_marks;
        caption->journal = true;
        caption->weight_column = show_weights;
    }
    chart.figure_size.height = forest_figure_height(bottom + 1.0);
}

}  // namespace

double forest_figure_height(double rows) {
    // Thirty rows in the standard layout with orders 0 to 29 pass 31, which gives 0.22 * 32.5 +
    // 1.0 = 8.15 inches before the limits apply. Up to about 21 rows the formula stays below 6
    // inches and the default height is used.
    const double height = FOREST_ROW_INCHES * (rows + 1.5) + FOREST_MARGIN_INCHES;
    return std::clamp(height, FigureSize{}.height, FIGURE_INCHES.max);
}

ChartData chart_forest_plot(std::string_view analysis_type, const std::string& effect_name,
                            const std::vector<mean_data_tuple>& forest_data, double alpha,
                            std::optional<long long> bootstrap_n, const std::optional<std::string>& extra_name,
                            bool normal_ci) {
    // Weights and prediction interval keep their empty defaults, as this form has no arguments for
    // them.
    ForestPlotSource source;
    source.analysis_type = std::string(analysis_type);
    source.effect_name = effect_name;
    source.rows = forest_data;
    source.alpha = alpha;
    source.bootstrap_n = bootstrap_n;
    source.extra_name = extra_name;
    source.normal_ci = normal_ci;
    return chart_forest_plot(std::move(source));
}

ChartData chart_forest_plot(ForestPlotSource source, const ForestPlotStyle& style) {
    ChartData chart(source.analysis_type);
    chart.x_label = source.effect_name;
    chart.suppress_y = true;
    // Must run before the source is moved away below, as must the builders, which read the rows by
    // reference.
    fill_caption(chart, source);
    if (style.layout == ForestLayout::journal)
        build_journal(chart, source, style);
    else
        build_standard(chart, source);
    chart.forest_style = style;
    // Stored as shared and constant: restyling works on a copy of it and leaves these rows as they
    // were.
    chart.forest_source = std::make_shared<const ForestPlotSource>(std::move(source));
    return chart;
}

// Rebuilds the chart instead of altering it, so the result has the element set of the requested
// layout. Settings are then carried over in two steps: those of the whole chart, then those of
// each element.
std::optional<ChartData> forest_chart_in_style(const ChartData& chart, const ForestPlotStyle& style) {
    if (!chart.forest_source) return std::nullopt;
    const bool same_layout = style.layout == chart.forest_style.layout;
    ChartData next = chart_forest_plot(*chart.forest_source, style);
    next.x_label = chart.x_label;
    next.y_label = chart.y_label;
    next.rescale_x = chart.rescale_x;
    next.fonts = chart.fonts;
    next.figure_size.width = chart.figure_size.width;
    // A height the user chose stays; the builder's own default follows the rows of the new layout.
    ChartData previous_default = chart_forest_plot(*chart.forest_source, chart.forest_style);
    // The chart does not record whether its height was chosen, so the old layout is built again to
    // learn its default. The same rows and style give the same number, which makes exact
    // comparison work. A chosen height equal to the default counts as not chosen.
    if (chart.figure_size.height != previous_default.figure_size.height)
        next.figure_size.height = chart.figure_size.height;
    for (const auto& old_element : chart.data) {
        for (auto& element : next.data) {
            // Name and kind must both match, which also makes the casts below valid. An element
            // found only in the new layout, such as the estimate column when coming from the
            // standard one, keeps its fresh look.
            if (element->name != old_element->name || element->kind() != old_element->kind()) continue;
            // Set before the kinds are told apart, so visibility carries over even where the look
            // does not.
            element->visible = old_element->visible;
            switch (element->kind()) {
                case ChartElementKind::line: {
                    auto& to = static_cast<LineData&>(*element);
                    const auto& from = static_cast<const LineData&>(*old_element);
                    to.color = from.color;
                    to.linestyle = from.linestyle;
                    to.linewidth = from.linewidth;
                    break;
                }
                case ChartElementKind::scatter: {
                    // Marker shapes differ between the layouts (circles, squares): a mark of the
                    // other layout's shape keeps the new layout's look. Within one layout the
                    // shape the user chose stays with the rest.
                    auto& to = static_cast<ScatterData&>(*element);
                    const auto& from = static_cast<const ScatterData&>(*old_element);
                    // Going from circles to squares leaves the new colour and size alone, while
                    // the median crosses have one shape in both layouts and keep their style. The
                    // squares' separate sizes are not copied at all; they come from the weights
                    // again.
                    if (!same_layout && to.marker != from.marker) break;
                    to.marker = from.marker;
                    to.color = from.color;
                    to.edgecolors = from.edgecolors;
                    to.size = from.size;
                    to.linewidths = from.linewidths;
                    to.linestyle = from.linestyle;
                    break;
                }
                case ChartElementKind::forest_ci: {
                    auto& to = static_cast<ForestCIData&>(*element);
                    const auto& from = static_cast<const ForestCIData&>(*old_element);
                    // Intervals are blue and 1.5 wide in one layout, black and 1.0 wide in the
                    // other, so their look carries over only within a layout.
                    if (!same_layout) break;
                    to.color = from.color;
                    to.linestyle = from.linestyle;
                    to.linewidth = from.linewidth;
                    break;
                }
                case ChartElementKind::forest_diamond: {
                    auto& to = static_cast<ForestDiamondData&>(*element);
                    const auto& from = static_cast<const ForestDiamondData&>(*old_element);
                    to.color = from.color;
                    to.edgecolor = from.edgecolor;
                    to.linewidth = from.linewidth;
                    to.half_height = from.half_height;
                    break;
                }
                // Other kinds, the label columns among them, carry over nothing but their
                // visibility.
                default: break;
            }
        }
    }
    return next;
}

bool set_forest_style(ChartData& chart, const ForestPlotStyle& style) {
    // The new chart is complete before the old one is replaced, so a refusal leaves the chart as
    // it was. After success, pointers taken earlier to its elements belong to the old layout and
    // must be fetched again.
    std::optional<ChartData> next = forest_chart_in_style(chart, style);
    if (!next) return false;
    chart = std::move(*next);
    return true;
}

}  // namespace vantric
