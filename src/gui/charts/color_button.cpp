#include "gui/charts/color_button.h"

#include <QColor>

#include "gui/shell/message_boxes.h"

namespace vantric {

ColorButton::ColorButton(const QString& color, QWidget* parent) : QPushButton(parent) {
    set_color(color);
    connect(this, &QPushButton::clicked, this, &ColorButton::choose_color);
}

void ColorButton::set_color(const QString& color) {
    color_ = color;
    setStyleSheet(QStringLiteral("background-color: ") + color);
}

void ColorButton::choose_color() {
    const QColor picked = get_color(this, QColor::fromString(color_));
    if (picked.isValid()) set_color(picked.name(QColor::HexRgb).toLower());
}

}  // namespace vantric
