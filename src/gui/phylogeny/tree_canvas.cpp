#include "gui/phylogeny/tree_canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "render/painter_surface.h"

namespace vantric {

namespace {

// The tree in a figure 8 inches wide, as on paper, when there is room.
constexpr double FIGURE_WIDTH_POINTS = 8.0 * 72.0;
constexpr double FIGURE_HEIGHT_POINTS = 6.0 * 72.0;
// One step of the zoom buttons; a notch of the wheel is half a step.
constexpr double ZOOM_STEP = 2.0;

double points_per_pixel_of(const QWidget* widget) {
    return 72.0 / std::max(1, widget->logicalDpiY());
}

// Paints the scale bar under the tree, in the tree canvas's horizontal scale.
class TreeScaleStrip : public QWidget {
public:
    TreeScaleStrip(const TreeCanvas* canvas, TreeScaleBar bar, QWidget* parent)
        : QWidget(parent), canvas_(canvas), bar_(std::move(bar)) {
        setObjectName(QStringLiteral("tree_scale_bar"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedHeight(static_cast<int>(std::ceil(TREE_SCALE_STRIP / points_per_pixel_of(this))));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double ppp = points_per_pixel_of(this);
        QPainter painter(this);
        render::PainterSurface surface(painter, 1.0 / ppp);
        // The canvas starts at the strip's left edge: both fill the view's width.
        draw_tree_scale_bar(bar_, canvas_->drawing().branch_scale, canvas_->frame(), surface, width() * ppp);
    }

private:
    const TreeCanvas* canvas_;
    TreeScaleBar bar_;
};

}  // namespace

TreeCanvas::TreeCanvas(TreeDrawing drawing, QWidget* parent) : QWidget(parent), drawing_(std::move(drawing)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumWidth(static_cast<int>(std::ceil(FIGURE_WIDTH_POINTS / 2.0 / points_per_pixel())));
}

double TreeCanvas::points_per_pixel() const {
    return points_per_pixel_of(this);
}

TreeFigureFrame TreeCanvas::frame() const {
    const double ppp = points_per_pixel();
    return tree_figure_frame(drawing_, width() * ppp, height() * ppp);
}

TreeLook TreeCanvas::look() const {
    return tree_look(drawing_, height() * points_per_pixel());
}

int TreeCanvas::legible_height() const {
    // Every tip gets a row tall enough for its name: the plot space spans the figure minus its
    // margins, of which 10 % are the automatic margins above and below the tips.
    const double tips = static_cast<double>(std::max<std::size_t>(1, drawing_.labels.size()));
    const double needed = tips * TREE_ROW_HEIGHT * 1.1 + 2.0 * TREE_FIGURE_MARGIN;
    return static_cast<int>(std::min(std::ceil(needed / points_per_pixel()), double(QWIDGETSIZE_MAX)));
}

QSize TreeCanvas::sizeHint() const {
    const double ppp = points_per_pixel();
    return QSize(static_cast<int>(FIGURE_WIDTH_POINTS / ppp), static_cast<int>(FIGURE_HEIGHT_POINTS / ppp));
}

void TreeCanvas::paintEvent(QPaintEvent* event) {
    const double ppp = points_per_pixel();
    QPainter painter(this);
    render::PainterSurface surface(painter, 1.0 / ppp);
    const QRect r = event->rect();
    const render::RectF visible{r.left() * ppp, r.top() * ppp, r.width() * ppp, r.height() * ppp};
    draw_tree_figure(drawing_, frame(), surface, width() * ppp, height() * ppp, visible, look());
}

TreeView::TreeView(TreeDrawing drawing, QWidget* parent) : QWidget(parent), bar_(tree_scale_bar(drawing)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    canvas_ = new TreeCanvas(std::move(drawing));
    scroll_->setWidget(canvas_);
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_, 1);
    if (bar_) {
        strip_ = new TreeScaleStrip(canvas_, *bar_, this);
        column->addWidget(strip_);
    }
}

double TreeView::max_zoom() const {
    const int fitted = std::max(1, scroll_->maximumViewportSize().height());
    return std::max(1.0, 2.0 * canvas_->legible_height() / fitted);
}

void TreeView::size_canvas() {
    const QSize room = scroll_->maximumViewportSize();
    const int height = static_cast<int>(std::min(std::round(room.height() * zoom_), double(QWIDGETSIZE_MAX)));
    // A taller canvas brings a vertical scroll bar, which takes its width from the canvas's.
    const int bar = height > room.height() ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
    canvas_->resize(std::max(canvas_->minimumWidth(), room.width() - bar), std::max(1, height));
    if (strip_) strip_->update();
}

void TreeView::set_zoom(double zoom, std::optional<int> anchor) {
    zoom = std::clamp(zoom, 1.0, max_zoom());
    QScrollBar* vertical = scroll_->verticalScrollBar();
    const int at = anchor.value_or(scroll_->viewport()->height() / 2);
    // The share of the canvas's height under the anchor stays under it.
    const double share = (vertical->value() + at) / std::max(1.0, double(canvas_->height()));
    zoom_ = zoom;
    size_canvas();
    vertical->setMaximum(std::max(0, canvas_->height() - scroll_->viewport()->height()));
    vertical->setValue(static_cast<int>(std::lround(share * canvas_->height() - at)));
}

void TreeView::fit() {
    set_zoom(1.0);
}

void TreeView::zoom_in() {
    set_zoom(zoom_ * ZOOM_STEP);
}

void TreeView::zoom_out() {
    set_zoom(zoom_ / ZOOM_STEP);
}

void TreeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    set_zoom(zoom_);
}

bool TreeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const double notches = wheel->angleDelta().y() / 120.0;
            set_zoom(zoom_ * std::pow(ZOOM_STEP, notches / 2.0), static_cast<int>(wheel->position().y()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* chart_phylogeny(const Node& root, QWidget* parent) {
    return new TreeView(layout_phylogeny(root, true), parent);
}

TreeCanvas* tree_canvas_of(QWidget* chart) {
    auto* view = qobject_cast<TreeView*>(chart);
    return view ? view->canvas() : nullptr;
}

}  // namespace vantric
