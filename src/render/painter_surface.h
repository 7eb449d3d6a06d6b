#pragma once
// QPainter back end: the screen canvas, PNG, SVG (QSvgGenerator) and PDF (QPdfWriter).

#include <QPainter>

#include "render/draw_surface.h"

namespace vantric::render {

class PainterSurface final : public DrawSurface {
public:
    // `painter` is active on its device; `pixels_per_point` maps figure points to device pixels.
    PainterSurface(QPainter& painter, double pixels_per_point);
    void begin(double width, double height) override;
    void end() override;
    void set_clip(const std::optional<RectF>& clip) override;
    void draw_path(const Path& path, const std::optional<Color>& fill, const std::optional<Stroke>& stroke) override;
    void draw_markers(const Path& shape, const std::vector<Pt>& positions, const std::optional<Color>& fill,
                      const std::optional<Stroke>& stroke) override;
    void draw_text(const TextItem& text) override;
    void draw_mesh(const ShadedMesh& mesh) override;

private:
    QPainter& painter_;
    double scale_;
};

}  // namespace vantric::render
