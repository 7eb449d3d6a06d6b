#pragma once
// The renderer's last step: the colour bar beside the plot of a chart with a visible colour grid.
// Internal to the renderer.

#include "render/draw_surface.h"
#include "render/figure_layout.h"

namespace vantric::render::detail {

// Draws the bar of `plan.bar_grid` (which must be set) and returns where it went.
RectF draw_colorbar(const FigurePlan& plan, DrawSurface& surface);

}  // namespace vantric::render::detail
