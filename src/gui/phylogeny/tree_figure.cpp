#include "gui/phylogeny/tree_figure.h"

#include <algorithm>
#include <cmath>

#include "render/figure_font.h"

namespace vantric {

namespace {

constexpr render::Color BLACK{0.0, 0.0, 0.0, 1.0};

// Lowest and highest drawn heights; the names do not widen the range, as with the plot's usual
// automatic limits.
void height_range(const TreeDrawing& drawing, double& low, double& high) {
    low = high = drawing.height;
    for (const TreeSegment& s : drawing.lines) {
        low = std::min({low, s.y1, s.y2});
        high = std::max({high, s.y1, s.y2});
    }
}

}  // namespace

render::Pt TreeFigureFrame::to_figure(double x, double y) const {
    return {plot.left + (x - x_low) / (x_high - x_low) * plot.width,
            plot.bottom() - (y - y_low) / (y_high - y_low) * plot.height};
}

double widest_label(const TreeDrawing& drawing) {
    double widest = 0.0;
    for (const TreeLabel& label : drawing.labels) {
        widest = std::max(widest, render::measure_text(label.text, TREE_FONT_SIZE).width);
    }
    return widest;
}

TreeFigureFrame tree_figure_frame(const TreeDrawing& drawing, double width, double height, double label_width) {
    TreeFigureFrame frame;
    const double room_x = std::max(1.0, width - 2.0 * TREE_FIGURE_MARGIN);
    const double room_y = std::max(1.0, height - 2.0 * TREE_FIGURE_MARGIN);
    // A name starts 5 units right of the longest branch end (900): it needs label_width points
    // between there and the figure's right border.
    const double name_start = (TREE_PLOT_SIZE - TREE_LABEL_ROOM + TREE_LABEL_OFFSET) / frame.x_high;
    const double fitting = (room_x - label_width) / name_start;
    const double plot_width = std::clamp(fitting, room_x / 3.0, room_x);
    frame.plot = {TREE_FIGURE_MARGIN, TREE_FIGURE_MARGIN, plot_width, room_y};

    double low = 0.0, high = 0.0;
    height_range(drawing, low, high);
    double range = high - low;
    if (!(range > 0.0)) {
        // One tip: centre it in a band of the tree's whole height.
        low -= TREE_PLOT_SIZE / 2.0;
        high += TREE_PLOT_SIZE / 2.0;
        range = high - low;
    }
    // The usual 5 % margins above and below, but never more than one row: on a canvas made tall
    // for many names, 5 % would leave a blank band of hundreds of points.
    const double margin_points = std::min(room_y * 0.05 / 1.1, TREE_ROW_HEIGHT);
    const double margin = range * margin_points / (room_y - 2.0 * margin_points);
    frame.y_low = low - margin;
    frame.y_high = high + margin;
    return frame;
}

TreeLook tree_look(const TreeDrawing& drawing, double height) {
    // Every tip has an equal share of the plot space's 1000 units (the vertical mapping does not
    // depend on the width).
    const TreeFigureFrame frame = tree_figure_frame(drawing, TREE_PLOT_SIZE, height, 0.0);
    const double tips = static_cast<double>(std::max<std::size_t>(1, drawing.labels.size()));
    const double row = frame.plot.height * (TREE_PLOT_SIZE / tips) / (frame.y_high - frame.y_low);
    const double share = std::min(1.0, row / TREE_ROW_HEIGHT);
    TreeLook look;
    look.name_size = TREE_FONT_SIZE * share;
    if (look.name_size < TREE_SMALLEST_NAME || drawing.labels.empty()) look.name_size = 0.0;
    look.line_width = std::max(0.25, TREE_LINE_WIDTH * std::min(1.0, 2.0 * share));
    return look;
}

TreeFigureFrame tree_figure_frame(const TreeDrawing& drawing, double width, double height) {
    const double size = tree_look(drawing, height).name_size;
    return tree_figure_frame(drawing, width, height, widest_label(drawing) * size / TREE_FONT_SIZE);
}

void draw_tree_scale_bar(const TreeScaleBar& bar, double branch_scale, const TreeFigureFrame& frame,
                         render::DrawSurface& surface, double width) {
    surface.begin(width, TREE_SCALE_STRIP);
    render::Path background;
    background.add_rect({0.0, 0.0, width, TREE_SCALE_STRIP});
    surface.draw_path(background, render::Color{1.0, 1.0, 1.0, 1.0}, std::nullopt);
    constexpr double line_y = 8.0, tick = 3.0;
    const double left = frame.to_figure(0.0, frame.y_low).x;
    const double right = frame.to_figure(bar.length * branch_scale, frame.y_low).x;
    render::Path line;
    line.move_to({left, line_y});
    line.line_to({right, line_y});
    line.move_to({left, line_y - tick});
    line.line_to({left, line_y + tick});
    line.move_to({right, line_y - tick});
    line.line_to({right, line_y + tick});
    render::Stroke stroke;
    stroke.color = BLACK;
    stroke.width = TREE_LINE_WIDTH;
    surface.draw_path(line, std::nullopt, stroke);
    render::TextItem label;
    label.text = bar.label;
    label.at = {(left + right) / 2.0, line_y + tick + 2.0};
    label.size = TREE_FONT_SIZE;
    label.h_align = render::HAlign::center;
    label.v_align = render::VAlign::top;
    label.color = BLACK;
    surface.draw_text(label);
    surface.end();
}

void draw_tree_figure(const TreeDrawing& drawing, const TreeFigureFrame& frame, render::DrawSurface& surface,
                      double width, double height, const std::optional<render::RectF>& visible, const TreeLook& look) {
    const double name_size = look.name_size;
    surface.begin(width, height);
    render::Path background;
    background.add_rect({0.0, 0.0, width, height});
    surface.draw_path(background, render::Color{1.0, 1.0, 1.0, 1.0}, std::nullopt);

    // A band around the visible part, wide enough for a line's width and a name's height.
    const double pad = 2.0 * TREE_FONT_SIZE;
    const double top = visible ? visible->top - pad : -INFINITY;
    const double bottom = visible ? visible->bottom() + pad : INFINITY;

    render::Path lines;
    for (const TreeSegment& s : drawing.lines) {
        const render::Pt a = frame.to_figure(s.x1, s.y1);
        const render::Pt b = frame.to_figure(s.x2, s.y2);
        if (std::max(a.y, b.y) < top || std::min(a.y, b.y) > bottom) continue;
        lines.move_to(a);
        lines.line_to(b);
    }
    render::Stroke stroke;
    stroke.color = BLACK;
    stroke.width = look.line_width;
    // Square ends close the corners where a branch meets its node's vertical line.
    stroke.cap = render::LineCap::square;
    if (!lines.empty()) surface.draw_path(lines, std::nullopt, stroke);

    if (!(name_size > 0.0)) {
        surface.end();
        return;
    }
    for (const TreeLabel& label : drawing.labels) {
        // The name sits 5 units right of its branch end and is centred on the branch in points:
        // a fixed 5-unit drop would grow with a tall canvas until names sat beside the wrong tip.
        const render::Pt at = frame.to_figure(label.x, label.branch_height);
        if (at.y < top || at.y > bottom) continue;
        render::TextItem item;
        item.text = label.text;
        item.at = at;
        item.size = name_size;
        item.v_align = render::VAlign::center;
        item.color = BLACK;
        surface.draw_text(item);
    }
    surface.end();
}

}  // namespace vantric
