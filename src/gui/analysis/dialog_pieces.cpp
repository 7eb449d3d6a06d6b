/*
 * Builds the parts that analysis dialogs are assembled from and reads them back. add_dialog_frame
 * lays out the dialog and hands back the panel for its caller to fill, CheckedNumber ties a number
 * box to an optional check box, and add_column_lists makes lists whose columns list_columns can
 * read later. Validation has to come before the values are taken, because integer_value and
 * real_value give the same empty result for an unticked box and for an entry that cannot be read.
 */
#include "gui/analysis/dialog_pieces.h"

#include "core/data/table.h"
#include "core/settings/constants.h"
#include "gui/shell/number_box.h"
#include "gui/shell/widgets.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>

namespace vantric {

namespace {

// Plain numbers only, whatever the desktop's locale: no digit grouping, a decimal point.
QLocale plain_locale() {
    QLocale c = QLocale::c();
    // Both options matter: the first keeps separators out of the numbers written with this locale,
    // the second refuses "10,000" on reading.
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

}  // namespace

DialogFrame add_dialog_frame(HelpDialog* dialog, const QString& title, bool ok_button) {
    auto* title_label = new QLabel(title, dialog);
    title_label->setStyleSheet(
        QString::fromUtf8(title_label_style.data(), static_cast<qsizetype>(title_label_style.size())));
    DialogFrame frame;
    frame.panel = new QFrame(dialog);
    frame.panel->setFrameShape(QFrame::Panel);
    frame.panel->setFrameShadow(QFrame::Sunken);
    frame.panel->setLineWidth(2);
    frame.panel_layout = new QVBoxLayout(frame.panel);
    // Installs the dialog's own top layout, so the dialog must not have one already.
    auto* main_layout = new QVBoxLayout(dialog);
    main_layout->addWidget(title_label);
    main_layout->addWidget(frame.panel);
    if (ok_button) {
        OkCancelHelpButtons buttons = add_ok_cancel_help_button_layout(dialog);
        main_layout->addLayout(buttons.layout);
    } else {
        main_layout->addLayout(add_cancel_help_button_layout(dialog));
    }
    return frame;
}

CheckedNumber::CheckedNumber(QCheckBox* check_box, const QString& label_text, const QString& start, Kind kind,
                             double bottom, double top, int decimals, QWidget* parent)
    : check(check_box), kind_(kind), bottom_(bottom), top_(top) {
    label = new QLabel(label_text, parent);
    box = new QLineEdit(start, parent);
    if (kind == Kind::integer) {
        auto* validator = new QIntValidator(static_cast<int>(bottom), static_cast<int>(top), box);
        validator->setLocale(plain_locale());
        box->setValidator(validator);
    } else {
        auto* validator = new QDoubleValidator(bottom, top, decimals, box);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(plain_locale());
        box->setValidator(validator);
    }
    // The handlers keep `this`, so the object must stay at one address while its check box and
    // text box are in use.
    const auto apply = [this](bool on) {
        label->setEnabled(on);
        box->setEnabled(on);
    };
    // toggled fires on changes only, so the present state is applied by hand; with no check box
    // the label and box stay enabled.
    if (check) {
        QObject::connect(check, &QCheckBox::toggled, box, apply);
        apply(check->isChecked());
    }
    // Editing clears a mark left by a refused OK.
    QObject::connect(box, &QLineEdit::textEdited, box, [this] { clear_refused_box(box); });
}

bool CheckedNumber::ticked() const {
    return !check || check->isChecked();
}

std::optional<double> CheckedNumber::parse() const {
    bool ok = false;
    const QString t = box->text().trimmed();
    const double value =
        kind_ == Kind::integer ? static_cast<double>(plain_locale().toInt(t, &ok)) : plain_locale().toDouble(t, &ok);
    // The validator lets unfinished text stand while the user types, so the limits, both
    // inclusive, are tested again here: with 100 to 10000, "5" is refused.
    if (!ok || value < bottom_ || value > top_) return std::nullopt;
    return value;
}

bool CheckedNumber::validate() {
    if (!ticked() || parse()) {
        clear_refused_box(box);
        return true;
    }
    // An empty or incomplete entry ("5" in an iteration box) is refused rather than read as 0
    // or silently replaced: the box is marked and says what it takes.
    const QLocale c = plain_locale();
    mark_refused_box(box, QStringLiteral("%1 \u2013 %2").arg(c.toString(bottom_), c.toString(top_)));
    return false;
}

std::optional<int> CheckedNumber::integer_value() const {
    if (!ticked()) return std::nullopt;
    const auto v = parse();
    if (!v) return std::nullopt;
    // For an integer box the double came from toInt, so the cast loses nothing; a real box would
    // lose its fraction.
    return static_cast<int>(*v);
}

std::optional<double> CheckedNumber::real_value() const {
    if (!ticked()) return std::nullopt;
    return parse();
}

ColumnLists add_column_lists(QWidget* parent, const VantricData& data, const QString& title,
                             const std::vector<QString>& headings, const QString& hint) {
    ColumnLists out;
    out.group = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(out.group);
    const int n = static_cast<int>(headings.size());
    for (int i = 0; i < n; ++i) {
        grid->addWidget(new QLabel(headings[static_cast<std::size_t>(i)], out.group), 0, i);
        DragDropList* list = add_drag_drop_list(out.group);
        grid->addWidget(list, 1, i);
        out.lists.push_back(list);
    }
    if (!out.lists.empty())
        for (VantricCol* column : data.cols()) out.lists.front()->addItem(create_list_item(column));
    // The hint spans one column even when there are no headings.
    grid->addWidget(new QLabel(hint, out.group), 2, 0, 1, std::max(1, n));
    return out;
}

// Items that are not a CustomListItem are skipped, so the result can be shorter than the list.
std::vector<VantricCol*> list_columns(const QListWidget& list) {
    std::vector<VantricCol*> columns;
    columns.reserve(static_cast<std::size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i)
        if (const auto* item = dynamic_cast<const CustomListItem*>(list.item(i))) columns.push_back(item->column);
    return columns;
}

bool validate_boxes(const std::vector<CheckedNumber*>& boxes) {
    bool all = true;
    for (CheckedNumber* b : boxes) {
        // validate() stands before `all`, so boxes after the first failure are still checked and
        // marked: if the second and third of three fail, both are marked and the second gets the
        // focus.
        if (!b->validate() && all) {
            b->box->setFocus();
            all = false;
        }
    }
    return all;
}

}  // namespace vantric
