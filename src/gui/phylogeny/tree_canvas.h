#pragma once
// The Phylogeny tab's drawing: a canvas of its own (separate from the Graph tab's figure) that
// paints a laid-out tree through the figure renderer. A tree with many tips gets a canvas tall
// enough for every name to be legible, inside a scroll area.

#include <QWidget>

#include "core/phylogeny/node.h"
#include "core/phylogeny/tree_layout.h"
#include "gui/phylogeny/tree_figure.h"

namespace vantric {

class TreeCanvas : public QWidget {
    Q_OBJECT
public:
    // Keeps its own copy of the drawing, so the tree may be replaced or freed while it lives.
    explicit TreeCanvas(TreeDrawing drawing, QWidget* parent = nullptr);

    const TreeDrawing& drawing() const { return drawing_; }
    // Figure points per device pixel of this widget.
    double points_per_pixel() const;
    // The frame of the figure at the widget's current size.
    TreeFigureFrame frame() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TreeDrawing drawing_;
    double label_width_ = 0.0;  // widest name, in points
};

// A new canvas showing `root` as a rectangular cladogram scaled by branch length (equal branches
// when the tree has no positive length), wrapped in a scroll area owned by `parent`.
QWidget* chart_phylogeny(const Node& root, QWidget* parent = nullptr);

// The tree canvas inside a widget made by chart_phylogeny, or nullptr.
TreeCanvas* tree_canvas_of(QWidget* chart);

}  // namespace vantric
