#pragma once
// Gouraud-shaded triangles rasterised into an image, for back ends without smooth shading of their
// own (QPainter, PGF).

#include <QImage>

#include "render/draw_surface.h"

namespace vantric::render {

struct MeshImage {
    QImage image;  // transparent where no triangle lies
    RectF bounds;  // the figure area the image covers
};

// `pixels_per_point` sets the resolution; the image is capped at `max_side` pixels per side.
MeshImage rasterize_mesh(const ShadedMesh& mesh, double pixels_per_point, int max_side = 4000);

}  // namespace vantric::render
