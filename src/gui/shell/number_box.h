#pragma once
// A text box for one number within a range. What the user types stands while editing; the number
// counts only when it is complete and in range. A dialog checks its boxes on OK: a box that does
// not hold such a number is marked (a red border, the range in its tooltip) and keeps the dialog
// open, so that nothing typed is silently replaced.

#include <QLineEdit>
#include <QString>

#include <optional>

#include "core/settings/value_ranges.h"

class QDoubleValidator;

namespace vantric {

// The mark of a refused entry, the same in every dialog; editing the box clears it.
void mark_refused_box(QLineEdit* box, const QString& why);
void clear_refused_box(QLineEdit* box);
bool box_is_marked(const QLineEdit* box);

class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    // At most `range.decimals` digits after the point; a `scientific` box also takes exponents
    // ("1e-9") and any number of digits.
    NumberBox(double value, const RealRange& range, bool scientific = false, QWidget* parent = nullptr);

    // Shows `value` in plain digits (no trailing zeros) and clears any mark; a scientific box shows
    // `significant` digits.
    void set_value(double value, int significant = 12);
    void set_range(const RealRange& range);
    const RealRange& range() const { return range_; }

    // The number when the text is complete, finite, in range and within the decimals.
    std::optional<double> value() const;
    // True when value() holds a number or the box is disabled (then it is not read); otherwise
    // marks the box with its range.
    bool validate();
    // Marks the box for a reason of the dialog's own (a rule between boxes).
    void refuse(const QString& why);
    bool marked() const { return box_is_marked(this); }

protected:
    void changeEvent(QEvent* event) override;

private:
    RealRange range_;
    bool scientific_;
    QDoubleValidator* numbers_ = nullptr;
};

// The plain text of a number, without grouping and with a decimal point whatever the desktop's
// locale: at most `decimals` places, trailing zeros dropped ("8", "20.32").
QString plain_number_text(double value, int decimals);

}  // namespace vantric
