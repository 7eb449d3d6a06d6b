#pragma once
// A laid-out phylogeny drawn through the project's figure renderer: white background, no axes,
// black lines of 1.5 points and 10-point black tip names. The plot space runs from 0 to 1100 units
// across (the tree within 0..1000, room for names beyond) and over the drawn heights with 5 %
// margins upwards and downwards (at most one row); the first descendant in Newick order is lowest.

#include <optional>

#include "core/phylogeny/tree_layout.h"
#include "render/draw_surface.h"

namespace vantric {

inline constexpr double TREE_LINE_WIDTH = 1.5;  // points
inline constexpr double TREE_FONT_SIZE = 10.0;  // points
// Blank border between the figure's edge and the plot space, in points.
inline constexpr double TREE_FIGURE_MARGIN = 8.0;
// Height a tip needs so that neighbouring names do not overlap, in points.
inline constexpr double TREE_ROW_HEIGHT = 12.0;

// Where the tree's plot space lies on a figure (points, y downward).
struct TreeFigureFrame {
    render::RectF plot;
    double x_low = 0.0;
    double x_high = TREE_PLOT_SIZE + TREE_LABEL_ROOM;
    double y_low = 0.0;
    double y_high = 1.0;

    render::Pt to_figure(double x, double y) const;
};

// Width in points of the widest tip name at the tree's font size.
double widest_label(const TreeDrawing& drawing);

// The frame for a figure of `width` x `height` points. The plot space is 0..1100 wide; when the
// widest name would run past the figure's right edge the plot narrows so that it fits (never
// below a third of the figure, so absurdly long names cannot squash the tree away).
TreeFigureFrame tree_figure_frame(const TreeDrawing& drawing, double width, double height, double label_width);

// Draws the tree on a figure of `width` x `height` points. With `visible` (figure points) only
// the lines and names that reach into it are drawn, so that a tall canvas of a large tree repaints
// quickly while scrolling.
void draw_tree_figure(const TreeDrawing& drawing, const TreeFigureFrame& frame, render::DrawSurface& surface,
                      double width, double height, const std::optional<render::RectF>& visible = std::nullopt);

}  // namespace vantric
