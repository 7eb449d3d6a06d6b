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
    // The chooser belongs to the dialog, not the button: a child of the button would inherit its
    // background style sheet and paint the whole chooser in the current colour.
    const QColor picked = get_color(window(), QColor::fromString(color_));
    if (picked.isValid()) set_color(picked.name(QColor::HexRgb).toLower());
}

}  // namespace vantric
