/*
 * Turns a chart into a finished figure on a drawing surface. Drawing and planning run the same
 * layout code, so both report places from one calculation; drawing then passes that plan to the
 * element step and, when it holds a grid for one, to the colour bar step.
 */
#include "render/chart_renderer.h"

#include <algorithm>

#include "core/charts/colors.h"
#include "render/colorbar.h"
#include "render/figure_elements.h"
#include "render/figure_layout.h"

namespace vantric::render {

std::optional<Color> chart_color(const std::string& text, double alpha) {
    if (text == NO_COLOR) return std::nullopt;
    const Rgb c = parse_color(text).value_or(Rgb{});
    return Color{c.r, c.g, c.b, alpha};
}

std::vector<double> dash_pattern(const std::string& linestyle, double width) {
    std::vector<double> unit;
    if (linestyle == "dashed")
        unit = {3.7, 1.6};
    else if (linestyle == "dotted")
        unit = {1.0, 1.65};
    else if (linestyle == "dashdot")
        unit = {6.4, 1.6, 1.0, 1.6};
    // Width 2 turns "dashed" into 7.4 on and 3.2 off. The floor of 0.1 keeps a zero width from
    // giving a pattern of zero lengths.
    const double scale = std::max(width, 0.1);  // patterns grow with the line so they stay legible
    for (double& v : unit) v *= scale;
    return unit;
}

FigureLayout create_figure(const ChartData& chart, DrawSurface& surface, double width, double height) {
    surface.begin(width, height);
    surface.set_clip(std::nullopt);
    {
        Path background;
        background.add_rect({0, 0, width, height});
        surface.draw_path(background, Color{1, 1, 1, 1}, std::nullopt);
    }
    detail::FigurePlan plan = detail::lay_out_figure(chart, width, height);
    detail::draw_elements(plan, surface);
    // The layout is returned after this step because the bar's rectangle comes from drawing it.
    if (plan.bar_grid != nullptr) plan.layout.colorbar = detail::draw_colorbar(plan, surface);
    surface.end();
    return plan.layout;
}

FigureLayout plan_figure(const ChartData& chart, double width, double height) {
    return detail::lay_out_figure(chart, width, height).layout;
}

}  // namespace vantric::render
