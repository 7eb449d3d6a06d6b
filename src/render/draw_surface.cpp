/*
 * Holds the path helpers and the plain way to draw markers, which moves one shape to each
 * position.
 */
#include "render/draw_surface.h"

namespace vantric::render {

void Path::add_rect(const RectF& r) {
    move_to({r.left, r.top});
    line_to({r.right(), r.top});
    line_to({r.right(), r.bottom()});
    line_to({r.left, r.bottom()});
    close();
}

Path translated(const Path& path, double dx, double dy) {
    Path out;
    // k counts points apart from the ops, because ops use different numbers of them: move, line,
    // cubic, close takes 1 + 1 + 3 + 0 = 5.
    std::size_t k = 0;
    const auto& pts = path.points();
    auto at = [&](std::size_t i) { return Pt{pts[i].x + dx, pts[i].y + dy}; };
    for (Path::Op op : path.ops()) {
        switch (op) {
            case Path::Op::move: out.move_to(at(k++)); break;
            case Path::Op::line: out.line_to(at(k++)); break;
            case Path::Op::cubic:
                out.cubic_to(at(k), at(k + 1), at(k + 2));
                k += 3;
                break;
            case Path::Op::close: out.close(); break;
        }
    }
    return out;
}

void DrawSurface::draw_markers(const Path& shape, const std::vector<Pt>& positions, const std::optional<Color>& fill,
                               const std::optional<Stroke>& stroke) {
    // Positions serve directly as offsets because the shape is drawn around 0,0. Back ends that
    // don't override this get one path per marker.
    for (const Pt& p : positions) draw_path(translated(shape, p.x, p.y), fill, stroke);
}

}  // namespace vantric::render
