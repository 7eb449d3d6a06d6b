#include "gui/data/filter_dialog.h"

#include "core/data/table.h"
#include "core/settings/constants.h"
#include "core/text/text.h"
#include "gui/shell/message_boxes.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <set>

namespace vantric {

namespace {

QString text(const char* key) { return QString::fromStdString(get_text(key)); }

}  // namespace

QStringList column_group_names(const VantricData& data, const VantricCol& column) {
    const int c = column.position();
    std::set<std::string> texts;  // byte order of UTF-8 is code-point order
    bool has_blank = false;
    for (int r = 0; r < data.nrows(); ++r) {
        if (const VantricValue* cell = data.value(r, c))
            texts.insert(cell->text());
        else
            has_blank = true;
    }
    QStringList names;
    names.reserve(static_cast<qsizetype>(texts.size()) + 1);
    for (const std::string& t : texts) names.append(QString::fromStdString(t));
    if (has_blank) names.append(QString::fromStdString(blanks_marker()));
    return names;
}

FilterWithinColumnDialog::FilterWithinColumnDialog(const VantricData& data,
                                                   const VantricCol& column, QWidget* parent)
    : HelpDialog(parent, "filtering_data") {
    setWindowTitle(text("Filter within Column"));
    group_names = column_group_names(data, column);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QString::fromStdString(column.label()), this);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QString::fromUtf8(title_label_style.data(),
                                           static_cast<qsizetype>(title_label_style.size())));
    layout->addWidget(title);
    layout->addWidget(new QLabel(text("Select Groups to Include in Analyses"), this));

    auto* scroll = new QScrollArea(this);
    scroll->setFixedHeight(200);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* inner_layout = new QVBoxLayout(inner);
    const auto& current = column.group_filter();
    const std::set<std::string> excluded(current.begin(), current.end());
    for (const QString& name : group_names) {
        // A value text holding "&" must not turn into a keyboard mnemonic.
        auto* box = new QCheckBox(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")), inner);
        box->setChecked(!excluded.contains(name.toStdString()));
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

std::vector<std::string> FilterWithinColumnDialog::excluded_texts() const {
    std::vector<std::string> result;
    for (qsizetype i = 0; i < checkbox_list.size(); ++i) {
        if (!checkbox_list[i]->isChecked()) result.push_back(group_names[i].toStdString());
    }
    return result;
}

bool filter_within_column(QWidget* sender, const VantricData& data, VantricCol& column) {
    FilterWithinColumnDialog dialog(data, column, sender);
    if (exec_dialog(dialog) != QDialog::Accepted) return false;
    column.set_group_filter(dialog.excluded_texts());
    return true;
}

}  // namespace vantric
