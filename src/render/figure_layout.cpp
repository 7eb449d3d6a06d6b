#include "render/figure_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace vantric::render::detail {
namespace {

struct Bounds {
    double x_low = std::numeric_limits<double>::infinity();
    double x_high = -std::numeric_limits<double>::infinity();
    double y_low = std::numeric_limits<double>::infinity();
    double y_high = -std::numeric_limits<double>::infinity();
    std::vector<double> x_sticky, y_sticky;
    void add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        x_low = std::min(x_low, x);
        x_high = std::max(x_high, x);
        y_low = std::min(y_low, y);
        y_high = std::max(y_high, y);
    }
    bool empty() const { return !(x_low <= x_high); }
};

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
            case ChartElementKind::arc:
                for (auto [x, y] : arc_points(static_cast<const ArcData&>(*e))) b.add(x, y);
                break;
            case ChartElementKind::histogram: {
                const auto& h = static_cast<const HistogramData&>(*e);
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

int max_bins(double length, double per_tick) {
    return std::clamp(static_cast<int>(length / per_tick), 1, 9);
}

// The box a horizontal or quarter-turned text covers, from the font's full ascent and descent.
RectF text_box(const TextItem& item) {
    const TextMetrics m = measure_text(item.text, item.size);
    const Pt offset = text_baseline_offset(item);
    if (item.rotation == 90.0) {
        // Turned counter-clockwise: the baseline runs upward, the ascent lies to the left.
        return {item.at.x + offset.y - m.ascent, item.at.y - offset.x - m.width, m.ascent + m.descent, m.width};
    }
    return {item.at.x + offset.x, item.at.y + offset.y - m.ascent, m.width, m.ascent + m.descent};
}

// The vertical ticks for the current plot height: the chart's own labels inside the limits, or
// automatic ones.
YTicks vertical_ticks(const LabelData* tick_labels, const Limits& y_limits, double plot_height) {
    YTicks y_ticks;
    if (tick_labels != nullptr) {
        const double lo = std::min(y_limits.low, y_limits.high), hi = std::max(y_limits.low, y_limits.high);
        for (std::size_t i = 0; i < std::min(tick_labels->labels.size(), tick_labels->y_pos.size()); ++i) {
            const double y = tick_labels->y_pos[i];
            if (y >= lo - 1e-9 * (hi - lo) && y <= hi + 1e-9 * (hi - lo)) {
                y_ticks.positions.push_back(y);
                y_ticks.labels.push_back(tick_labels->labels[i]);
            }
        }
        y_ticks.marks = false;
    } else {
        AxisTicks t = nice_ticks(y_limits.low, y_limits.high, max_bins(plot_height, 2.0 * FONT_SIZE));
        y_ticks.positions = std::move(t.positions);
        y_ticks.labels = std::move(t.labels);
        y_ticks.offset_text = std::move(t.offset_text);
    }
    return y_ticks;
}

// Axis texts outside the plot. Each has its own line below the horizontal tick labels: the power
// of ten at the axis's right end first, the title under it, so the two never share a line.
void place_axis_texts(const ChartData& chart, FigurePlan& plan) {
    const RectF& plot = plan.mapper.plot;
    const double text_height = plan.line.ascent + plan.line.descent;
    const double y_mark = plan.y_ticks.marks ? TICK_LENGTH : 0.0;
    auto place = [&](std::string text, Pt at, HAlign h, VAlign v, double rotation, std::optional<RectF>& box) {
        TextItem item{std::move(text), at, FONT_SIZE, h, v, rotation, BLACK};
        box = text_box(item);
        plan.axis_texts.push_back(std::move(item));
    };
    FigureLayout& layout = plan.layout;
    double next_line = plot.bottom() + TICK_LENGTH + TICK_PAD + text_height + TITLE_PAD;
    if (!plan.x_ticks.offset_text.empty()) {
        place(plan.x_ticks.offset_text, {plot.right(), next_line}, HAlign::right, VAlign::top, 0.0, layout.x_offset);
        next_line += text_height + TITLE_PAD;
    }
    if (!chart.x_label.empty())
        place(chart.x_label, {plot.left + plot.width / 2.0, next_line}, HAlign::center, VAlign::top, 0.0,
              layout.x_title);
    if (!plan.y_ticks.offset_text.empty())
        place(plan.y_ticks.offset_text, {plot.left, plot.top - 4.0}, HAlign::left, VAlign::bottom, 0.0,
              layout.y_offset);
    if (!chart.y_label.empty()) {
        const double x = plot.left - y_mark - TICK_PAD - widest(plan.y_ticks.labels) - TITLE_PAD - plan.line.descent;
        place(chart.y_label, {x, plot.top + plot.height / 2.0}, HAlign::center, VAlign::baseline, 90.0, layout.y_title);
    }
}

}  // namespace

std::vector<std::array<double, 2>> arc_points(const ArcData& arc) {
    const double start = arc.start_angle.value, end = arc.end_angle.value;
    double span = end - start;
    if (span < 0.0) span += 360.0 * std::ceil(-span / 360.0);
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
    for (std::size_t k = 0; k < n; ++k) points.push_back({fill.x1_at(k), fill.y_values[k]});
    for (std::size_t k = n; k-- > 0;) points.push_back({fill.x2_at(k), fill.y_values[k]});
    return points;
}

double widest(const std::vector<std::string>& labels) {
    double w = 0.0;
    for (const auto& l : labels) w = std::max(w, measure_text(l, FONT_SIZE).width);
    return w;
}

FigurePlan lay_out_figure(const ChartData& chart, double width, double height) {
    FigurePlan plan;
    const LabelData* tick_labels = nullptr;
    for (const auto& e : chart.data) {
        if (!e->visible) continue;
        plan.elements.push_back(e.get());
        if (e->kind() == ChartElementKind::labels) tick_labels = static_cast<const LabelData*>(e.get());
        if (e->kind() == ChartElementKind::color_grid) plan.bar_grid = static_cast<const ColorGrid*>(e.get());
    }

    const Bounds bounds = data_bounds(plan.elements);
    Limits x_limits{0.0, 1.0}, y_limits{0.0, 1.0};
    if (!bounds.empty()) {
        x_limits = expand_limits(bounds.x_low, bounds.x_high, MARGIN, bounds.x_sticky);
        y_limits = expand_limits(bounds.y_low, bounds.y_high, MARGIN, bounds.y_sticky);
    }
    if (chart.rescale_x && chart.rescale_x->low != chart.rescale_x->high)
        x_limits = {chart.rescale_x->low, chart.rescale_x->high};

    plan.line = measure_text("0", FONT_SIZE);
    const double text_height = plan.line.ascent + plan.line.descent;

    // Lay out twice: tick choice depends on the plot size, which depends on the tick label widths.
    RectF plot{60.0, 12.0, width - 80.0, height - 52.0};
    for (int pass = 0; pass < 2; ++pass) {
        plan.x_ticks = nice_ticks(x_limits.low, x_limits.high, max_bins(plot.width, 3.0 * FONT_SIZE));
        plan.y_ticks = vertical_ticks(tick_labels, y_limits, plot.height);
        const double y_mark = plan.y_ticks.marks ? TICK_LENGTH : 0.0;
        double left = EDGE_PAD + widest(plan.y_ticks.labels) + TICK_PAD + y_mark;
        if (!chart.y_label.empty()) left += text_height + TITLE_PAD;
        // Below the tick labels: a line for the power of ten when the labels are scaled, then the title.
        double bottom = EDGE_PAD + text_height + TICK_PAD + TICK_LENGTH;
        if (!plan.x_ticks.offset_text.empty()) bottom += text_height + TITLE_PAD;
        if (!chart.x_label.empty()) bottom += text_height + TITLE_PAD;
        double top = EDGE_PAD + text_height / 2.0;
        if (!plan.y_ticks.offset_text.empty()) top += text_height;
        double right =
            EDGE_PAD +
            (plan.x_ticks.labels.empty() ? 0.0 : measure_text(plan.x_ticks.labels.back(), FONT_SIZE).width / 2.0);
        right = std::max(right, 12.0);
        if (plan.bar_grid != nullptr) {
            plan.bar_ticks = nice_ticks(0.0, 100.0, max_bins(plot.height, 2.0 * FONT_SIZE));
            plan.bar_width = std::max(10.0, plot.height / 20.0);
            right = EDGE_PAD + COLORBAR_GAP + plan.bar_width + TICK_LENGTH + TICK_PAD + widest(plan.bar_ticks.labels);
            if (!plan.bar_grid->label_name.empty()) right += TITLE_PAD + text_height;
        }
        plot = {left, top, std::max(10.0, width - left - right), std::max(10.0, height - top - bottom)};
    }
    if (chart.invert_y) std::swap(y_limits.low, y_limits.high);
    plan.mapper = Mapper{plot, x_limits, y_limits};

    FigureLayout& layout = plan.layout;
    layout.plot = plot;
    layout.x_limits = x_limits;
    layout.y_limits = y_limits;
    layout.y_ticks = plan.y_ticks.positions;
    layout.y_tick_marks = plan.y_ticks.marks;
    layout.left_axis_line = !chart.suppress_y;
    place_axis_texts(chart, plan);
    return plan;
}

}  // namespace vantric::render::detail
