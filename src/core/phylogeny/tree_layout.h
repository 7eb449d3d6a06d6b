#pragma once
// Geometry of a phylogeny drawn as a rectangular cladogram scaled by branch length: every node's
// branch is a horizontal line from its ancestor's position, every internal node a vertical line
// joining its first and last descendants, and every tip may carry its name. Coordinates are plot
// units with y growing upwards, so the first descendant in Newick order is drawn lowest. The
// renderer turns this into lines and texts; nothing here knows about painting.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/phylogeny/node.h"

namespace vantric {

struct TreeSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct TreeLabel {
    double x = 0, y = 0;       // left end of the text's baseline, 5 units right of and below the branch end
    double branch_height = 0;  // height of the tip's branch, for drawings that centre names on it
    std::string text;
};

struct TreeDrawing {
    std::vector<TreeSegment> lines;
    std::vector<TreeLabel> labels;
    double height = 0;  // height at which the top node's branch was drawn
    // Plot units per unit of branch length; 0 when the branches were drawn with equal lengths.
    double branch_scale = 0;
};

// The plot space of a drawn tree: 1000 units square, the longest root-to-tip path spanning 900 of
// them and the last 100 (plus 100 beyond the right edge) left for the tip names.
inline constexpr double TREE_PLOT_SIZE = 1000.0;
inline constexpr double TREE_LABEL_ROOM = 100.0;
// Tip names start this far right of, and this far below, the end of their branch.
inline constexpr double TREE_LABEL_OFFSET = 5.0;

// Lays out `node` and everything below it. `minx` is the position of the node's ancestor, `maxx`
// the right edge of the whole tree (kept for the drawing's frame; positions follow from `scale`),
// `miny`..`maxy` the vertical band of this subtree, divided among descendants in proportion to
// their tip counts. With `unit_lengths` every branch counts as length 1. Without `stem`, `node`'s
// own branch has no length and no line: the subtree starts at `minx`. Iterative: caterpillar
// trees of any depth are safe.
TreeDrawing layout_tree(const Node& node, double minx, double maxx, double miny, double maxy, double scale,
                        bool draw_labels, bool unit_lengths = false, bool stem = true);

struct TreeScale {
    double scale = 0;           // plot units per unit of branch length
    bool unit_lengths = false;  // the tree has no positive length: every branch is drawn as 1
};

// Whether the drawing shows the root's own branch: only when the file gave it a length (a
// length that counts as 1 by default is no part of the tree the file describes).
bool draws_root_stem(const Node& root);

// Scale that makes the root's longest path to a tip span 900 units, the root's own branch
// included when it is drawn. A tree whose longest path is not positive (all lengths 0, or
// negative) cannot be scaled by its lengths and is drawn with equal branches instead of dividing
// by zero.
TreeScale tree_drawing_scale(const Node& root);

// Whole-tree layout in the standard plot space: the root drawn from x = 0 inside 0..1000.
TreeDrawing layout_phylogeny(const Node& root, bool draw_labels = true);

// A scale bar for branch lengths: a round length (1, 2 or 5 times a power of ten) of about a
// quarter of the longest root-to-tip path, at most that, and its text ("0.05", "20").
struct TreeScaleBar {
    double length = 0;  // in branch-length units
    std::string label;
};
// Nothing when the drawing has no branch lengths to show (drawn with equal branches).
std::optional<TreeScaleBar> tree_scale_bar(const TreeDrawing& drawing);

}  // namespace vantric
