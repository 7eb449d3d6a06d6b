#include "render/chart_renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "core/charts/colormaps.h"
#include "core/charts/colors.h"
#include "render/figure_font.h"
#include "render/marker_paths.h"

namespace vantric::render {
namespace {

constexpr double MARGIN = 0.05;       // of the data range, each side
constexpr double TICK_LENGTH = 3.5;   // points, outward
constexpr double TICK_PAD = 3.5;      // between tick and label
constexpr double AXIS_WIDTH = 0.8;    // spines and tick marks
constexpr double TITLE_PAD = 4.0;     // between tick labels and axis title
constexpr double EDGE_PAD = 6.0;      // figure border to the outermost text
constexpr double COLORBAR_GAP = 18.0;
constexpr double AXES_ZORDER = 2.5;

const Color BLACK{0, 0, 0, 1};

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

// Polygon of a band: the left boundary downward through the heights, then the right one back.
std::vector<std::array<double, 2>> fill_points(const FillDataX& fill) {
    std::vector<std::array<double, 2>> points;
    const std::size_t n = fill.y_values.size();
    if (fill.x1_values.empty() || fill.x2_values.empty()) return points;
    for (std::size_t k = 0; k < n; ++k) points.push_back({fill.x1_at(k), fill.y_values[k]});
    for (std::size_t k = n; k-- > 0;) points.push_back({fill.x2_at(k), fill.y_values[k]});
    return points;
}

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

struct Mapper {
    RectF plot;
    Limits x, y;
    double px(double v) const { return plot.left + (v - x.low) / (x.high - x.low) * plot.width; }
    double py(double v) const { return plot.bottom() - (v - y.low) / (y.high - y.low) * plot.height; }
    Pt at(double vx, double vy) const { return {px(vx), py(vy)}; }
};

Stroke make_stroke(const Color& color, double width, const std::string& linestyle, LineCap solid_cap,
                   LineJoin join = LineJoin::round) {
    Stroke s;
    s.color = color;
    s.width = width;
    s.dashes = dash_pattern(linestyle, width);
    s.cap = s.dashes.empty() ? solid_cap : LineCap::butt;
    s.join = join;
    return s;
}

std::optional<Stroke> line_stroke(const std::string& color, double width, const std::string& linestyle,
                                  LineCap solid_cap, LineJoin join = LineJoin::round) {
    const std::optional<Color> c = chart_color(color);
    if (!c || !(width > 0.0)) return std::nullopt;
    return make_stroke(*c, width, linestyle, solid_cap, join);
}

// A polyline that breaks at missing values.
Path polyline(const Mapper& m, const Series& xs, const Series& ys) {
    Path path;
    bool pen_down = false;
    for (std::size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
            pen_down = false;
            continue;
        }
        const Pt p = m.at(xs[i], ys[i]);
        if (pen_down) path.line_to(p);
        else path.move_to(p);
        pen_down = true;
    }
    return path;
}

void draw_scatter(const ScatterData& s, const Mapper& m, DrawSurface& surface) {
    const MarkerPath shape = marker_path(s.marker, s.size);
    std::vector<Pt> positions;
    positions.reserve(s.x.size());
    for (std::size_t i = 0; i < std::min(s.x.size(), s.y.size()); ++i)
        if (std::isfinite(s.x[i]) && std::isfinite(s.y[i])) positions.push_back(m.at(s.x[i], s.y[i]));
    if (positions.empty()) return;
    if (shape.stroke_only) {
        // Stroke shapes take the fill colour; with fill "none" they are invisible.
        const std::optional<Stroke> stroke = line_stroke(s.color, s.linewidths, "solid", LineCap::butt, LineJoin::miter);
        if (stroke) surface.draw_markers(shape.path, positions, std::nullopt, stroke);
        return;
    }
    const std::optional<Color> fill = chart_color(s.color);
    // A point is line-only like the strokes, so without a fill it shows nothing, as its caption
    // says; with one it is a small filled dot with the usual edge.
    if (!fill && is_unfilled_marker(s.marker)) return;
    const std::optional<Stroke> edge = line_stroke(s.edgecolors, s.linewidths, s.linestyle, LineCap::butt, LineJoin::miter);
    if (fill || edge) surface.draw_markers(shape.path, positions, fill, edge);
}

void draw_mesh_grid(const ColorGrid& g, const Mapper& m, DrawSurface& surface) {
    const std::size_t rows = g.x_values.rows, cols = g.x_values.cols;
    if (rows < 2 || cols < 2 || g.y_values.values.size() != rows * cols || g.z_values.values.size() != rows * cols)
        return;
    ShadedMesh mesh;
    mesh.vertices.reserve(rows * cols);
    for (std::size_t i = 0; i < rows * cols; ++i) {
        const Rgb c = colormap_color(g.colormap, g.z_values.values[i] / 100.0).value_or(Rgb{});
        mesh.vertices.push_back({m.at(g.x_values.values[i], g.y_values.values[i]), Color{c.r, c.g, c.b, 1.0}});
    }
    for (std::size_t r = 0; r + 1 < rows; ++r)
        for (std::size_t c = 0; c + 1 < cols; ++c) {
            const auto a = static_cast<std::uint32_t>(r * cols + c), b = a + 1;
            const auto d = static_cast<std::uint32_t>((r + 1) * cols + c), e = d + 1;
            mesh.triangles.push_back({a, b, e});
            mesh.triangles.push_back({a, e, d});
        }
    surface.draw_mesh(mesh);
}

struct YTicks {
    std::vector<double> positions;
    std::vector<std::string> labels;
    std::string offset_text;
    bool marks = true;
};

struct DrawItem {
    double z;
    std::size_t order;
    bool clipped;
    std::function<void()> draw;
};

int max_bins(double length, double per_tick) { return std::clamp(static_cast<int>(length / per_tick), 1, 9); }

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

double widest(const std::vector<std::string>& labels) {
    double w = 0.0;
    for (const auto& l : labels) w = std::max(w, measure_text(l, FONT_SIZE).width);
    return w;
}

}  // namespace

std::optional<Color> chart_color(const std::string& text, double alpha) {
    if (text == NO_COLOR) return std::nullopt;
    const Rgb c = parse_color(text).value_or(Rgb{});
    return Color{c.r, c.g, c.b, alpha};
}

std::vector<double> dash_pattern(const std::string& linestyle, double width) {
    std::vector<double> unit;
    if (linestyle == "dashed") unit = {3.7, 1.6};
    else if (linestyle == "dotted") unit = {1.0, 1.65};
    else if (linestyle == "dashdot") unit = {6.4, 1.6, 1.0, 1.6};
    const double scale = std::max(width, 0.1);  // patterns grow with the line so they stay legible
    for (double& v : unit) v *= scale;
    return unit;
}

FigureLayout create_figure(const ChartData& chart, DrawSurface& surface, double width, double height) {
    surface.begin(width, height);
    surface.set_clip(std::nullopt);
    {
        Path background;
        background.add_rect({0, 0, width, height});
        surface.draw_path(background, Color{1, 1, 1, 1}, std::nullopt);
    }

    std::vector<const BaseChartData*> elements;
    const LabelData* tick_labels = nullptr;
    const ColorGrid* bar_grid = nullptr;
    for (const auto& e : chart.data) {
        if (!e->visible) continue;
        elements.push_back(e.get());
        if (e->kind() == ChartElementKind::labels) tick_labels = static_cast<const LabelData*>(e.get());
        if (e->kind() == ChartElementKind::color_grid) bar_grid = static_cast<const ColorGrid*>(e.get());
    }

    const Bounds bounds = data_bounds(elements);
    Limits x_limits{0.0, 1.0}, y_limits{0.0, 1.0};
    if (!bounds.empty()) {
        x_limits = expand_limits(bounds.x_low, bounds.x_high, MARGIN, bounds.x_sticky);
        y_limits = expand_limits(bounds.y_low, bounds.y_high, MARGIN, bounds.y_sticky);
    }
    if (chart.rescale_x && chart.rescale_x->low != chart.rescale_x->high)
        x_limits = {chart.rescale_x->low, chart.rescale_x->high};

    const TextMetrics line = measure_text("0", FONT_SIZE);
    const double text_height = line.ascent + line.descent;

    // Lay out twice: tick choice depends on the plot size, which depends on the tick label widths.
    RectF plot{60.0, 12.0, width - 80.0, height - 52.0};
    AxisTicks x_ticks;
    YTicks y_ticks;
    AxisTicks bar_ticks;
    double bar_width = 0.0;
    for (int pass = 0; pass < 2; ++pass) {
        x_ticks = nice_ticks(x_limits.low, x_limits.high, max_bins(plot.width, 3.0 * FONT_SIZE));
        y_ticks = {};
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
            AxisTicks t = nice_ticks(y_limits.low, y_limits.high, max_bins(plot.height, 2.0 * FONT_SIZE));
            y_ticks.positions = std::move(t.positions);
            y_ticks.labels = std::move(t.labels);
            y_ticks.offset_text = std::move(t.offset_text);
        }
        const double y_mark = y_ticks.marks ? TICK_LENGTH : 0.0;
        double left = EDGE_PAD + widest(y_ticks.labels) + TICK_PAD + y_mark;
        if (!chart.y_label.empty()) left += text_height + TITLE_PAD;
        // Below the tick labels: a line for the power of ten when the labels are scaled, then the title.
        double bottom = EDGE_PAD + text_height + TICK_PAD + TICK_LENGTH;
        if (!x_ticks.offset_text.empty()) bottom += text_height + TITLE_PAD;
        if (!chart.x_label.empty()) bottom += text_height + TITLE_PAD;
        double top = EDGE_PAD + text_height / 2.0;
        if (!y_ticks.offset_text.empty()) top += text_height;
        double right = EDGE_PAD + (x_ticks.labels.empty() ? 0.0 : measure_text(x_ticks.labels.back(), FONT_SIZE).width / 2.0);
        right = std::max(right, 12.0);
        if (bar_grid != nullptr) {
            bar_ticks = nice_ticks(0.0, 100.0, max_bins(plot.height, 2.0 * FONT_SIZE));
            bar_width = std::max(10.0, plot.height / 20.0);
            right = EDGE_PAD + COLORBAR_GAP + bar_width + TICK_LENGTH + TICK_PAD + widest(bar_ticks.labels);
            if (!bar_grid->label_name.empty()) right += TITLE_PAD + text_height;
        }
        plot = {left, top, std::max(10.0, width - left - right), std::max(10.0, height - top - bottom)};
    }
    if (chart.invert_y) std::swap(y_limits.low, y_limits.high);
    const Mapper m{plot, x_limits, y_limits};

    FigureLayout layout;
    layout.plot = plot;
    layout.x_limits = x_limits;
    layout.y_limits = y_limits;
    layout.y_ticks = y_ticks.positions;
    layout.y_tick_marks = y_ticks.marks;
    layout.left_axis_line = !chart.suppress_y;

    // Axis texts outside the plot. Each has its own line below the horizontal tick labels: the
    // power of ten at the axis's right end first, the title under it, so the two never share a line.
    const double y_mark = y_ticks.marks ? TICK_LENGTH : 0.0;
    std::vector<TextItem> axis_texts;
    auto place = [&](std::string text, Pt at, HAlign h, VAlign v, double rotation, std::optional<RectF>& box) {
        TextItem item{std::move(text), at, FONT_SIZE, h, v, rotation, BLACK};
        box = text_box(item);
        axis_texts.push_back(std::move(item));
    };
    double next_line = plot.bottom() + TICK_LENGTH + TICK_PAD + text_height + TITLE_PAD;
    if (!x_ticks.offset_text.empty()) {
        place(x_ticks.offset_text, {plot.right(), next_line}, HAlign::right, VAlign::top, 0.0, layout.x_offset);
        next_line += text_height + TITLE_PAD;
    }
    if (!chart.x_label.empty())
        place(chart.x_label, {plot.left + plot.width / 2.0, next_line}, HAlign::center, VAlign::top, 0.0, layout.x_title);
    if (!y_ticks.offset_text.empty())
        place(y_ticks.offset_text, {plot.left, plot.top - 4.0}, HAlign::left, VAlign::bottom, 0.0, layout.y_offset);
    if (!chart.y_label.empty()) {
        const double x = plot.left - y_mark - TICK_PAD - widest(y_ticks.labels) - TITLE_PAD - line.descent;
        place(chart.y_label, {x, plot.top + plot.height / 2.0}, HAlign::center, VAlign::baseline, 90.0, layout.y_title);
    }

    std::vector<DrawItem> items;
    std::size_t order = 0;
    auto add = [&](double z, bool clipped, std::function<void()> draw) {
        items.push_back({z, order++, clipped, std::move(draw)});
    };

    for (const BaseChartData* e : elements) {
        switch (e->kind()) {
            case ChartElementKind::scatter: {
                const auto& s = static_cast<const ScatterData&>(*e);
                add(s.zorder, true, [&s, &m, &surface] { draw_scatter(s, m, surface); });
                break;
            }
            case ChartElementKind::line: {
                const auto& l = static_cast<const LineData&>(*e);
                add(l.zorder, true, [&l, &m, &surface] {
                    const auto stroke = line_stroke(l.color, l.linewidth, l.linestyle, LineCap::square);
                    const Path path = polyline(m, l.x_values, l.y_values);
                    if (stroke && !path.empty()) surface.draw_path(path, std::nullopt, stroke);
                });
                break;
            }
            case ChartElementKind::forest_ci: {
                const auto& c = static_cast<const ForestCIData&>(*e);
                add(c.zorder, true, [&c, &m, &surface] {
                    Path path;
                    for (std::size_t i = 0; i < std::min({c.min_x.size(), c.max_x.size(), c.y.size()}); ++i) {
                        if (!std::isfinite(c.min_x[i]) || !std::isfinite(c.max_x[i]) || !std::isfinite(c.y[i])) continue;
                        path.move_to(m.at(c.min_x[i], c.y[i]));
                        path.line_to(m.at(c.max_x[i], c.y[i]));
                    }
                    const auto stroke = line_stroke(c.color, c.linewidth, c.linestyle, LineCap::butt);
                    if (stroke && !path.empty()) surface.draw_path(path, std::nullopt, stroke);
                });
                break;
            }
            case ChartElementKind::arc: {
                const auto& a = static_cast<const ArcData&>(*e);
                add(a.zorder, true, [&a, &m, &surface] {
                    Path path;
                    bool first = true;
                    for (auto [x, y] : arc_points(a)) {
                        if (first) path.move_to(m.at(x, y));
                        else path.line_to(m.at(x, y));
                        first = false;
                    }
                    const auto stroke = line_stroke(a.color, a.linewidth, a.linestyle, LineCap::butt);
                    if (stroke && !path.empty()) surface.draw_path(path, std::nullopt, stroke);
                });
                break;
            }
            case ChartElementKind::annotations: {
                const auto& a = static_cast<const AnnotationData&>(*e);
                add(3.0, false, [&a, &m, &surface] {
                    for (std::size_t i = 0; i < std::min({a.annotations.size(), a.x.size(), a.y.size()}); ++i) {
                        if (!std::isfinite(a.x[i]) || !std::isfinite(a.y[i])) continue;
                        surface.draw_text({a.annotations[i], m.at(a.x[i], a.y[i]), FONT_SIZE, HAlign::left,
                                           VAlign::baseline, 0.0, BLACK});
                    }
                });
                break;
            }
            case ChartElementKind::histogram: {
                const auto& h = static_cast<const HistogramData&>(*e);
                add(1.0, true, [&h, &m, &surface] {
                    const auto fill = chart_color(h.color);
                    const auto edge = line_stroke(h.edgecolor, h.linewidth, h.linestyle, LineCap::butt, LineJoin::miter);
                    for (std::size_t i = 0; i < h.counts.size() && i + 1 < h.bins.size(); ++i) {
                        if (!std::isfinite(h.counts[i])) continue;
                        const Pt a = m.at(h.bins[i], 0.0), b = m.at(h.bins[i + 1], h.counts[i]);
                        Path bar;
                        bar.add_rect({std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)});
                        surface.draw_path(bar, fill, edge);
                    }
                });
                break;
            }
            case ChartElementKind::fill_x: {
                const auto& f = static_cast<const FillDataX&>(*e);
                add(f.zorder, true, [&f, &m, &surface] {
                    const auto fill = chart_color(f.color, std::clamp(f.alpha, 0.0, 1.0));
                    Path path;
                    bool first = true;
                    for (auto [x, y] : fill_points(f)) {
                        if (!std::isfinite(x) || !std::isfinite(y)) continue;
                        if (first) path.move_to(m.at(x, y));
                        else path.line_to(m.at(x, y));
                        first = false;
                    }
                    if (fill && !path.empty()) {
                        path.close();
                        surface.draw_path(path, fill, std::nullopt);
                    }
                });
                break;
            }
            case ChartElementKind::color_grid: {
                const auto& g = static_cast<const ColorGrid&>(*e);
                add(0.0, true, [&g, &m, &surface] { draw_mesh_grid(g, m, surface); });
                break;
            }
            case ChartElementKind::labels: break;  // applied to the vertical axis below
        }
    }

    // The axes: left and bottom lines, outward tick marks, tick labels and titles.
    add(AXES_ZORDER, false, [&] {
        Stroke axis;
        axis.color = BLACK;
        axis.width = AXIS_WIDTH;
        axis.cap = LineCap::square;
        axis.join = LineJoin::miter;
        Path lines;
        lines.move_to({plot.left, plot.bottom()});
        lines.line_to({plot.right(), plot.bottom()});
        if (!chart.suppress_y) {
            lines.move_to({plot.left, plot.bottom()});
            lines.line_to({plot.left, plot.top});
        }
        surface.draw_path(lines, std::nullopt, axis);

        Stroke tick = axis;
        tick.cap = LineCap::butt;
        Path marks;
        for (std::size_t i = 0; i < x_ticks.positions.size(); ++i) {
            const double x = m.px(x_ticks.positions[i]);
            marks.move_to({x, plot.bottom()});
            marks.line_to({x, plot.bottom() + TICK_LENGTH});
            surface.draw_text({x_ticks.labels[i], {x, plot.bottom() + TICK_LENGTH + TICK_PAD}, FONT_SIZE,
                               HAlign::center, VAlign::top, 0.0, BLACK});
        }
        for (std::size_t i = 0; i < y_ticks.positions.size(); ++i) {
            const double y = m.py(y_ticks.positions[i]);
            if (y_ticks.marks) {
                marks.move_to({plot.left, y});
                marks.line_to({plot.left - TICK_LENGTH, y});
            }
            surface.draw_text({y_ticks.labels[i], {plot.left - y_mark - TICK_PAD, y}, FONT_SIZE, HAlign::right,
                               VAlign::center, 0.0, BLACK});
        }
        if (!marks.empty()) surface.draw_path(marks, std::nullopt, tick);

        for (const TextItem& text : axis_texts) surface.draw_text(text);
    });

    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) { return a.z < b.z; });
    bool clipping = false;
    for (const DrawItem& item : items) {
        if (item.clipped != clipping) {
            surface.set_clip(item.clipped ? std::optional<RectF>(plot) : std::nullopt);
            clipping = item.clipped;
        }
        item.draw();
    }
    surface.set_clip(std::nullopt);

    if (bar_grid != nullptr) {
        // The colour bar: the map from 0 (bottom) to 100 (top), outlined, ticks and title on the right.
        const RectF bar{plot.right() + COLORBAR_GAP, plot.top, bar_width, plot.height};
        layout.colorbar = bar;
        constexpr int steps = 256;
        ShadedMesh mesh;
        for (int k = 0; k <= steps; ++k) {
            const double f = static_cast<double>(k) / steps;
            // Sample at bin centres so each band shows one map colour, with the ends exact.
            const double sample = std::clamp((k - 0.5) / (steps - 1.0), 0.0, 1.0);
            const Rgb c = colormap_color(bar_grid->colormap, sample).value_or(Rgb{});
            const double y = bar.bottom() - f * bar.height;
            mesh.vertices.push_back({{bar.left, y}, {c.r, c.g, c.b, 1.0}});
            mesh.vertices.push_back({{bar.right(), y}, {c.r, c.g, c.b, 1.0}});
            if (k > 0) {
                const auto a = static_cast<std::uint32_t>(2 * (k - 1));
                mesh.triangles.push_back({a, a + 1, a + 3});
                mesh.triangles.push_back({a, a + 3, a + 2});
            }
        }
        surface.draw_mesh(mesh);
        Stroke outline;
        outline.color = BLACK;
        outline.width = AXIS_WIDTH;
        outline.join = LineJoin::miter;
        Path frame;
        frame.add_rect(bar);
        surface.draw_path(frame, std::nullopt, outline);
        Path marks;
        for (std::size_t i = 0; i < bar_ticks.positions.size(); ++i) {
            const double y = bar.bottom() - bar_ticks.positions[i] / 100.0 * bar.height;
            marks.move_to({bar.right(), y});
            marks.line_to({bar.right() + TICK_LENGTH, y});
            surface.draw_text({bar_ticks.labels[i], {bar.right() + TICK_LENGTH + TICK_PAD, y}, FONT_SIZE, HAlign::left,
                               VAlign::center, 0.0, BLACK});
        }
        Stroke tick = outline;
        tick.cap = LineCap::butt;
        surface.draw_path(marks, std::nullopt, tick);
        if (!bar_grid->label_name.empty()) {
            const double x = bar.right() + TICK_LENGTH + TICK_PAD + widest(bar_ticks.labels) + TITLE_PAD + line.ascent;
            surface.draw_text({bar_grid->label_name, {x, bar.top + bar.height / 2.0}, FONT_SIZE, HAlign::center,
                               VAlign::baseline, 90.0, BLACK});
        }
    }
    surface.end();
    return layout;
}

}  // namespace vantric::render
