#pragma once
// The renderer's second step: the chart's elements and the axes, in z-order, the elements clipped
// to the plot. Internal to the renderer.

#include "render/draw_surface.h"
#include "render/figure_layout.h"

namespace vantric::render::detail {

// Leaves the surface unclipped.
void draw_elements(const FigurePlan& plan, DrawSurface& surface);

}  // namespace vantric::render::detail
