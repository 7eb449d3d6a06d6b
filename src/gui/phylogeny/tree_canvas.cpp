#include "gui/phylogeny/tree_canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "render/painter_surface.h"

namespace vantric {

namespace {

// The tree in a figure of 8 x 6 inches, as on paper, unless it needs more height for its names.
constexpr double FIGURE_WIDTH_POINTS = 8.0 * 72.0;
constexpr double FIGURE_HEIGHT_POINTS = 6.0 * 72.0;

}  // namespace

TreeCanvas::TreeCanvas(TreeDrawing drawing, QWidget* parent)
    : QWidget(parent), drawing_(std::move(drawing)), label_width_(widest_label(drawing_)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Every tip gets a row tall enough for its name: the plot space spans the figure minus its
    // margins, of which 10 % are the automatic margins above and below the tips.
    const double tips = static_cast<double>(std::max<std::size_t>(1, drawing_.labels.size()));
    const double needed = tips * TREE_ROW_HEIGHT * 1.1 + 2.0 * TREE_FIGURE_MARGIN;
    const double pixels = needed / points_per_pixel();
    setMinimumHeight(static_cast<int>(std::min(std::ceil(pixels), double(QWIDGETSIZE_MAX))));
    setMinimumWidth(static_cast<int>(std::ceil(FIGURE_WIDTH_POINTS / 2.0 / points_per_pixel())));
}

double TreeCanvas::points_per_pixel() const {
    return 72.0 / std::max(1, logicalDpiY());
}

TreeFigureFrame TreeCanvas::frame() const {
    const double ppp = points_per_pixel();
    return tree_figure_frame(drawing_, width() * ppp, height() * ppp, label_width_);
}

QSize TreeCanvas::sizeHint() const {
    const double ppp = points_per_pixel();
    return QSize(static_cast<int>(FIGURE_WIDTH_POINTS / ppp),
                 std::max(minimumHeight(), static_cast<int>(FIGURE_HEIGHT_POINTS / ppp)));
}

void TreeCanvas::paintEvent(QPaintEvent* event) {
    const double ppp = points_per_pixel();
    QPainter painter(this);
    render::PainterSurface surface(painter, 1.0 / ppp);
    const QRect r = event->rect();
    const render::RectF visible{r.left() * ppp, r.top() * ppp, r.width() * ppp, r.height() * ppp};
    draw_tree_figure(drawing_, frame(), surface, width() * ppp, height() * ppp, visible);
}

QWidget* chart_phylogeny(const Node& root, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(new TreeCanvas(layout_phylogeny(root, true)));
    return scroll;
}

TreeCanvas* tree_canvas_of(QWidget* chart) {
    auto* scroll = qobject_cast<QScrollArea*>(chart);
    return scroll ? qobject_cast<TreeCanvas*>(scroll->widget()) : nullptr;
}

}  // namespace vantric
