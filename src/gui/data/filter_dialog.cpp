/*
 * Lets the user choose which values of one column take part in analyses, by ticking texts and, for
 * some columns, by a number range. filter_within_column() runs the dialog and writes to the column
 * only after it was accepted with a readable range. The constructor fills the widgets from the
 * column's present filters; GroupTickModel then holds the ticks, while the range stays as typed
 * text that range_choice() parses each time it is asked. group_names and the model's rows share
 * one order, and apply_to() relies on it to pair each text with its tick.
 */
#include "gui/data/filter_dialog.h"

#include "core/data/filter.h"
#include "core/data/number_parse.h"
#include "core/data/table.h"
#include "core/settings/constants.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantric {

namespace {

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, not
// 0.30000000000000004.
QString number_text(double x) {
    return QString::number(x, 'g', 15);
}

}  // namespace

GroupTickModel::GroupTickModel(QStringList names, std::vector<bool> ticks, QObject* parent)
    : QAbstractListModel(parent), names_(std::move(names)), ticks_(ticks.begin(), ticks.end()) {
    // Keeps one tick per name, which ticked() needs because it indexes without a check. Missing
    // ticks count as ticked: three names with the single tick 0 become 0, 1, 1. Surplus ticks are
    // cut off.
    ticks_.resize(static_cast<std::size_t>(names_.size()), 1);
}

int GroupTickModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant GroupTickModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= names_.size()) return {};
    if (role == Qt::DisplayRole) return names_[index.row()];
    if (role == Qt::CheckStateRole) return ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

// A click on a check box in the view arrives here with the check-state role; other roles are
// refused, so the texts cannot be edited. Any state but Qt::Checked unticks the row.
bool GroupTickModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid()) return false;
    set_ticked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags GroupTickModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void GroupTickModel::set_ticked(int row, bool on) {
    if (row < 0 || row >= names_.size()) return;
    ticks_[static_cast<std::size_t>(row)] = on ? 1 : 0;
    const QModelIndex at = index(row);
    // The view repaints a row only when told, so changes made from code must be announced as well.
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

void GroupTickModel::set_all(bool on) {
    std::fill(ticks_.begin(), ticks_.end(), on ? 1 : 0);
    // One signal spans the whole list, so 100,000 rows do not send 100,000 signals. An empty list
    // has no first or last index to announce.
    if (!names_.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(names_.size()) - 1), {Qt::CheckStateRole});
}

FilterWithinColumnDialog::FilterWithinColumnDialog(const VantricData& data, const VantricCol& column, QWidget* parent)
    : HelpDialog(parent, "filtering_data") {
    setWindowTitle(ui_text("Filter within Column"));
    const std::vector<std::string> names = vantric::group_names(data, column);
    for (const std::string& name : names) group_names.append(QString::fromStdString(name));
    // The ticks are asked for with the same names list, so position i means the same text in both.
    ticks = new GroupTickModel(group_names, group_ticks(column, names), this);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QString::fromStdString(column.label()), this);
    // A column label is user text; as plain text, any markup in it is shown literally.
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QString::fromUtf8(title_label_style.data(), static_cast<qsizetype>(title_label_style.size())));
    layout->addWidget(title);

    const std::optional<NumberSpan> span = number_span(column);
    // When neither condition holds, range_box and both edits stay null, and range_choice() tests
    // for that. An existing range shows the box even if the column now has few numbers or none, so
    // the range can still be removed.
    if ((span && span->distinct > MANY_DISTINCT_NUMBERS) || column.range_filter()) {
        range_box = new QGroupBox(ui_text("Include Numbers in a Range"), this);
        range_box->setObjectName(QStringLiteral("range_box"));
        range_box->setCheckable(true);
        range_box->setChecked(column.range_filter().has_value());
        auto* form = new QFormLayout(range_box);
        if (span) {
            auto* extent = new QLabel(
                ui_text("range_filter_extent")
                    .arg(number_text(span->min), number_text(span->max))
                    .arg(span->distinct > MANY_DISTINCT_NUMBERS ? QStringLiteral("> %1").arg(MANY_DISTINCT_NUMBERS)
                                                                : QString::number(span->distinct)),
                range_box);
            extent->setWordWrap(true);
            form->addRow(extent);
        }
        from_edit = new QLineEdit(range_box);
        to_edit = new QLineEdit(range_box);
        from_edit->setObjectName(QStringLiteral("from_edit"));
        to_edit->setObjectName(QStringLiteral("to_edit"));
        if (span) {
            // The extremes are only hints: an edit left empty reads back as an open side, not as
            // this number.
            from_edit->setPlaceholderText(number_text(span->min));
            to_edit->setPlaceholderText(number_text(span->max));
        }
        if (const auto& range = column.range_filter()) {
            // Only bounds that are set become text, so a range open on one side comes back open on
            // that side.
            if (range->from) from_edit->setText(number_text(*range->from));
            if (range->to) to_edit->setText(number_text(*range->to));
        }
        form->addRow(ui_text("From"), from_edit);
        form->addRow(ui_text("To"), to_edit);
        auto* note = new QLabel(ui_text("range_filter_note"), range_box);
        note->setWordWrap(true);
        form->addRow(note);
        layout->addWidget(range_box);
    }

    layout->addWidget(new QLabel(ui_text("Select Groups to Include in Analyses"), this));
    group_list = new QListView(this);
    group_list->setObjectName(QStringLiteral("group_list"));
    // Lets the view measure one row instead of every row, which matters for very long lists.
    group_list->setUniformItemSizes(true);
    group_list->setFixedHeight(200);
    group_list->setModel(ticks);
    layout->addWidget(group_list);

    auto* select_row = new QHBoxLayout;
    auto* select_button = new QPushButton(ui_text("Select All"), this);
    auto* deselect_button = new QPushButton(ui_text("Deselect All"), this);
    // Buttons in a dialog are auto-default unless told otherwise; without this, Enter could press
    // Select All instead of OK.
    select_button->setAutoDefault(false);
    deselect_button->setAutoDefault(false);
    connect(select_button, &QPushButton::clicked, this, &FilterWithinColumnDialog::select_all);
    connect(deselect_button, &QPushButton::clicked, this, &FilterWithinColumnDialog::deselect_all);
    select_row->addWidget(select_button);
    select_row->addWidget(deselect_button);
    layout->addLayout(select_row);
    layout->addLayout(add_ok_cancel_help_button_layout(this).layout);
}

void FilterWithinColumnDialog::select_all() {
    ticks->set_all(true);
}

void FilterWithinColumnDialog::deselect_all() {
    ticks->set_all(false);
}

// An unticked or absent box gives neither range nor error. A ticked box with both edits empty
// still gives a range, open on both sides. The first unreadable bound ends the parse, and the
// range is stored only once every test has passed.
FilterWithinColumnDialog::RangeChoice FilterWithinColumnDialog::range_choice() const {
    RangeChoice choice;
    if (!range_box || !range_box->isChecked()) return choice;
    NumberRange range;
    for (auto [edit, bound] : {std::pair{from_edit, &range.from}, std::pair{to_edit, &range.to}}) {
        const QString typed = edit->text().trimmed();
        if (typed.isEmpty()) continue;  // an open side
        const std::optional<double> x = parse_real(typed.toStdString());
        // NaN compares false with everything, so it would slip through the order test below.
        if (!x || std::isnan(*x)) {
            choice.error = ui_text("range_filter_not_number").arg(typed);
            return choice;
        }
        *bound = *x;
    }
    // Equal bounds pass: 5 to 5 is a range of one value, while 10 to 2 is refused.
    if (range.from && range.to && *range.from > *range.to) {
        choice.error = ui_text("range_filter_reversed");
        return choice;
    }
    choice.range = range;
    return choice;
}

void FilterWithinColumnDialog::accept() {
    const RangeChoice choice = range_choice();
    if (!choice.error.isEmpty()) {
        report_warning(this, ui_text("Warning"), choice.error);
        // Returning before the base accept() is what keeps the dialog open with the typed text
        // intact.
        return;
    }
    HelpDialog::accept();
}

void FilterWithinColumnDialog::apply_to(VantricCol& column) const {
    std::vector<std::string> names;
    std::vector<bool> ticked_list;
    names.reserve(static_cast<std::size_t>(group_names.size()));
    for (qsizetype i = 0; i < group_names.size(); ++i) {
        names.push_back(group_names[i].toStdString());
        ticked_list.push_back(ticks->ticked(static_cast<int>(i)));
    }
    apply_group_ticks(column, names, ticked_list);
    // The edits are parsed again here. An error would give an empty range and so clear the
    // column's range filter; callers must rule that out first, as filter_within_column() does.
    column.set_range_filter(range_choice().range);
}

bool filter_within_column(QWidget* sender, const VantricData& data, VantricCol& column) {
    FilterWithinColumnDialog dialog(data, column, sender);
    if (exec_dialog(dialog) != QDialog::Accepted) return false;
    // A seam that accepts without OK's check must not set a range that is not one.
    if (!dialog.range_choice().error.isEmpty()) return false;
    dialog.apply_to(column);
    return true;
}

}  // namespace vantric
