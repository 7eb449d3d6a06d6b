#include "gui/charts/color_button.h"

#include <QApplication>
#include <QColor>
#include <QEvent>

#include "core/charts/colors.h"
#include "gui/shell/message_boxes.h"

namespace vantric {
namespace {

// The share of the colour left in a disabled button's face; the rest is the window's.
constexpr double DISABLED_SHARE = 0.25;

}  // namespace

ColorButton::ColorButton(const QString& color, QWidget* parent) : QPushButton(parent) {
    set_color(color);
    connect(this, &QPushButton::clicked, this, &ColorButton::choose_color);
}

void ColorButton::set_color(const QString& color) {
    color_ = color;
    show_color();
}

void ColorButton::show_color() {
    if (isEnabled()) {
        setStyleSheet(QStringLiteral("background-color: ") + color_);
        return;
    }
    // The chart's colour names (xkcd among them) are read by the chart model, not by Qt.
    const Rgb rgb = parse_color(color_.toStdString()).value_or(Rgb{});
    // The application's window colour: the button's own palette has taken its background colour.
    const QColor window = QApplication::palette().color(QPalette::Active, QPalette::Window);
    const auto mix = [](double colour, double background) {
        return DISABLED_SHARE * colour + (1.0 - DISABLED_SHARE) * background;
    };
    const QColor faded =
        QColor::fromRgbF(static_cast<float>(mix(rgb.r, window.redF())), static_cast<float>(mix(rgb.g, window.greenF())),
                         static_cast<float>(mix(rgb.b, window.blueF())));
    setStyleSheet(QStringLiteral("background-color: ") + faded.name());
}

void ColorButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) show_color();
    QPushButton::changeEvent(event);
}

void ColorButton::choose_color() {
    // The chooser belongs to the dialog, not the button: a child of the button would inherit its
    // background style sheet and paint the whole chooser in the current colour.
    const QColor picked = get_color(window(), QColor::fromString(color_));
    if (picked.isValid()) set_color(picked.name(QColor::HexRgb).toLower());
}

}  // namespace vantric
