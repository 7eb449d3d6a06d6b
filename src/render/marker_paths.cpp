/*
 * Turns a marker kind and a size into a path around the origin, with a flag that tells whether the
 * shape is filled or only stroked. marker_path works out the box side, picks one case and lets the
 * Builder helpers append to a single Path. The helpers' coordinates all pass through map, so
 * scaling and the axis flip happen in one place. Filled shapes are closed outlines; the line
 * shapes are open subpaths.
 */
#include "render/marker_paths.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace vantric::render {
namespace {

// Shapes are written in a unit box [-0.5, 0.5] with y up, then scaled to the marker's box.
struct Builder {
    double d;  // box side in points
    Path path;
    // Negating y turns the y-up shape into points with y downward: with d = 6, (0, 0.5) becomes
    // (0, -3), which is above the centre.
    Pt map(double x, double y) const { return {x * d, -y * d}; }
    // Needs at least one corner, because corners[0] is read without a check. close() adds the last
    // edge, so the first corner need not be repeated.
    void polygon(const std::vector<std::array<double, 2>>& corners) {
        path.move_to(map(corners[0][0], corners[0][1]));
        for (std::size_t i = 1; i < corners.size(); ++i) path.line_to(map(corners[i][0], corners[i][1]));
        path.close();
    }
    // Spaces n corners evenly on a circle around the origin, counterclockwise as drawn.
    // start_degrees is the direction of the first corner, counted from the right, so 90 puts one
    // at the top.
    void regular(int n, double radius, double start_degrees) {
        std::vector<std::array<double, 2>> corners;
        for (int i = 0; i < n; ++i) {
            const double a = (start_degrees + 360.0 * i / n) * std::numbers::pi / 180.0;
            corners.push_back({radius * std::cos(a), radius * std::sin(a)});
        }
        polygon(corners);
    }
    void circle(double radius) {
        // Four cubic quarter arcs.
        const double k = 0.5522847498 * radius;
        // Control points lie at distance k from an arc's ends along the tangents there, so
        // neighbouring arcs join without a corner.
        path.move_to(map(radius, 0));
        path.cubic_to(map(radius, k), map(k, radius), map(0, radius));
        path.cubic_to(map(-k, radius), map(-radius, k), map(-radius, 0));
        path.cubic_to(map(-radius, -k), map(-k, -radius), map(0, -radius));
        path.cubic_to(map(k, -radius), map(radius, -k), map(radius, 0));
        path.close();
    }
    // Begins its own subpath, so two calls give two separate strokes, as the plus and the x need.
    void segment(double x0, double y0, double x1, double y1) {
        path.move_to(map(x0, y0));
        path.line_to(map(x1, y1));
    }
    // Stays open, unlike polygon: closing it would draw a line across the base of a caret. Needs
    // at least one point.
    void polyline(const std::vector<std::array<double, 2>>& pts) {
        path.move_to(map(pts[0][0], pts[0][1]));
        for (std::size_t i = 1; i < pts.size(); ++i) path.line_to(map(pts[i][0], pts[i][1]));
    }
    // A caret: open arrowhead with its tip at (tx, ty), arms towards direction (-dx, -dy).
    void caret(double tx, double ty, double dx, double dy) {
        const double length = 0.75, half = 0.5;
        // (dx, dy) has to be a unit vector for the sizes to hold. Tip (0, 0) with direction (0, 1)
        // gives the base centre (0, -0.75) and arm ends (-0.5, -0.75) and (0.5, -0.75).
        const double bx = tx - dx * length, by = ty - dy * length;  // centre of the open base
        polyline({{bx - dy * half, by + dx * half}, {tx, ty}, {bx + dy * half, by - dx * half}});
    }
};

}  // namespace

MarkerPath marker_path(Marker marker, double size) {
    // The size is an area, so its root is the side: 36 gives 6 points. A negative size counts as
    // 0, which keeps NaN out of the path and collapses the shape onto the origin.
    Builder b{std::sqrt(std::max(size, 0.0)), {}};
    // Cases that build a closed outline must set this to false; the line shapes below rely on the
    // initial value.
    bool stroke_only = true;
    const double t = 1.0 / 6.0;  // half arm width of the filled plus and filled X
    switch (marker) {
        // Line-only for captions (invisible without a fill), but drawn as a small filled dot.
        case Marker::point:
            b.circle(0.25);
            stroke_only = false;
            break;
        case Marker::circle:
            b.circle(0.5);
            stroke_only = false;
            break;
        case Marker::triangle_up:
            b.polygon({{0, 0.5}, {-0.5, -0.5}, {0.5, -0.5}});
            stroke_only = false;
            break;
        case Marker::triangle_down:
            b.polygon({{0, -0.5}, {0.5, 0.5}, {-0.5, 0.5}});
            stroke_only = false;
            break;
        case Marker::triangle_left:
            b.polygon({{-0.5, 0}, {0.5, 0.5}, {0.5, -0.5}});
            stroke_only = false;
            break;
        case Marker::triangle_right:
            b.polygon({{0.5, 0}, {-0.5, -0.5}, {-0.5, 0.5}});
            stroke_only = false;
            break;
        case Marker::octagon:
            // Starting at 22.5 degrees puts corners at 67.5 and 112.5, level with each other, so
            // the octagon has a flat top.
            b.regular(8, 0.5, 22.5);
            stroke_only = false;
            break;
        case Marker::square:
            b.polygon({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}});
            stroke_only = false;
            break;
        case Marker::pentagon:
            b.regular(5, 0.5, 90.0);
            stroke_only = false;
            break;
        case Marker::plus_filled:
            b.polygon({{-t, 0.5},
                       {t, 0.5},
                       {t, t},
                       {0.5, t},
                       {0.5, -t},
                       {t, -t},
                       {t, -0.5},
                       {-t, -0.5},
                       {-t, -t},
                       {-0.5, -t},
                       {-0.5, t},
                       {-t, t}});
            stroke_only = false;
            break;
        case Marker::star: {
            std::vector<std::array<double, 2>> corners;
            for (int i = 0; i < 10; ++i) {
                // Even corners are the tips, odd ones the notches at about 0.19 from the centre;
                // with i = 0 at 90 degrees, one tip points up.
                const double r = i % 2 == 0 ? 0.5 : 0.5 * 0.381966;
                const double a = (90.0 + 36.0 * i) * std::numbers::pi / 180.0;
                corners.push_back({r * std::cos(a), r * std::sin(a)});
            }
            b.polygon(corners);
            stroke_only = false;
            break;
        }
        case Marker::hexagon_up:
            // Corners at top and bottom; the sideways variant starts at 0 and has them at left and
            // right.
            b.regular(6, 0.5, 90.0);
            stroke_only = false;
            break;
        case Marker::hexagon_sideways:
            b.regular(6, 0.5, 0.0);
            stroke_only = false;
            break;
        case Marker::plus:
            b.segment(-0.5, 0, 0.5, 0);
            b.segment(0, -0.5, 0, 0.5);
            break;
        case Marker::x:
            b.segment(-0.5, -0.5, 0.5, 0.5);
            b.segment(-0.5, 0.5, 0.5, -0.5);
            break;
        case Marker::x_filled: {
            // The filled plus turned by 45 degrees, its arm ends reaching the box corners.
            const double arm = 0.5 * std::numbers::sqrt2;
            std::vector<std::array<double, 2>> corners;
            for (auto [x, y] : std::vector<std::array<double, 2>>{{-t, arm},
                                                                  {t, arm},
                                                                  {t, t},
                                                                  {arm, t},
                                                                  {arm, -t},
                                                                  {t, -t},
                                                                  {t, -arm},
                                                                  {-t, -arm},
                                                                  {-t, -t},
                                                                  {-arm, -t},
                                                                  {-arm, t},
                                                                  {-t, t}})
                corners.push_back({(x - y) / std::numbers::sqrt2, (x + y) / std::numbers::sqrt2});
            b.polygon(corners);
            stroke_only = false;
            break;
        }
        case Marker::diamond:
            // Reaches 0.6 from the centre, so it is 1.2 box sides across and overhangs the unit
            // box.
            b.polygon({{0, 0.6}, {0.6, 0}, {0, -0.6}, {-0.6, 0}});
            stroke_only = false;
            break;
        case Marker::thin_diamond:
            b.polygon({{0, 0.6}, {0.36, 0}, {0, -0.6}, {-0.36, 0}});
            stroke_only = false;
            break;
        case Marker::vertical_line: b.segment(0, -0.5, 0, 0.5); break;
        case Marker::horizontal_line: b.segment(-0.5, 0, 0.5, 0); break;
        // Ticks start at the marker's position and run one full box side outward, so they are not
        // centred on it.
        case Marker::tick_left: b.segment(0, 0, -1.0, 0); break;
        case Marker::tick_right: b.segment(0, 0, 1.0, 0); break;
        case Marker::tick_up: b.segment(0, 0, 0, 1.0); break;
        case Marker::tick_down: b.segment(0, 0, 0, -1.0); break;
        case Marker::caret_up: b.caret(0, 0, 0, 1); break;
        case Marker::caret_down: b.caret(0, 0, 0, -1); break;
        case Marker::caret_left: b.caret(0, 0, -1, 0); break;
        case Marker::caret_right: b.caret(0, 0, 1, 0); break;
        // Moving the tip out by the caret's length of 0.75 brings the centre of its open base onto
        // the marker's position; the plain carets have their tip there.
        case Marker::caret_up_centered: b.caret(0, 0.75, 0, 1); break;
        case Marker::caret_down_centered: b.caret(0, -0.75, 0, -1); break;
        case Marker::caret_left_centered: b.caret(-0.75, 0, -1, 0); break;
        case Marker::caret_right_centered: b.caret(0.75, 0, 1, 0); break;
    }
    return {std::move(b.path), stroke_only};
}

}  // namespace vantric::render
