#include "gui/data/filter_dialog.h"

#include "core/data/filter.h"
#include "core/data/table.h"
#include "core/settings/constants.h"
#include "core/text/text.h"
#include "gui/shell/message_boxes.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantric {

namespace {

QString text(const char* key) {
    return QString::fromStdString(get_text(key));
}

std::vector<std::string> group_names_of(const VantricData& data, const VantricCol& column) {
    return group_names(data, column);
}

}  // namespace

FilterWithinColumnDialog::FilterWithinColumnDialog(const VantricData& data, const VantricCol& column, QWidget* parent)
    : HelpDialog(parent, "filtering_data") {
    setWindowTitle(text("Filter within Column"));
    const std::vector<std::string> names = group_names_of(data, column);
    const std::vector<bool> ticks = group_ticks(column, names);
    for (const std::string& name : names) group_names.append(QString::fromStdString(name));

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QString::fromStdString(column.label()), this);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QString::fromUtf8(title_label_style.data(), static_cast<qsizetype>(title_label_style.size())));
    layout->addWidget(title);
    layout->addWidget(new QLabel(text("Select Groups to Include in Analyses"), this));

    auto* scroll = new QScrollArea(this);
    scroll->setFixedHeight(200);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* inner_layout = new QVBoxLayout(inner);
    for (qsizetype i = 0; i < group_names.size(); ++i) {
        const QString& name = group_names[i];
        // A value text holding "&" must not turn into a keyboard mnemonic.
        auto* box = new QCheckBox(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")), inner);
        box->setChecked(ticks[static_cast<std::size_t>(i)]);
        inner_layout->addWidget(box);
        checkbox_list.append(box);
    }
    inner_layout->addStretch();
    scroll->setWidget(inner);
    layout->addWidget(scroll);

    auto* select_row = new QHBoxLayout;
    auto* select_button = new QPushButton(text("Select All"), this);
    auto* deselect_button = new QPushButton(text("Deselect All"), this);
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
    for (QCheckBox* box : checkbox_list) box->setChecked(true);
}

void FilterWithinColumnDialog::deselect_all() {
    for (QCheckBox* box : checkbox_list) box->setChecked(false);
}

void FilterWithinColumnDialog::apply_to(VantricCol& column) const {
    std::vector<std::string> names;
    std::vector<bool> ticked;
    for (qsizetype i = 0; i < checkbox_list.size(); ++i) {
        names.push_back(group_names[i].toStdString());
        ticked.push_back(checkbox_list[i]->isChecked());
    }
    apply_group_ticks(column, names, ticked);
}

bool filter_within_column(QWidget* sender, const VantricData& data, VantricCol& column) {
    FilterWithinColumnDialog dialog(data, column, sender);
    if (exec_dialog(dialog) != QDialog::Accepted) return false;
    dialog.apply_to(column);
    return true;
}

}  // namespace vantric
