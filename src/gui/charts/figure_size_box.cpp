/*
 * Lets the user edit a figure's width and height in inches or centimetres, with an optional
 * resolution and a live pixel count. Whatever unit is shown, sizes enter and leave in inches.
 * Beside each box, exact_ keeps the size in inches together with the text that was shown for it,
 * so a size nobody retyped comes back without rounding error. Changes of text, unit or size lead
 * to show_pixels, which previews the same limit that validate enforces.
 */
#include "gui/charts/figure_size_box.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <cmath>

#include "core/settings/value_ranges.h"
#include "core/text/format.h"
#include "core/text/text.h"
#include "gui/shell/number_box.h"
#include "gui/shell/text_lookup.h"
#include "render/figure_file.h"

namespace vantric {
namespace {

constexpr double CM_PER_INCH = 2.54;

double per_inch(LengthUnit unit) {
    return unit == LengthUnit::centimetres ? CM_PER_INCH : 1.0;
}

// The limits scale with the unit, but the number of decimals stays the same, so a centimetre entry
// is rounded on a finer physical step than an inch entry.
RealRange length_range(LengthUnit unit) {
    const double f = per_inch(unit);
    return {FIGURE_INCHES.min * f, FIGURE_INCHES.max * f, FIGURE_INCHES.decimals};
}

// The limit is worded in millions of pixels, rounded to a whole number.
QString pixel_limit_text() {
    return QString::fromStdString(
        format_text(get_text("figure_pixel_limit"), {thousands(std::llround(render::PNG_MAX_PIXELS / 1e6))}));
}

}  // namespace

FigureSizeBox::FigureSizeBox(const FigureSize& size, std::optional<double> dpi, QWidget* parent)
    : QGroupBox(ui_text("Figure Size"), parent) {
    auto* grid = new QGridLayout(this);
    width_box = new NumberBox(size.width, length_range(unit_), false, this);
    height_box = new NumberBox(size.height, length_range(unit_), false, this);
    width_box->setObjectName(QStringLiteral("figure_width"));
    height_box->setObjectName(QStringLiteral("figure_height"));
    unit_box = new QComboBox(this);
    unit_box->setObjectName(QStringLiteral("figure_unit"));
    unit_box->addItems({ui_text("in"), ui_text("cm")});
    grid->addWidget(new QLabel(ui_text("Width"), this), 0, 0);
    grid->addWidget(width_box, 0, 1);
    grid->addWidget(unit_box, 0, 2);
    grid->addWidget(new QLabel(ui_text("Height"), this), 1, 0);
    grid->addWidget(height_box, 1, 1);
    // Taken from the boxes after they have formatted the numbers, since inches() compares against
    // the displayed text.
    exact_ = {Shown{size.width, width_box->text()}, Shown{size.height, height_box->text()}};
    connect(width_box, &QLineEdit::textChanged, this, &FigureSizeBox::show_pixels);
    connect(height_box, &QLineEdit::textChanged, this, &FigureSizeBox::show_pixels);
    // Index 1 is centimetres, following the order in which the items were added.
    connect(unit_box, &QComboBox::currentIndexChanged, this,
            [this](int index) { set_unit(index == 1 ? LengthUnit::centimetres : LengthUnit::inches); });
    if (dpi) {
        const RealRange dpi_range{static_cast<double>(FIGURE_DPI.min), static_cast<double>(FIGURE_DPI.max), 0};
        dpi_box = new NumberBox(*dpi, dpi_range, false, this);
        dpi_box->setObjectName(QStringLiteral("figure_dpi"));
        pixels_label = new QLabel(this);
        pixels_label->setObjectName(QStringLiteral("figure_pixels"));
        grid->addWidget(new QLabel(ui_text("Resolution"), this), 2, 0);
        grid->addWidget(dpi_box, 2, 1);
        grid->addWidget(new QLabel(ui_text("dpi"), this), 2, 2);
        grid->addWidget(pixels_label, 3, 1, 1, 2);
        connect(dpi_box, &QLineEdit::textChanged, this, &FigureSizeBox::show_pixels);
        // The boxes were filled before their signals were connected, so the first count has to be
        // asked for.
        show_pixels();
    }
    grid->setColumnStretch(1, 1);
}

LengthUnit FigureSizeBox::unit() const {
    return unit_;
}

void FigureSizeBox::set_unit(LengthUnit unit) {
    if (unit == unit_) return;
    // Numbers in range follow the unit; anything else stays as typed, to be marked on OK.
    const std::optional<double> w = inches(0), h = inches(1);
    unit_ = unit;
    width_box->set_range(length_range(unit));
    height_box->set_range(length_range(unit));
    const auto carry = [&](NumberBox* box, const std::optional<double>& value, std::optional<Shown>& exact) {
        if (!value) return;
        box->set_value(*value * per_inch(unit));
        // Remembers the inches, not the rounded text, so switching back and forth does not let the
        // size drift.
        exact = Shown{*value, box->text()};
    };
    carry(width_box, w, exact_[0]);
    carry(height_box, h, exact_[1]);
    // Keeps the combo box from reporting this change as a new choice when the unit was set from
    // code.
    const QSignalBlocker quiet(unit_box);
    unit_box->setCurrentIndex(unit == LengthUnit::centimetres ? 1 : 0);
    // Counts again now that both boxes and both exact_ entries agree; a count triggered while they
    // were being changed could mix old and new.
    show_pixels();
}

// Takes inches whatever unit is shown, and renews exact_ so that the given size is what size()
// returns while the texts stay untouched.
void FigureSizeBox::set_size(const FigureSize& size) {
    width_box->set_value(size.width * per_inch(unit_));
    height_box->set_value(size.height * per_inch(unit_));
    exact_ = {Shown{size.width, width_box->text()}, Shown{size.height, height_box->text()}};
    show_pixels();
}

// Index 0 is the width, 1 the height; an entry the box cannot read gives no value, even if a
// remembered size exists.
std::optional<double> FigureSizeBox::inches(int which) const {
    const NumberBox* box = which == 0 ? width_box : height_box;
    const std::optional<double> value = box->value();
    if (!value) return std::nullopt;
    // The exact size behind a text shown and left as it was, whatever the boxes' rounding.
    const std::optional<Shown>& exact = exact_[static_cast<std::size_t>(which)];
    // For example, 6.3 in is 16.002 cm; shown with two decimals as 16.00 it would convert back to
    // about 6.2992 in, while the remembered value gives 6.3.
    if (exact && exact->text == box->text()) return exact->inches;
    return *value / per_inch(unit_);
}

std::optional<FigureSize> FigureSizeBox::size() const {
    const std::optional<double> w = inches(0), h = inches(1);
    if (!w || !h) return std::nullopt;
    return FigureSize{*w, *h};
}

// Empty both when there is no resolution box and when its entry cannot be read.
std::optional<double> FigureSizeBox::dpi() const {
    return dpi_box ? dpi_box->value() : std::nullopt;
}

// Shows the pixel size, or nothing while an entry is unreadable. At 8 x 6 in and 300 dpi it
// reports 2400 by 1800, that is 4,320,000 pixels to hold against the limit.
void FigureSizeBox::show_pixels() {
    if (!pixels_label) return;
    const std::optional<FigureSize> s = size();
    const std::optional<double> d = dpi();
    if (!s || !d) {
        pixels_label->clear();
        return;
    }
    // As the file will be written: each side rounded to whole pixels.
    const double columns = std::round(s->width * *d), rows = std::round(s->height * *d);
    QString text = QString::fromStdString(
        format_text(get_text("figure_pixels"), {thousands(std::llround(columns)), thousands(std::llround(rows))}));
    const bool too_many = columns * rows > render::PNG_MAX_PIXELS;
    if (too_many) text += QLatin1Char('\n') + pixel_limit_text();
    pixels_label->setText(text);
    pixels_label->setStyleSheet(too_many ? QStringLiteral("color: #d62728;") : QString());
}

bool FigureSizeBox::validate() {
    bool ok = width_box->validate();
    // Calling validate() before the && makes each box check and mark its own entry even when an
    // earlier one failed.
    ok = height_box->validate() && ok;
    if (dpi_box) {
        ok = dpi_box->validate() && ok;
        const std::optional<FigureSize> s = size();
        const std::optional<double> d = dpi();
        // Rounds each side as show_pixels does, so the refusal and the red text agree; exactly the
        // limit is still accepted. The product is tested only when all three entries can be read,
        // and the resolution box carries the mark.
        if (s && d && std::round(s->width * *d) * std::round(s->height * *d) > render::PNG_MAX_PIXELS) {
            dpi_box->refuse(pixel_limit_text());
            ok = false;
        }
    }
    return ok;
}

}  // namespace vantric
