#include "gui/charts/figure_canvas.h"

#include <QPainter>

#include "core/charts/chart_data.h"
#include "render/chart_renderer.h"
#include "render/painter_surface.h"

namespace vantric {

FigureCanvas::FigureCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(320, 240);
}

void FigureCanvas::set_chart(const ChartData* chart) {
    chart_ = chart;
    update();
}

QSize FigureCanvas::sizeHint() const {
    // 8 x 6 inches at the screen's resolution.
    return {8 * logicalDpiX(), 6 * logicalDpiY()};
}

void FigureCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (chart_ == nullptr) return;
    // The figure takes the widget's shape; points follow the screen's resolution.
    const double pixels_per_point = logicalDpiX() / 72.0;
    render::PainterSurface surface(painter, pixels_per_point);
    render::create_figure(*chart_, surface, width() / pixels_per_point, height() / pixels_per_point);
}

}  // namespace vantric
