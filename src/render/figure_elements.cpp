/*
 * Draws the contents of a laid-out figure. Chart elements and the axes become deferred drawing
 * steps, which are sorted by depth and run in that order, with the clip to the plot switched on or
 * off between them. Each element routine maps data values to the page through the plan's mapper,
 * skips entries it can't place and hands paths, markers, texts or a mesh to the surface. Colours
 * and strokes pass through shared helpers in which "none" becomes an empty optional, so a routine
 * can leave out its fill or its line.
 */
#include "render/figure_elements.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>

#include "core/charts/colormaps.h"
#include "render/marker_paths.h"

namespace vantric::render::detail {
namespace {

Stroke make_stroke(const Color& color, double width, const std::string& linestyle, LineCap solid_cap,
                   LineJoin join = LineJoin::round) {
    Stroke s;
    s.color = color;
    s.width = width;
    s.dashes = dash_pattern(linestyle, width);
    // Dashes get butt caps whatever the caller asks for. Square caps add half a width at both ends
    // of a dash, which would shrink the 1.6 gap of a dashed line of width 1 to 0.6.
    s.cap = s.dashes.empty() ? solid_cap : LineCap::butt;
    s.join = join;
    return s;
}

std::optional<Stroke> line_stroke(const std::string& color, double width, const std::string& linestyle,
                                  LineCap solid_cap, LineJoin join = LineJoin::round) {
    const std::optional<Color> c = chart_color(color);
    // Written as a negated comparison so that a NaN width is refused along with zero and negative
    // ones. Callers take the empty result as "draw no line".
    if (!c || !(width > 0.0)) return std::nullopt;
    return make_stroke(*c, width, linestyle, solid_cap, join);
}

// A polyline that breaks at missing values.
Path polyline(const Mapper& m, const Series& xs, const Series& ys) {
    Path path;
    // A missing value lifts the pen, and the next finite point starts a new piece: with x = 1, 2,
    // NaN, 4, 5 the path runs 1 to 2 and 4 to 5, with nothing across the gap.
    bool pen_down = false;
    for (std::size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
            pen_down = false;
            continue;
        }
        const Pt p = m.at(xs[i], ys[i]);
        if (pen_down)
            path.line_to(p);
        else
            path.move_to(p);
        pen_down = true;
    }
    return path;
}

void draw_scatter(const ScatterData& s, const Mapper& m, DrawSurface& surface) {
    // Markers of one area go out together; per-point areas (a forest plot's weights) one by one.
    std::vector<std::pair<double, std::vector<Pt>>> groups;
    for (std::size_t i = 0; i < std::min(s.x.size(), s.y.size()); ++i) {
        if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
        double area = s.size;
        if (!s.sizes.empty()) {
            // Once per-point sizes are given, a point without a finite, positive one is left out
            // instead of falling back to the common size.
            if (i >= s.sizes.size() || !std::isfinite(s.sizes[i]) || !(s.sizes[i] > 0.0)) continue;
            // The per-point value is a factor, not an area: size 40 with 0.5 gives 20.
            area = s.size * s.sizes[i];
        }
        // Only the latest group is compared, so areas 20, 20, 30, 20 make three groups. That keeps
        // the points in data order, and later markers still cover earlier ones.
        if (groups.empty() || groups.back().first != area) groups.push_back({area, {}});
        groups.back().second.push_back(m.at(s.x[i], s.y[i]));
    }
    if (groups.empty()) return;
    std::optional<Color> fill;
    std::optional<Stroke> stroke;
    // Asked once with the base size and applied to all groups, so this relies on the answer
    // depending on the marker and not on its area.
    const bool stroke_only = marker_path(s.marker, s.size).stroke_only;
    if (stroke_only) {
        // Stroke shapes take the fill colour; with fill "none" they are invisible.
        stroke = line_stroke(s.color, s.linewidths, "solid", LineCap::butt, LineJoin::miter);
        if (!stroke) return;
    } else {
        fill = chart_color(s.color);
        // A point is line-only like the strokes, so without a fill it shows nothing, as its caption
        // says; with one it is a small filled dot with the usual edge.
        if (!fill && is_unfilled_marker(s.marker)) return;
        stroke = line_stroke(s.edgecolors, s.linewidths, s.linestyle, LineCap::butt, LineJoin::miter);
        if (!fill && !stroke) return;
    }
    for (const auto& [area, positions] : groups)
        surface.draw_markers(marker_path(s.marker, area).path, positions, fill, stroke);
}

// Each summary row as a diamond from its lower to its upper limit, widest at the mean.
void draw_diamonds(const ForestDiamondData& d, const Mapper& m, DrawSurface& surface) {
    // All diamonds are closed pieces of one path, so they share one fill and edge and reach the
    // surface in a single call.
    Path path;
    for (std::size_t i = 0; i < std::min({d.x.size(), d.min_x.size(), d.max_x.size(), d.y.size()}); ++i) {
        if (!std::isfinite(d.x[i]) || !std::isfinite(d.min_x[i]) || !std::isfinite(d.max_x[i]) ||
            !std::isfinite(d.y[i]))
            continue;
        path.move_to(m.at(d.min_x[i], d.y[i]));
        // half_height is in units of the vertical axis, as it is added before mapping; the
        // diamond's height on the page therefore follows the axis scale.
        path.line_to(m.at(d.x[i], d.y[i] + d.half_height));
        path.line_to(m.at(d.max_x[i], d.y[i]));
        path.line_to(m.at(d.x[i], d.y[i] - d.half_height));
        path.close();
    }
    const auto fill = chart_color(d.color);
    const auto edge = line_stroke(d.edgecolor, d.linewidth, "solid", LineCap::butt, LineJoin::miter);
    if (!path.empty() && (fill || edge)) surface.draw_path(path, fill, edge);
}

void draw_line(const LineData& l, const Mapper& m, DrawSurface& surface) {
    // The square cap carries a solid line half its width past its end points; dashed styles end
    // flush.
    const auto stroke = line_stroke(l.color, l.linewidth, l.linestyle, LineCap::square);
    const Path path = polyline(m, l.x_values, l.y_values);
    if (stroke && !path.empty()) surface.draw_path(path, std::nullopt, stroke);
}

void draw_forest_ci(const ForestCIData& c, const Mapper& m, DrawSurface& surface) {
    Path path;
    for (std::size_t i = 0; i < std::min({c.min_x.size(), c.max_x.size(), c.y.size()}); ++i) {
        if (!std::isfinite(c.min_x[i]) || !std::isfinite(c.max_x[i]) || !std::isfinite(c.y[i])) continue;
        // The limits are mapped as they are, even beyond the axis. The clip set by draw_elements
        // cuts the line at the plot's edge.
        path.move_to(m.at(c.min_x[i], c.y[i]));
        path.line_to(m.at(c.max_x[i], c.y[i]));
    }
    const auto stroke = line_stroke(c.color, c.linewidth, c.linestyle, LineCap::butt);
    // Leaving here also drops the arrowheads, which take their colour from the stroke.
    if (!stroke) return;
    if (!path.empty()) surface.draw_path(path, std::nullopt, stroke);
    // An interval cut off by the axis limits ends in a filled arrowhead at the plot's edge.
    const double length = std::max(6.0, 4.0 * c.linewidth), half = length / 2.0;
    // Heads are sized in points, not data units: line width 1 gives the minimum length of 6, and
    // width 2 gives 8 with a half height of 4.
    Path heads;
    for (const ClipArrow& arrow : clip_arrows(c, m)) {
        // The base lies inward from the tip, to the left for a head pointing right, so the head
        // stays inside the horizontal ends of the clip.
        const double back = arrow.pointing_right ? -length : length;
        heads.move_to(arrow.tip);
        heads.line_to({arrow.tip.x + back, arrow.tip.y - half});
        heads.line_to({arrow.tip.x + back, arrow.tip.y + half});
        heads.close();
    }
    if (!heads.empty()) surface.draw_path(heads, stroke->color, std::nullopt);
}

// The arc as cubic Bezier pieces of at most 90 degrees each, so that every format gets a true
// curve (PDF, SVG and PostScript curves, PGF curveto) rather than a polyline of short chords. The
// data-to-page mapping is affine, and an affine image of a Bezier curve is the Bezier curve of the
// mapped control points, so the pieces are built on the unit circle and mapped.
Path arc_path(const ArcData& a, const Mapper& m) {
    Path path;
    const double start = a.start_angle.value, end = a.end_angle.value;
    if (!std::isfinite(start) || !std::isfinite(end)) return path;
    // From 350 to 10 degrees this is -340; the correction below adds one full turn and gives 20. A
    // positive span is kept as it is, even above 360.
    double span = end - start;
    // Counter-clockwise from start to end, as the angles are defined.
    if (span < 0.0) span += 360.0 * std::ceil(-span / 360.0);
    const double rx = a.width.value / 2.0, ry = a.height.value / 2.0;
    const double xc = a.x_center.value, yc = a.y_center.value;
    // Takes a point of the unit circle to the page. Width and height are full extents in data
    // units, hence the halves above, and unequal axis scales turn a circle into an ellipse.
    const auto map = [&](double ux, double uy) { return m.at(xc + rx * ux, yc + ry * uy); };
    constexpr double degree = std::numbers::pi / 180.0;
    // A span of 200 degrees gives 3 pieces of about 66.7 each. At least one piece is needed, or
    // equal start and end angles would divide zero by zero in the step.
    const int pieces = std::max(1, static_cast<int>(std::ceil(span / 90.0)));
    const double step = span / pieces * degree;
    // Control distance of a circular piece of angle step (tangent length 4/3 tan(step/4)).
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    double angle = start * degree;
    path.move_to(map(std::cos(angle), std::sin(angle)));
    for (int i = 0; i < pieces; ++i) {
        const double next = angle + step;
        const double c0 = std::cos(angle), s0 = std::sin(angle), c1 = std::cos(next), s1 = std::sin(next);
        // The control points lie on the tangents at both ends. For the piece from 0 to 90 degrees,
        // k is about 0.552 and the points are (1, 0), (1, 0.552), (0.552, 1) and (0, 1).
        path.cubic_to(map(c0 - k * s0, s0 + k * c0), map(c1 + k * s1, s1 - k * c1), map(c1, s1));
        angle = next;
    }
    return path;
}

void draw_arc(const ArcData& a, const Mapper& m, DrawSurface& surface) {
    const auto stroke = line_stroke(a.color, a.linewidth, a.linestyle, LineCap::butt);
    const Path path = arc_path(a, m);
    // The path is empty when an angle is not finite, and then nothing is drawn.
    if (stroke && !path.empty()) surface.draw_path(path, std::nullopt, stroke);
}

void draw_annotations(const AnnotationData& a, const Mapper& m, double size, DrawSurface& surface) {
    for (std::size_t i = 0; i < std::min({a.annotations.size(), a.x.size(), a.y.size()}); ++i) {
        if (!std::isfinite(a.x[i]) || !std::isfinite(a.y[i])) continue;
        // A text placed near the right end of the axis (the radial plot's title sits two units
        // right of its arc) would run off the figure: it ends at the plot's edge instead.
        Pt at = m.at(a.x[i], a.y[i]);
        // With the plot's right edge at 500 and a text 80 wide, the text starts at 420 at the
        // latest. The width must be measured at the same size as the text is drawn.
        at.x = std::min(at.x, m.plot.left + m.plot.width - widest({a.annotations[i]}, size));
        surface.draw_text({a.annotations[i], at, size, HAlign::left, VAlign::baseline, 0.0, BLACK});
    }
}

void draw_histogram(const HistogramData& h, const Mapper& m, DrawSurface& surface) {
    const auto fill = chart_color(h.color);
    const auto edge = line_stroke(h.edgecolor, h.linewidth, h.linestyle, LineCap::butt, LineJoin::miter);
    // Bins are edges, one more than the counts: counts 3, 5 with bins 0, 1, 2 give two bars. The
    // second condition stops the loop when an upper edge is lacking.
    for (std::size_t i = 0; i < h.counts.size() && i + 1 < h.bins.size(); ++i) {
        if (!std::isfinite(h.counts[i])) continue;
        const Pt a = m.at(h.bins[i], 0.0), b = m.at(h.bins[i + 1], h.counts[i]);
        Path bar;
        // Page y grows downward and an axis may be inverted, so either corner can be the upper
        // left one; the minimum and absolute difference keep width and height from going negative.
        bar.add_rect({std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)});
        surface.draw_path(bar, fill, edge);
    }
}

void draw_fill(const FillDataX& f, const Mapper& m, DrawSurface& surface) {
    const auto fill = chart_color(f.color, std::clamp(f.alpha, 0.0, 1.0));
    Path path;
    bool first = true;
    for (auto [x, y] : fill_points(f)) {
        // A point that is not finite is dropped without a break, unlike in polyline: its
        // neighbours are joined, and the outline stays one piece that can be closed and filled.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        if (first)
            path.move_to(m.at(x, y));
        else
            path.line_to(m.at(x, y));
        first = false;
    }
    if (fill && !path.empty()) {
        path.close();
        surface.draw_path(path, fill, std::nullopt);
    }
}

void draw_mesh_grid(const ColorGrid& g, const Mapper& m, DrawSurface& surface) {
    const std::size_t rows = g.x_values.rows, cols = g.x_values.cols;
    // The loops below index all three grids with the shape of x_values, so y and z must hold as
    // many values. Fewer than two rows or columns enclose no cell.
    if (rows < 2 || cols < 2 || g.y_values.values.size() != rows * cols || g.z_values.values.size() != rows * cols)
        return;
    ShadedMesh mesh;
    mesh.vertices.reserve(rows * cols);
    for (std::size_t i = 0; i < rows * cols; ++i) {
        // Grid values run on a 0 to 100 scale and the map takes a fraction: 25 becomes 0.25.
        const Rgb c = colormap_color(g.colormap, g.z_values.values[i] / 100.0).value_or(Rgb{});
        mesh.vertices.push_back({m.at(g.x_values.values[i], g.y_values.values[i]), Color{c.r, c.g, c.b, 1.0}});
    }
    for (std::size_t r = 0; r + 1 < rows; ++r)
        for (std::size_t c = 0; c + 1 < cols; ++c) {
            // Vertices lie row by row, so a cell's corners follow from r and c. With 4 columns, r
            // = 1 and c = 2 give a = 6, b = 7, d = 10 and e = 11; both triangles share the
            // diagonal from a to e.
            const auto a = static_cast<std::uint32_t>(r * cols + c), b = a + 1;
            const auto d = static_cast<std::uint32_t>((r + 1) * cols + c), e = d + 1;
            mesh.triangles.push_back({a, b, e});
            mesh.triangles.push_back({a, e, d});
        }
    surface.draw_mesh(mesh);
}

// The axes: left and bottom lines, outward tick marks, tick labels and titles.
void draw_axes(const FigurePlan& plan, DrawSurface& surface) {
    const RectF& plot = plan.mapper.plot;
    const Mapper& m = plan.mapper;
    Stroke axis;
    axis.color = BLACK;
    axis.width = AXIS_WIDTH;
    axis.cap = LineCap::square;
    axis.join = LineJoin::miter;
    Path lines;
    lines.move_to({plot.left, plot.bottom()});
    lines.line_to({plot.right(), plot.bottom()});
    if (plan.layout.left_axis_line) {
        // Both lines start at the same corner as separate pieces. Their square caps overlap there
        // and fill the corner, where butt ends would leave a small notch.
        lines.move_to({plot.left, plot.bottom()});
        lines.line_to({plot.left, plot.top});
    }
    surface.draw_path(lines, std::nullopt, axis);

    Stroke tick = axis;
    // Butt caps keep a mark exactly TICK_LENGTH long; the axis line's square caps would lengthen
    // it by half the line width at each end.
    tick.cap = LineCap::butt;
    Path marks;
    const AxisTicks& x_ticks = plan.x_ticks;
    for (std::size_t i = 0; i < x_ticks.positions.size(); ++i) {
        const double x = m.px(x_ticks.positions[i]);
        marks.move_to({x, plot.bottom()});
        marks.line_to({x, plot.bottom() + TICK_LENGTH});
        surface.draw_text({x_ticks.labels[i],
                           {x, plot.bottom() + TICK_LENGTH + TICK_PAD},
                           plan.fonts.tick_labels,
                           HAlign::center,
                           VAlign::top,
                           0.0,
                           BLACK});
    }
    const YTicks& y_ticks = plan.y_ticks;
    // Without marks the labels move closer to the axis by the length of a mark.
    const double y_mark = y_ticks.marks ? TICK_LENGTH : 0.0;
    for (std::size_t i = 0; i < y_ticks.positions.size(); ++i) {
        const double y = m.py(y_ticks.positions[i]);
        if (y_ticks.marks) {
            marks.move_to({plot.left, y});
            marks.line_to({plot.left - TICK_LENGTH, y});
        }
        // A table's first column reads from its left edge; axis labels end at the axis.
        const double x = y_ticks.table ? plot.left - COLUMN_GAP - y_ticks.width : plot.left - y_mark - TICK_PAD;
        surface.draw_text({y_ticks.labels[i],
                           {x, y},
                           y_ticks.size,
                           y_ticks.table ? HAlign::left : HAlign::right,
                           VAlign::center,
                           0.0,
                           BLACK});
    }
    if (!marks.empty()) surface.draw_path(marks, std::nullopt, tick);

    // Column entries mix two systems: positions are values on the vertical axis and still need
    // mapping, while right is already a page coordinate, at which the texts end.
    for (const TextColumn& column : plan.columns)
        for (std::size_t i = 0; i < column.positions.size(); ++i)
            surface.draw_text({column.texts[i],
                               {column.right, m.py(column.positions[i])},
                               plan.fonts.labels,
                               HAlign::right,
                               VAlign::center,
                               0.0,
                               BLACK});
    if (!plan.rules.empty()) {
        Path rules;
        // A rule's height is a vertical axis value, but its ends are page coordinates, so it can
        // reach beyond the plot.
        for (double height : plan.rules) {
            const double y = m.py(height);
            rules.move_to({plan.rule_left, y});
            rules.line_to({plan.rule_right, y});
        }
        Stroke rule = tick;
        surface.draw_path(rules, std::nullopt, rule);
    }

    for (const TextItem& text : plan.axis_texts) surface.draw_text(text);
}

// One deferred drawing step. Its function holds references to the element, the plan and the
// surface, so it must run while they exist; draw_elements runs its items before it returns.
struct DrawItem {
    double z;
    std::size_t order;
    // True when the step must be cut off at the edges of the plot.
    bool clipped;
    std::function<void()> draw;
};

}  // namespace

void draw_elements(const FigurePlan& plan, DrawSurface& surface) {
    const Mapper& m = plan.mapper;
    std::vector<DrawItem> items;
    std::size_t order = 0;
    auto add = [&](double z, bool clipped, std::function<void()> draw) {
        items.push_back({z, order++, clipped, std::move(draw)});
    };

    for (const BaseChartData* e : plan.elements) {
        // The casts below are unchecked: kind() must match the element's real type.
        switch (e->kind()) {
            case ChartElementKind::scatter: {
                const auto& s = static_cast<const ScatterData&>(*e);
                add(s.zorder, true, [&s, &m, &surface] { draw_scatter(s, m, surface); });
                break;
            }
            case ChartElementKind::line: {
                const auto& l = static_cast<const LineData&>(*e);
                add(l.zorder, true, [&l, &m, &surface] { draw_line(l, m, surface); });
                break;
            }
            case ChartElementKind::forest_ci: {
                const auto& c = static_cast<const ForestCIData&>(*e);
                add(c.zorder, true, [&c, &m, &surface] { draw_forest_ci(c, m, surface); });
                break;
            }
            case ChartElementKind::arc: {
                const auto& a = static_cast<const ArcData&>(*e);
                add(a.zorder, true, [&a, &m, &surface] { draw_arc(a, m, surface); });
                break;
            }
            case ChartElementKind::annotations: {
                const auto& a = static_cast<const AnnotationData&>(*e);
                // Not clipped, so a text may extend outside the plot area. The fixed depth of 3
                // puts it over histograms and colour grids.
                add(3.0, false, [&a, &m, &plan, &surface] { draw_annotations(a, m, plan.fonts.labels, surface); });
                break;
            }
            case ChartElementKind::histogram: {
                const auto& h = static_cast<const HistogramData&>(*e);
                add(1.0, true, [&h, &m, &surface] { draw_histogram(h, m, surface); });
                break;
            }
            case ChartElementKind::fill_x: {
                const auto& f = static_cast<const FillDataX&>(*e);
                add(f.zorder, true, [&f, &m, &surface] { draw_fill(f, m, surface); });
                break;
            }
            case ChartElementKind::color_grid: {
                const auto& g = static_cast<const ColorGrid&>(*e);
                // Depth 0 places the grid under a histogram, which has 1, and under elements with
                // a positive zorder.
                add(0.0, true, [&g, &m, &surface] { draw_mesh_grid(g, m, surface); });
                break;
            }
            case ChartElementKind::forest_diamond: {
                const auto& d = static_cast<const ForestDiamondData&>(*e);
                add(d.zorder, true, [&d, &m, &surface] { draw_diamonds(d, m, surface); });
                break;
            }
            case ChartElementKind::labels: break;  // row labels and text columns, drawn with the axes
        }
    }
    // Added last, so the axes come after any element of the same depth.
    add(AXES_ZORDER, false, [&plan, &surface] { draw_axes(plan, surface); });

    // The sort must be stable: elements of equal depth then keep their order in the plan, and a
    // later one covers an earlier one.
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) { return a.z < b.z; });
    // Assumes that no clip is active on entry, as create_figure ensures. The clip is then changed
    // only where neighbouring items differ in their need for it.
    bool clipping = false;
    for (const DrawItem& item : items) {
        if (item.clipped != clipping) {
            surface.set_clip(item.clipped ? std::optional<RectF>(plan.mapper.plot) : std::nullopt);
            clipping = item.clipped;
        }
        item.draw();
    }
    // The last item may have left the clip on, which would cut off what the caller draws next to
    // the plot, such as the colour bar.
    surface.set_clip(std::nullopt);
}

}  // namespace vantric::render::detail
