#pragma once
// The Phylogeny tab's drawing: a canvas of its own (separate from the Graph tab's figure) that
// paints a laid-out tree through the figure renderer, in a view that fits the whole tree to the
// window or zooms into it, with the branch-length scale bar in a strip below.

#include <QWidget>

#include <optional>

#include "core/phylogeny/node.h"
#include "core/phylogeny/tree_layout.h"
#include "gui/phylogeny/tree_figure.h"

class QScrollArea;

namespace vantric {

class TreeCanvas : public QWidget {
    Q_OBJECT
public:
    // Keeps its own copy of the drawing, so the tree may be replaced or freed while it lives.
    explicit TreeCanvas(TreeDrawing drawing, QWidget* parent = nullptr);

    const TreeDrawing& drawing() const { return drawing_; }
    // Figure points per device pixel of this widget.
    double points_per_pixel() const;
    // The frame of the figure and the look of its names and lines at the widget's current size.
    TreeFigureFrame frame() const;
    TreeLook look() const;
    // The height in pixels at which every name shows at its full size.
    int legible_height() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TreeDrawing drawing_;
};

// The canvas in a scroll area, always as wide as the window. Zoom 1 fits the whole tree to the
// window's height; zooming in spreads the tips apart (the branch lengths keep their scale, so the
// scale bar stays true) until every name reads and beyond.
class TreeView : public QWidget {
    Q_OBJECT
public:
    explicit TreeView(TreeDrawing drawing, QWidget* parent = nullptr);

    TreeCanvas* canvas() const { return canvas_; }
    QScrollArea* scroll_area() const { return scroll_; }
    // The strip with the scale bar; null for a tree without branch lengths.
    QWidget* scale_strip() const { return strip_; }
    const std::optional<TreeScaleBar>& scale_bar() const { return bar_; }

    // The canvas's height over the window's: 1 shows the whole tree.
    double zoom() const { return zoom_; }
    // Twice the zoom at which every name reads at its full size, and at least 1.
    double max_zoom() const;
    // Zooms keeping the tree's point at `anchor` (viewport pixels from the top; the middle when
    // absent) where it is.
    void set_zoom(double zoom, std::optional<int> anchor = std::nullopt);

public slots:
    void fit();
    void zoom_in();
    void zoom_out();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Ctrl and the wheel zoom about the pointer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void size_canvas();

    QScrollArea* scroll_;
    TreeCanvas* canvas_;
    QWidget* strip_ = nullptr;
    std::optional<TreeScaleBar> bar_;
    double zoom_ = 1.0;
};

// A new view showing `root` as a rectangular cladogram scaled by branch length (equal branches
// when the tree has no positive length), owned by `parent`, fitted to the window.
QWidget* chart_phylogeny(const Node& root, QWidget* parent = nullptr);

// The tree canvas inside a widget made by chart_phylogeny, or nullptr.
TreeCanvas* tree_canvas_of(QWidget* chart);

}  // namespace vantric
