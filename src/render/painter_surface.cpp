/*
 * Draws paths, markers, text and shaded meshes through a QPainter, taking coordinates in figure
 * points. begin() saves the painter's state and sets the scale that the drawing calls rely on, and
 * end() restores it, so the two must be paired around all drawing. Pen and brush are set anew by
 * the path and marker calls, while a clip stays in force until it is changed or end() is reached.
 */
#include "render/painter_surface.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "render/figure_font.h"
#include "render/mesh_raster.h"

namespace vantric::render {
namespace {

QColor qt_color(const Color& c) {
    return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                            static_cast<float>(c.a));
}

// k walks the shared point list separately from the operations: a move or line uses one point, a
// cubic three and a close none. Advancing it wrongly would shift all later points.
QPainterPath qt_path(const Path& path) {
    QPainterPath out;
    std::size_t k = 0;
    const auto& p = path.points();
    for (Path::Op op : path.ops()) {
        switch (op) {
            case Path::Op::move:
                out.moveTo(p[k].x, p[k].y);
                ++k;
                break;
            case Path::Op::line:
                out.lineTo(p[k].x, p[k].y);
                ++k;
                break;
            case Path::Op::cubic:
                out.cubicTo(p[k].x, p[k].y, p[k + 1].x, p[k + 1].y, p[k + 2].x, p[k + 2].y);
                k += 3;
                break;
            case Path::Op::close: out.closeSubpath(); break;
        }
    }
    return out;
}

QPen qt_pen(const std::optional<Stroke>& stroke) {
    if (!stroke) return Qt::NoPen;
    QPen pen(qt_color(stroke->color));
    pen.setWidthF(stroke->width);
    pen.setCapStyle(stroke->cap == LineCap::butt     ? Qt::FlatCap
                    : stroke->cap == LineCap::square ? Qt::SquareCap
                                                     : Qt::RoundCap);
    pen.setJoinStyle(stroke->join == LineJoin::miter   ? Qt::MiterJoin
                     : stroke->join == LineJoin::round ? Qt::RoundJoin
                                                       : Qt::BevelJoin);
    // A dash of 6 points on a 2 point line becomes 3. A zero width can't be divided by, so such a
    // line stays solid.
    if (!stroke->dashes.empty() && stroke->width > 0.0) {
        // Qt measures dashes in pen widths.
        QList<qreal> pattern;
        for (double d : stroke->dashes) pattern.append(d / stroke->width);
        pen.setDashPattern(pattern);
    }
    return pen;
}

}  // namespace

PainterSurface::PainterSurface(QPainter& painter, double pixels_per_point)
    : painter_(painter), scale_(pixels_per_point) {}

void PainterSurface::begin(double, double) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // From here on one unit is a figure point, for line widths as well as for positions.
    painter_.scale(scale_, scale_);
}

void PainterSurface::end() {
    painter_.restore();
}

// A new rectangle replaces the previous clip instead of intersecting with it, and no value turns
// clipping off.
void PainterSurface::set_clip(const std::optional<RectF>& clip) {
    if (clip)
        painter_.setClipRect(QRectF(clip->left, clip->top, clip->width, clip->height));
    else
        painter_.setClipping(false);
}

void PainterSurface::draw_path(const Path& path, const std::optional<Color>& fill,
                               const std::optional<Stroke>& stroke) {
    painter_.setPen(qt_pen(stroke));
    painter_.setBrush(fill ? QBrush(qt_color(*fill)) : QBrush(Qt::NoBrush));
    painter_.drawPath(qt_path(path));
}

void PainterSurface::draw_markers(const Path& shape, const std::vector<Pt>& positions, const std::optional<Color>& fill,
                                  const std::optional<Stroke>& stroke) {
    painter_.setPen(qt_pen(stroke));
    painter_.setBrush(fill ? QBrush(qt_color(*fill)) : QBrush(Qt::NoBrush));
    // Converted once and reused for all positions; only the translation changes, and it is undone
    // after each marker.
    const QPainterPath path = qt_path(shape);
    for (const Pt& p : positions) {
        painter_.translate(p.x, p.y);
        painter_.drawPath(path);
        painter_.translate(-p.x, -p.y);
    }
}

void PainterSurface::draw_text(const TextItem& text) {
    const Pt offset = text_baseline_offset(text);
    painter_.save();
    painter_.translate(text.at.x, text.at.y);
    // QPainter turns clockwise for positive angles with y downward, so the sign flip makes
    // positive rotations counterclockwise.
    painter_.rotate(-text.rotation);
    // Applied after the rotation but before the font scale, so the offset runs along the turned
    // text and is measured in points.
    painter_.translate(offset.x, offset.y);
    // The font is set at one size and the painter scaled instead: text of half the reference size
    // gives s = 0.5.
    const double s = text.size / FONT_REFERENCE_SIZE;
    painter_.scale(s, s);
    painter_.setFont(figure_font());
    painter_.setPen(qt_color(text.color));
    painter_.drawText(QPointF(0.0, 0.0), QString::fromStdString(text.text));
    painter_.restore();
}

void PainterSurface::draw_mesh(const ShadedMesh& mesh) {
    // Enough resolution for the device, capped at 300 dpi for print devices of very high resolution.
    const QTransform& t = painter_.worldTransform();
    // The length of the transformed horizontal unit vector, which gives pixels per point even if
    // the painter is rotated.
    const double device_scale = std::hypot(t.m11(), t.m12());
    // At least 1 pixel per point and at most 300 / 72, about 4.17.
    const MeshImage raster = rasterize_mesh(mesh, std::clamp(device_scale, 1.0, 300.0 / 72.0));
    if (raster.image.isNull()) return;
    // A mesh that covers its whole box goes out without an alpha channel: PDF viewers composite a
    // soft-masked image less faithfully than a plain one.
    QImage image = raster.image;
    bool opaque = true;
    for (int y = 0; y < image.height() && opaque; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) {
                // One pixel that isn't fully opaque settles it, and the outer loop's condition
                // then stops the scan too.
                opaque = false;
                break;
            }
    }
    if (opaque) image = image.convertToFormat(QImage::Format_RGB32);
    // The PDF engine lets the last brush's transparency leak into images: reset it.
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(Qt::black);
    // Stretches the image over the mesh's bounds in points, so its resolution doesn't affect the
    // drawn size.
    painter_.drawImage(QRectF(raster.bounds.left, raster.bounds.top, raster.bounds.width, raster.bounds.height), image);
}

}  // namespace vantric::render
