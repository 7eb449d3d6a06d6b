/*
 * Formats, reads and checks a number typed into a line edit, and marks entries that are refused.
 * Writing and parsing share one fixed locale, independent of the desktop's. The validator only
 * filters typing; value() makes the real decision, and validate() turns its failure into a mark.
 * That mark has no flag of its own: it lives in the box's style sheet and tooltip.
 */
#include "gui/shell/number_box.h"

#include <QDoubleValidator>
#include <QEvent>
#include <QLocale>

#include <cmath>

namespace vantric {
namespace {

// box_is_marked() compares against this exact text, so marking and testing must share it.
const char* const MARKED_STYLE = "QLineEdit { border: 2px solid #d62728; }";

// Plain numbers only, whatever the desktop's locale: no digit grouping, a decimal point.
QLocale plain_locale() {
    QLocale c = QLocale::c();
    // With grouping rejected, "1,000" fails to parse instead of reading as 1000.
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

// Digits after the decimal point, before any exponent.
int decimals_of(const QString& text) {
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) return 0;
    qsizetype end = text.indexOf(QLatin1Char('e'), point, Qt::CaseInsensitive);
    if (end < 0) end = text.size();
    // "1.25e-3" has its point at 1 and its exponent at 4, giving 2; "5." gives 0.
    return static_cast<int>(end - point - 1);
}

}  // namespace

void mark_refused_box(QLineEdit* box, const QString& why) {
    box->setStyleSheet(QString::fromLatin1(MARKED_STYLE));
    box->setToolTip(why);
}

void clear_refused_box(QLineEdit* box) {
    box->setStyleSheet({});
    box->setToolTip({});
}

bool box_is_marked(const QLineEdit* box) {
    return box->styleSheet() == QLatin1String(MARKED_STYLE);
}

QString plain_number_text(double value, int decimals) {
    QString text = plain_locale().toString(value, 'f', decimals);
    // Without this test, "100" would be cut to "1". With two decimals, 8 goes from "8.00" to "8."
    // to "8".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    // A tiny negative can round to zero: -0.001 at two decimals is "-0.00", trimmed to "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

NumberBox::NumberBox(double value, const RealRange& range, bool scientific, QWidget* parent)
    : QLineEdit(parent), range_(range), scientific_(scientific) {
    // The validator only keeps letters out while typing; numbers out of range may stand until OK.
    numbers_ = new QDoubleValidator(this);
    numbers_->setLocale(plain_locale());
    numbers_->setNotation(scientific ? QDoubleValidator::ScientificNotation : QDoubleValidator::StandardNotation);
    setValidator(numbers_);
    set_range(range);
    set_value(value);
    // textEdited fires for the user's edits but not for setText(), so set_value() clears the mark
    // itself.
    connect(this, &QLineEdit::textEdited, this, [this] { clear_refused_box(this); });
}

void NumberBox::set_range(const RealRange& range) {
    range_ = range;
    numbers_->setRange(range.min, range.max, scientific_ ? 17 : range.decimals);
}

void NumberBox::set_value(double value, int significant) {
    setText(scientific_ ? plain_locale().toString(value, 'g', significant) : plain_number_text(value, range_.decimals));
    clear_refused_box(this);
}

std::optional<double> NumberBox::value() const {
    const QString t = text().trimmed();
    bool ok = false;
    const double v = plain_locale().toDouble(t, &ok);
    // Parsing also accepts words such as "inf", hence the finiteness test.
    if (!ok || !std::isfinite(v) || !range_.contains(v)) return std::nullopt;
    // Counts digits as typed: "1.250" is refused at two decimals although it equals 1.25.
    if (!scientific_ && decimals_of(t) > range_.decimals) return std::nullopt;
    return v;
}

bool NumberBox::validate() {
    // Tests whether there is a number, not its size, so a valid 0 passes.
    if (!isEnabled() || value()) {
        clear_refused_box(this);
        return true;
    }
    const QLocale c = plain_locale();
    refuse(QStringLiteral("%1 \u2013 %2").arg(c.toString(range_.min), c.toString(range_.max)));
    return false;
}

void NumberBox::refuse(const QString& why) {
    mark_refused_box(this, why);
}

void NumberBox::changeEvent(QEvent* event) {
    // A box that is switched off is not read, so it carries no mark either.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) clear_refused_box(this);
    QLineEdit::changeEvent(event);
}

}  // namespace vantric
