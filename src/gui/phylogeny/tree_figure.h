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
// Names shrink with their rows down to this size and are left out below it: smaller text is
// a grey smear, not a name.
inline constexpr double TREE_SMALLEST_NAME = 4.0;  // points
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

// How a tree is drawn at a given height: the full look (10-point names, 1.5-point lines) when a
// tip's row is TREE_ROW_HEIGHT or more; with closer rows smaller names, so that they never
// overprint, none below TREE_SMALLEST_NAME, and thinner lines, so that a whole large tree shows
// its shape rather than a black block.
struct TreeLook {
    double name_size = TREE_FONT_SIZE;  // 0: no names
    double line_width = TREE_LINE_WIDTH;
};
TreeLook tree_look(const TreeDrawing& drawing, double height);

// The frame of a figure of `width` x `height` points with its names as tree_look gives them.
TreeFigureFrame tree_figure_frame(const TreeDrawing& drawing, double width, double height);

// Draws the tree on a figure of `width` x `height` points. With `visible` (figure points) only
// the lines and names that reach into it are drawn, so that a tall canvas of a large tree repaints
// quickly while scrolling.
void draw_tree_figure(const TreeDrawing& drawing, const TreeFigureFrame& frame, render::DrawSurface& surface,
                      double width, double height, const std::optional<render::RectF>& visible = std::nullopt,
                      const TreeLook& look = {});

// Height in points of the strip under a tree that holds its scale bar.
inline constexpr double TREE_SCALE_STRIP = 30.0;

// Draws the scale bar of a tree drawn in `frame` on a strip of `width` x TREE_SCALE_STRIP
// points: a line as long as `bar` in the tree's scale, starting under the root, with end ticks and
// its length written under it.
void draw_tree_scale_bar(const TreeScaleBar& bar, double branch_scale, const TreeFigureFrame& frame,
                         render::DrawSurface& surface, double width);

}  // namespace vantric
