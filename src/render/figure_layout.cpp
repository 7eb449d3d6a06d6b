/*
 * Works out where everything in a figure goes before anything is drawn. lay_out_figure collects
 * the visible elements, derives axis limits from their data, and finds the plot rectangle that is
 * left once tick labels, titles, text columns and a colour bar have their margins. The Mapper
 * built from that rectangle then decides which row texts have room, where clipped intervals get
 * arrows and where the axis texts stand. Limits, plot and mapper must be settled in that order,
 * since each step reads the one before. The results go into a FigurePlan, whose layout member
 * repeats the main positions for callers.
 */
#include "render/figure_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace vantric::render::detail {
namespace {

// The range of the data on both axes. It starts inverted, low at +infinity and high at -infinity,
// so the first point added sets both ends. The sticky values are passed on to expand_limits
// together with the range.
struct Bounds {
    double x_low = std::numeric_limits<double>::infinity();
    double x_high = -std::numeric_limits<double>::infinity();
    double y_low = std::numeric_limits<double>::infinity();
    double y_high = -std::numeric_limits<double>::infinity();
    std::vector<double> x_sticky, y_sticky;
    void add(double x, double y) {
        // A point with one unusable coordinate is dropped whole, so its other coordinate does not
        // widen an axis either.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        x_low = std::min(x_low, x);
        x_high = std::max(x_high, x);
        y_low = std::min(y_low, y);
        y_high = std::max(y_high, y);
    }
    // Heights of rows of texts: they widen the vertical axis only.
    void add_rows(const Series& heights) {
        for (double y : heights)
            if (std::isfinite(y)) {
                y_low = std::min(y_low, y);
                y_high = std::max(y_high, y);
            }
    }
    // Only x is tested: add sets both axes together, while add_rows leaves x untouched. A chart
    // with nothing but rows of texts therefore still counts as empty.
    bool empty() const { return !(x_low <= x_high); }
};

// Widens the range by every element's extent. Parallel series are read up to the shortest of them,
// so unequal lengths are never read past their end.
Bounds data_bounds(const std::vector<const BaseChartData*>& elements) {
    Bounds b;
    for (const BaseChartData* e : elements) {
        switch (e->kind()) {
            case ChartElementKind::scatter: {
                const auto& s = static_cast<const ScatterData&>(*e);
                for (std::size_t i = 0; i < std::min(s.x.size(), s.y.size()); ++i) b.add(s.x[i], s.y[i]);
                break;
            }
            case ChartElementKind::line: {
                const auto& l = static_cast<const LineData&>(*e);
                for (std::size_t i = 0; i < std::min(l.x_values.size(), l.y_values.size()); ++i)
                    b.add(l.x_values[i], l.y_values[i]);
                break;
            }
            case ChartElementKind::forest_ci: {
                const auto& c = static_cast<const ForestCIData&>(*e);
                for (std::size_t i = 0; i < std::min({c.min_x.size(), c.max_x.size(), c.y.size()}); ++i) {
                    b.add(c.min_x[i], c.y[i]);
                    b.add(c.max_x[i], c.y[i]);
                }
                break;
            }
            case ChartElementKind::forest_diamond: {
                const auto& d = static_cast<const ForestDiamondData&>(*e);
                for (std::size_t i = 0; i < std::min({d.min_x.size(), d.max_x.size(), d.y.size()}); ++i) {
                    // Two opposite corners are enough to cover the diamond's bounding box.
                    b.add(d.min_x[i], d.y[i] + d.half_height);
                    b.add(d.max_x[i], d.y[i] - d.half_height);
                }
                break;
            }
            case ChartElementKind::arc:
                for (auto [x, y] : arc_points(static_cast<const ArcData&>(*e))) b.add(x, y);
                break;
            case ChartElementKind::histogram: {
                const auto& h = static_cast<const HistogramData&>(*e);
                // Bins hold edges, one more than there are counts: bar i runs from bins[i] to
                // bins[i + 1] and from 0 up to its count.
                for (std::size_t i = 0; i < h.counts.size() && i + 1 < h.bins.size(); ++i) {
                    b.add(h.bins[i], 0.0);
                    b.add(h.bins[i + 1], h.counts[i]);
                }
                b.y_sticky.push_back(0.0);  // bars stand on the axis, no margin below them
                break;
            }
            case ChartElementKind::fill_x:
                for (auto [x, y] : fill_points(static_cast<const FillDataX&>(*e))) b.add(x, y);
                break;
            case ChartElementKind::color_grid: {
                const auto& g = static_cast<const ColorGrid&>(*e);
                const std::size_t n = std::min(g.x_values.values.size(), g.y_values.values.size());
                double xl = std::numeric_limits<double>::infinity(), xh = -xl, yl = xl, yh = -xl;
                for (std::size_t i = 0; i < n; ++i) {
                    b.add(g.x_values.values[i], g.y_values.values[i]);
                    // The grid's own range is tracked apart from b, which may already hold other
                    // elements. A NaN value loses the comparison inside std::min and std::max and
                    // leaves the range as it was.
                    xl = std::min(xl, g.x_values.values[i]);
                    xh = std::max(xh, g.x_values.values[i]);
                    yl = std::min(yl, g.y_values.values[i]);
                    yh = std::max(yh, g.y_values.values[i]);
                }
                if (n > 0) {  // the grid fills the plot to its borders
                    b.x_sticky.insert(b.x_sticky.end(), {xl, xh});
                    b.y_sticky.insert(b.y_sticky.end(), {yl, yh});
                }
                break;
            }
            case ChartElementKind::labels:
            case ChartElementKind::annotations: break;  // texts do not widen the axes
        }
    }
    return b;
}

// The box a horizontal or quarter-turned text covers, from the font's full ascent and descent.
RectF text_box(const TextItem& item) {
    const TextMetrics m = measure_text(item.text, item.size);
    const Pt offset = text_baseline_offset(item);
    // Compared exactly because the callers pass the literal 90.0; any other angle is boxed as
    // horizontal text.
    if (item.rotation == 90.0) {
        // Turned counter-clockwise: the baseline runs upward, the ascent lies to the left.
        return {item.at.x + offset.y - m.ascent, item.at.y - offset.x - m.width, m.ascent + m.descent, m.width};
    }
    return {item.at.x + offset.x, item.at.y + offset.y - m.ascent, m.width, m.ascent + m.descent};
}

// The chart's own row labels inside the limits, elided to `max_width`.
YTicks row_labels(const LabelData& labels, const Limits& y_limits, double size, double max_width) {
    YTicks y_ticks;
    const double lo = std::min(y_limits.low, y_limits.high), hi = std::max(y_limits.low, y_limits.high);
    for (std::size_t i = 0; i < std::min(labels.labels.size(), labels.y_pos.size()); ++i) {
        const double y = labels.y_pos[i];
        // The tolerance, a billionth of the range, keeps a row that lies on a limit but misses it
        // by rounding. NaN positions fail both comparisons and are dropped.
        if (y >= lo - 1e-9 * (hi - lo) && y <= hi + 1e-9 * (hi - lo)) {
            y_ticks.positions.push_back(y);
            y_ticks.labels.push_back(elide_text(labels.labels[i], size, max_width));
        }
    }
    // Row labels have no tick marks; lay_out_figure later reads this flag to know that the labels
    // may be thinned.
    y_ticks.marks = false;
    y_ticks.table = labels.placement == LabelPlacement::table;
    y_ticks.size = size;
    // Measured after eliding, so the left margin is only as wide as the texts really drawn.
    y_ticks.width = widest(y_ticks.labels, size);
    return y_ticks;
}

// Rows closer than a line of text would overprint: keep every row whose label clears the last one
// kept, from the top down (the header first), so a figure made too short thins its labels instead
// of printing them into a black block.
std::vector<bool> rows_to_label(const std::vector<double>& positions, const Mapper& m, double size) {
    std::vector<std::size_t> by_height(positions.size());
    for (std::size_t i = 0; i < by_height.size(); ++i) by_height[i] = i;
    // Sorted by height on the page, not by value, so "from the top down" holds on an inverted axis
    // too. The stable sort makes the first of two rows at the same height the one that is kept.
    std::stable_sort(by_height.begin(), by_height.end(),
                     [&](std::size_t a, std::size_t b) { return m.py(positions[a]) < m.py(positions[b]); });
    std::vector<bool> keep(positions.size(), false);
    const double clearance = 0.9 * line_height(size);
    // Minus infinity lets the topmost row through whatever its position.
    double last = -std::numeric_limits<double>::infinity();
    for (const std::size_t i : by_height) {
        const double y = m.py(positions[i]);
        // With a line height of 10 the clearance is 9: rows at 0, 5, 10, 15 and 20 keep 0, 10 and
        // 20. The distance is taken from the last row kept, not from the last one seen.
        if (y - last >= clearance) {
            keep[i] = true;
            last = y;
        }
    }
    return keep;
}

// Keeps the values whose flag is set, in their order. Positions and texts are filtered in turn
// with the same flags, which keeps them matched; `keep` must be at least as long as `values`.
template <class T>
void keep_only(std::vector<T>& values, const std::vector<bool>& keep) {
    std::vector<T> kept;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (keep[i]) kept.push_back(std::move(values[i]));
    values = std::move(kept);
}

// Axis texts outside the plot. Each has its own line below the horizontal tick labels: the power
// of ten at the axis's right end first, the title under it, so the two never share a line.
void place_axis_texts(const ChartData& chart, FigurePlan& plan, double width) {
    const RectF& plot = plan.mapper.plot;
    const double tick_height = line_height(plan.fonts.tick_labels);
    const double y_mark = plan.y_ticks.marks ? TICK_LENGTH : 0.0;
    auto place = [&](std::string text, double size, Pt at, HAlign h, VAlign v, double rotation,
                     std::optional<RectF>& box) {
        TextItem item{std::move(text), at, size, h, v, rotation, BLACK};
        // The box is taken before the item is moved into the plan, while its text is still there
        // to measure.
        box = text_box(item);
        plan.axis_texts.push_back(std::move(item));
    };
    FigureLayout& layout = plan.layout;
    // These steps repeat the sums that lay_out_figure reserves as the bottom margin. A change to
    // one must be made to the other, or texts run off the figure or leave a gap.
    double next_line = plot.bottom() + TICK_LENGTH + TICK_PAD + tick_height + TITLE_PAD;
    if (!plan.x_ticks.offset_text.empty()) {
        place(plan.x_ticks.offset_text, plan.fonts.tick_labels, {plot.right(), next_line}, HAlign::right, VAlign::top,
              0.0, layout.x_offset);
        next_line += tick_height + TITLE_PAD;
    }
    // A title longer than the figure is elided like a row label; the figure data keeps it whole.
    const double title_room = width - 2.0 * EDGE_PAD;
    if (!chart.x_label.empty()) {
        const std::string title = elide_text(chart.x_label, plan.fonts.titles, title_room);
        const double half = measure_text(title, plan.fonts.titles).width / 2.0;
        // The title is centred under the plot but pushed inward where it would cross the figure's
        // edge. Eliding to title_room first guarantees that such a position exists.
        const double centre =
            std::max(EDGE_PAD + half, std::min(plot.left + plot.width / 2.0, width - EDGE_PAD - half));
        place(title, plan.fonts.titles, {centre, next_line}, HAlign::center, VAlign::top, 0.0, layout.x_title);
    }
    if (!plan.y_ticks.offset_text.empty())
        place(plan.y_ticks.offset_text, plan.fonts.tick_labels, {plot.left, plot.top - 4.0}, HAlign::left,
              VAlign::bottom, 0.0, layout.y_offset);
    if (!chart.y_label.empty()) {
        // This is the baseline of the turned title. Its descent lies to the right of the baseline,
        // toward the tick labels, so the baseline moves left by that much more.
        const double x = plot.left - y_mark - TICK_PAD - plan.y_ticks.width - TITLE_PAD -
                         measure_text("0", plan.fonts.titles).descent;
        // The title runs along the vertical axis, so the plot's height is its limit, not the
        // figure's width.
        const std::string title = elide_text(chart.y_label, plan.fonts.titles, plot.height);
        place(title, plan.fonts.titles, {x, plot.top + plot.height / 2.0}, HAlign::center, VAlign::baseline, 90.0,
              layout.y_title);
    }
}

}  // namespace

// Points along an elliptical arc, counter-clockwise for increasing angles in data coordinates.
// Width and height are full diameters, hence the halves below.
std::vector<std::array<double, 2>> arc_points(const ArcData& arc) {
    const double start = arc.start_angle.value, end = arc.end_angle.value;
    double span = end - start;
    // An end before the start means going on through 360: from 350 to 10 the span is -340, one
    // turn is added, and the arc covers 20 degrees.
    if (span < 0.0) span += 360.0 * std::ceil(-span / 360.0);
    // About one step per degree, with at least 8 so that a short arc still looks round. A span of
    // 20 gives 20 steps and 21 points, both ends included.
    const int steps = std::max(8, static_cast<int>(std::ceil(std::fabs(span) / 1.0)));
    std::vector<std::array<double, 2>> points;
    points.reserve(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double a = (start + span * i / steps) * std::numbers::pi / 180.0;
        points.push_back({arc.x_center.value + arc.width.value / 2.0 * std::cos(a),
                          arc.y_center.value + arc.height.value / 2.0 * std::sin(a)});
    }
    return points;
}

std::vector<std::array<double, 2>> fill_points(const FillDataX& fill) {
    std::vector<std::array<double, 2>> points;
    const std::size_t n = fill.y_values.size();
    if (fill.x1_values.empty() || fill.x2_values.empty()) return points;
    // The outline runs along the first edge and comes back along the second in reverse, so the
    // polygon does not cross itself. Three rows give six points.
    for (std::size_t k = 0; k < n; ++k) points.push_back({fill.x1_at(k), fill.y_values[k]});
    for (std::size_t k = n; k-- > 0;) points.push_back({fill.x2_at(k), fill.y_values[k]});
    return points;
}

// Returns 0 for an empty list, so an axis without labels takes up no width.
double widest(const std::vector<std::string>& labels, double size) {
    double w = 0.0;
    for (const auto& l : labels) w = std::max(w, measure_text(l, size).width);
    return w;
}

double line_height(double size) {
    // The text is arbitrary: ascent and descent are those of the whole font, so every line of a
    // given size has the same height.
    const TextMetrics m = measure_text("0", size);
    return m.ascent + m.descent;
}

// One arrow for each end of an interval that lies outside the horizontal limits, placed on the
// plot's border at the row's height. Limits of 0.1 to 10 and an interval from 0.05 to 20 give two
// arrows.
std::vector<ClipArrow> clip_arrows(const ForestCIData& c, const Mapper& m) {
    std::vector<ClipArrow> arrows;
    const double left = std::min(m.x.low, m.x.high), right = std::max(m.x.low, m.x.high);
    // On a reversed axis the low limit is drawn at the right. The flag of each arrow flips with
    // it, so that the arrow still points out of the plot.
    const bool reversed = m.x.low > m.x.high;
    const double lo_y = std::min(m.y.low, m.y.high), hi_y = std::max(m.y.low, m.y.high);
    for (std::size_t i = 0; i < std::min({c.min_x.size(), c.max_x.size(), c.y.size()}); ++i) {
        const double a = std::min(c.min_x[i], c.max_x[i]), b = std::max(c.min_x[i], c.max_x[i]), y = c.y[i];
        // Rows outside the vertical limits are not shown, so their arrows would mark nothing.
        if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(y) || y < lo_y || y > hi_y) continue;
        // An interval wholly beyond one end still gets its arrow there: the row is not empty.
        if (a < left) arrows.push_back({{m.px(left), m.py(y)}, reversed});
        if (b > right) arrows.push_back({{m.px(right), m.py(y)}, !reversed});
    }
    return arrows;
}

// Sizes are in points. The plan keeps plain pointers to the chart's elements, so the chart must
// outlive it and must not change its list meanwhile.
FigurePlan lay_out_figure(const ChartData& chart, double width, double height) {
    FigurePlan plan;
    plan.fonts = chart.fonts;
    // Stays null for a chart with a numeric vertical axis. If several label elements are not right
    // columns, the last one provides the row labels; the last colour grid likewise gets the colour
    // bar.
    const LabelData* tick_labels = nullptr;
    std::vector<const LabelData*> right_columns;
    for (const auto& e : chart.data) {
        if (!e->visible) continue;
        plan.elements.push_back(e.get());
        if (e->kind() == ChartElementKind::labels) {
            const auto* labels = static_cast<const LabelData*>(e.get());
            if (labels->placement == LabelPlacement::right_column)
                right_columns.push_back(labels);
            else
                tick_labels = labels;
        }
        if (e->kind() == ChartElementKind::color_grid) plan.bar_grid = static_cast<const ColorGrid*>(e.get());
    }

    Bounds bounds = data_bounds(plan.elements);
    // Rows of texts belong to the chart: a header row above the data still gets its line.
    for (const LabelData* labels : right_columns) bounds.add_rows(labels->y_pos);
    if (tick_labels != nullptr) bounds.add_rows(tick_labels->y_pos);
    // Without data both axes show 0 to 1.
    Limits x_limits{0.0, 1.0}, y_limits{0.0, 1.0};
    if (!bounds.empty()) {
        x_limits = expand_limits(bounds.x_low, bounds.x_high, MARGIN, bounds.x_sticky);
        // A chart of rows keeps its margin to under a row, however many rows it has.
        double y_margin = MARGIN;
        // Dividing by the span turns ROW_MARGIN from rows into a share of the range: over a span
        // of 19 the share is ROW_MARGIN / 19. The test on the bounds avoids dividing by zero when
        // all rows lie at one height.
        if (tick_labels != nullptr && bounds.y_high > bounds.y_low)
            y_margin = std::min(MARGIN, ROW_MARGIN / (bounds.y_high - bounds.y_low));
        y_limits = expand_limits(bounds.y_low, bounds.y_high, y_margin, bounds.y_sticky);
    }
    // An explicit range replaces the one from the data, without a margin. Equal or non-finite ends
    // are ignored, since no axis can be drawn from them; low above high is accepted and gives a
    // reversed axis.
    if (chart.rescale_x && chart.rescale_x->low != chart.rescale_x->high && std::isfinite(chart.rescale_x->low) &&
        std::isfinite(chart.rescale_x->high))
        x_limits = {chart.rescale_x->low, chart.rescale_x->high};

    const double tick_height = line_height(plan.fonts.tick_labels);
    const double title_height = line_height(plan.fonts.titles);

    // Text columns right of the plot keep their full width; row labels get what is left, up to a
    // share of the figure, so that a long label cannot squeeze the plot to nothing.
    double columns_width = 0.0;
    for (const LabelData* labels : right_columns) {
        TextColumn column;
        column.positions = labels->y_pos.values;
        column.texts = labels->labels;
        // Both lists are cut to the shorter one, because the flags from rows_to_label are computed
        // from the positions and later applied to the texts too.
        column.positions.resize(std::min(column.positions.size(), column.texts.size()));
        column.texts.resize(column.positions.size());
        column.width = widest(column.texts, plan.fonts.labels);
        columns_width += COLUMN_GAP + column.width;
        plan.columns.push_back(std::move(column));
    }
    double label_room = LABEL_SHARE * width;
    {
        // Everything across the figure that is not row labels, including the least share kept for
        // the plot itself.
        double fixed = 2.0 * EDGE_PAD + columns_width + TICK_PAD + COLUMN_GAP + MIN_PLOT_SHARE * width;
        if (!chart.y_label.empty()) fixed += title_height + TITLE_PAD;
        // The labels get the smaller of their share and what is left, but never less than three
        // font sizes: 27 points at size 9, even if the sum above exceeds the width.
        label_room = std::max(3.0 * plan.fonts.labels, std::min(label_room, width - fixed));
    }

    // Lay out twice: tick choice depends on the plot size, which depends on the tick label widths.
    RectF plot{60.0, 12.0, width - 80.0, height - 52.0};
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass chooses its ticks for the plot found by the first, and the margins below
        // are then measured from those same ticks.
        plan.x_ticks =
            axis_ticks(x_limits.low, x_limits.high, plot.width, plan.fonts.tick_labels, TickDirection::horizontal);
        if (tick_labels != nullptr) {
            plan.y_ticks = row_labels(*tick_labels, y_limits, plan.fonts.labels, label_room);
        } else {
            AxisTicks t =
                axis_ticks(y_limits.low, y_limits.high, plot.height, plan.fonts.tick_labels, TickDirection::vertical);
            plan.y_ticks = YTicks{std::move(t.positions), std::move(t.labels), std::move(t.offset_text)};
            plan.y_ticks.size = plan.fonts.tick_labels;
            plan.y_ticks.width = widest(plan.y_ticks.labels, plan.y_ticks.size);
        }
        const double y_mark = plan.y_ticks.marks ? TICK_LENGTH : 0.0;
        // A table's labels stand a full column gap away from the plot; other labels need only the
        // padding and the tick mark, if there is one.
        double left = EDGE_PAD + plan.y_ticks.width + (plan.y_ticks.table ? COLUMN_GAP : TICK_PAD + y_mark);
        if (!chart.y_label.empty()) left += title_height + TITLE_PAD;
        // Below the tick labels: a line for the power of ten when the labels are scaled, then the title.
        double bottom = EDGE_PAD + tick_height + TICK_PAD + TICK_LENGTH;
        if (!plan.x_ticks.offset_text.empty()) bottom += tick_height + TITLE_PAD;
        if (!chart.x_label.empty()) bottom += title_height + TITLE_PAD;
        // A label at the very top of the axis is centred on its tick, so half of its height sticks
        // out above the plot.
        double top = EDGE_PAD + std::max(tick_height, line_height(plan.y_ticks.size)) / 2.0;
        if (!plan.y_ticks.offset_text.empty()) top += tick_height;
        // In the same way half of the last horizontal tick label can reach past the plot's right
        // end.
        double right = EDGE_PAD + (plan.x_ticks.labels.empty()
                                       ? 0.0
                                       : measure_text(plan.x_ticks.labels.back(), plan.fonts.tick_labels).width / 2.0);
        right = std::max(right, 12.0);
        if (!plan.columns.empty()) right = std::max(right, EDGE_PAD + columns_width);
        // With a colour bar the right margin is built up afresh instead of being compared with the
        // one above, so the text columns are added in again.
        if (plan.bar_grid != nullptr) {
            plan.bar_ticks = axis_ticks(0.0, 100.0, plot.height, plan.fonts.tick_labels, TickDirection::vertical);
            // A twentieth of the plot's height from the previous step: 15 points for a height of
            // 300, and 10 for anything below 200.
            plan.bar_width = std::max(10.0, plot.height / 20.0);
            right = EDGE_PAD + COLORBAR_GAP + plan.bar_width + TICK_LENGTH + TICK_PAD +
                    widest(plan.bar_ticks.labels, plan.fonts.tick_labels) + columns_width;
            if (!plan.bar_grid->label_name.empty()) right += TITLE_PAD + title_height;
        }
        // In a figure too small for its margins the plot keeps 10 points each way, so its sides
        // never become zero or negative.
        plot = {left, top, std::max(10.0, width - left - right), std::max(10.0, height - top - bottom)};
    }
    // Swapped only after limits and ticks are worked out, and before the mapper copies the limits.
    // Tick positions are data values, so they stay valid.
    if (chart.invert_y) std::swap(y_limits.low, y_limits.high);
    plan.mapper = Mapper{plot, x_limits, y_limits};

    // Rows too close for their labels: every row keeps its data, only some keep their texts.
    if (!plan.y_ticks.marks) {
        // Thinning has to wait for the final mapper, since it compares distances on the page. The
        // label width is left as measured, so dropping rows does not move the plot.
        const std::vector<bool> keep = rows_to_label(plan.y_ticks.positions, plan.mapper, plan.y_ticks.size);
        keep_only(plan.y_ticks.positions, keep);
        keep_only(plan.y_ticks.labels, keep);
    }
    // Columns are set side by side outward from the plot, each after a gap. Their widths and gaps
    // sum to columns_width, the room reserved in the right margin.
    double column_right = plot.right();
    for (TextColumn& column : plan.columns) {
        column_right += COLUMN_GAP + column.width;
        column.right = column_right;
        const std::vector<bool> keep = rows_to_label(column.positions, plan.mapper, plan.fonts.labels);
        keep_only(column.positions, keep);
        keep_only(column.texts, keep);
    }
    plan.rules = chart.table_rules;
    // In a table the rules start at the figure's left padding, past the vertical title if there is
    // one; otherwise they start at the left end of the widest label.
    plan.rule_left = plan.y_ticks.table ? EDGE_PAD + (chart.y_label.empty() ? 0.0 : title_height + TITLE_PAD)
                                        : plot.left - plan.y_ticks.width - TICK_PAD;
    plan.rule_right = plan.columns.empty() ? plot.right() : column_right;

    // From here on the plan's results are copied for callers, after thinning, so the rows listed
    // are those whose labels are really drawn.
    FigureLayout& layout = plan.layout;
    layout.plot = plot;
    layout.x_limits = x_limits;
    layout.y_limits = y_limits;
    layout.x_ticks = plan.x_ticks.positions;
    layout.y_ticks = plan.y_ticks.positions;
    layout.y_tick_labels = plan.y_ticks.labels;
    layout.y_tick_marks = plan.y_ticks.marks;
    layout.left_axis_line = !chart.suppress_y;
    for (const TextColumn& column : plan.columns)
        layout.text_columns.push_back({column.right - column.width, plot.top, column.width, plot.height});
    for (const BaseChartData* e : plan.elements)
        if (e->kind() == ChartElementKind::forest_ci)
            for (const ClipArrow& arrow : clip_arrows(static_cast<const ForestCIData&>(*e), plan.mapper))
                layout.clip_arrows.push_back(arrow);
    // Comes last because it reads the mapper's plot and the final ticks, and fills in the title
    // and offset boxes of the layout.
    place_axis_texts(chart, plan, width);
    return plan;
}

}  // namespace vantric::render::detail
