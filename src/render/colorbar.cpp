/*
 * Draws the colour bar in figure coordinates right of the plot and as high as the plot: first a
 * shaded strip, then its outline, then tick labels, tick marks and the turned title. Sizes, fonts
 * and ticks come from the finished plan.
 */
#include "render/colorbar.h"

#include <algorithm>
#include <cstdint>

#include "core/charts/colormaps.h"

namespace vantric::render::detail {

// The map from 0 (bottom) to 100 (top), outlined, its ticks and title on the right.
RectF draw_colorbar(const FigurePlan& plan, DrawSurface& surface) {
    const RectF& plot = plan.mapper.plot;
    const ColorGrid& grid = *plan.bar_grid;
    const RectF bar{plot.right() + COLORBAR_GAP, plot.top, plan.bar_width, plot.height};
    constexpr int steps = 256;
    ShadedMesh mesh;
    for (int k = 0; k <= steps; ++k) {
        // f places the row, while the colour uses its own fraction: row 0 gives -0.5 / 255,
        // clamped to 0, and row 256 gives 255.5 / 255, clamped to 1.
        const double f = static_cast<double>(k) / steps;
        // Sample at bin centres so each band shows one map colour, with the ends exact.
        const double sample = std::clamp((k - 0.5) / (steps - 1.0), 0.0, 1.0);
        const Rgb c = colormap_color(grid.colormap, sample).value_or(Rgb{});
        const double y = bar.bottom() - f * bar.height;
        mesh.vertices.push_back({{bar.left, y}, {c.r, c.g, c.b, 1.0}});
        mesh.vertices.push_back({{bar.right(), y}, {c.r, c.g, c.b, 1.0}});
        if (k > 0) {
            // Row k adds vertices 2k and 2k + 1, so a is the left vertex of the row below. For k =
            // 1 the band is the triangles 0, 1, 3 and 0, 3, 2.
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
    const AxisTicks& ticks = plan.bar_ticks;
    for (std::size_t i = 0; i < ticks.positions.size(); ++i) {
        // Ticks are on the 0 to 100 scale: 25 on a bar 200 points high lies 50 points above its
        // bottom.
        const double y = bar.bottom() - ticks.positions[i] / 100.0 * bar.height;
        marks.move_to({bar.right(), y});
        marks.line_to({bar.right() + TICK_LENGTH, y});
        surface.draw_text({ticks.labels[i],
                           {bar.right() + TICK_LENGTH + TICK_PAD, y},
                           plan.fonts.tick_labels,
                           HAlign::left,
                           VAlign::center,
                           0.0,
                           BLACK});
    }
    Stroke tick = outline;
    tick.cap = LineCap::butt;
    surface.draw_path(marks, std::nullopt, tick);
    if (!grid.label_name.empty()) {
        // Turned by 90 degrees, the title's letters rise to the left of its baseline, so the
        // ascent is added to keep them clear of the widest tick label.
        const double x = bar.right() + TICK_LENGTH + TICK_PAD + widest(ticks.labels, plan.fonts.tick_labels) +
                         TITLE_PAD + measure_text("0", plan.fonts.titles).ascent;
        surface.draw_text({grid.label_name,
                           {x, bar.top + bar.height / 2.0},
                           plan.fonts.titles,
                           HAlign::center,
                           VAlign::baseline,
                           90.0,
                           BLACK});
    }
    return bar;
}

}  // namespace vantric::render::detail
