#include "gui/charts/figure_canvas.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/charts/chart_data.h"
#include "render/painter_surface.h"

namespace vantric {
namespace {

// Below this share of its printed size a figure's text gets too small to read on screen: a
// figure that would need less to fit scrolls instead.
constexpr double READABLE_SHARE = 0.7;
// Never smaller than this share, even in a tiny window (which then scrolls both ways).
constexpr double SMALLEST_SHARE = 0.4;

}  // namespace

FigureCanvas::FigureCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FigureCanvas::set_chart(const ChartData* chart) {
    const bool replaced = chart != chart_;
    chart_ = chart;
    emit figure_changed(replaced);
    update();
}

QSizeF FigureCanvas::figure_points() const {
    const FigureSize inches = chart_ ? chart_->figure_size : FigureSize{};
    return {inches.width * render::POINTS_PER_INCH, inches.height * render::POINTS_PER_INCH};
}

double FigureCanvas::pixels_per_point() const {
    const QSizeF points = figure_points();
    return std::min(width() / points.width(), height() / points.height());
}

QSize FigureCanvas::sizeHint() const {
    // The printed size at the screen's resolution.
    const QSizeF points = figure_points();
    const double scale = logicalDpiX() / render::POINTS_PER_INCH;
    return {static_cast<int>(std::lround(points.width() * scale)),
            static_cast<int>(std::lround(points.height() * scale))};
}

void FigureCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (chart_ == nullptr) return;
    // The figure is laid out at its own size in points and only scaled for the screen; a canvas of
    // another shape shows it centred.
    const QSizeF points = figure_points();
    const double scale = pixels_per_point();
    painter.translate((width() - points.width() * scale) / 2.0, (height() - points.height() * scale) / 2.0);
    render::PainterSurface surface(painter, scale);
    layout_ = render::create_figure(*chart_, surface, points.width(), points.height());
}

FigureView::FigureView(QWidget* parent) : QScrollArea(parent), canvas_(new FigureCanvas) {
    setObjectName(QStringLiteral("figure_scroll"));
    setWidget(canvas_);
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Base);
    setMinimumSize(320, 240);
    connect(canvas_, &FigureCanvas::figure_changed, this, &FigureView::show_figure);
}

double FigureView::view_scale(QSizeF figure, QSize window, double dpi, int scroll_bar) {
    const double printed = dpi / render::POINTS_PER_INCH;
    const double whole = std::min(window.width() / figure.width(), window.height() / figure.height());
    const double across = std::min((window.width() - scroll_bar) / figure.width(), printed);
    const double scale = whole >= READABLE_SHARE * across ? whole : across;
    return std::max(scale, SMALLEST_SHARE * printed);
}

void FigureView::fit_canvas() {
    const QSizeF points = canvas_->figure_points();
    const double scale =
        view_scale(points, maximumViewportSize(), logicalDpiX(), verticalScrollBar()->sizeHint().width());
    canvas_->resize(static_cast<int>(std::floor(points.width() * scale)),
                    static_cast<int>(std::floor(points.height() * scale)));
}

void FigureView::show_figure(bool replaced) {
    fit_canvas();
    // A new figure starts at its top; an edited one stays where the user was.
    if (replaced) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
}

void FigureView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fit_canvas();
}

}  // namespace vantric
