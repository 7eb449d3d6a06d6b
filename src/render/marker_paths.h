#pragma once
// Outlines of the 32 marker shapes around (0, 0) in points, y downward. A marker of size s (square
// points) fits a box of sqrt(s) points: the circle's diameter is sqrt(s).

#include "core/charts/style_vocabulary.h"
#include "render/draw_surface.h"

namespace vantric::render {

struct MarkerPath {
    Path path;
    bool stroke_only = false;  // drawn as strokes in the fill colour
};

MarkerPath marker_path(Marker marker, double size);

}  // namespace vantric::render
