#include "gui/data/import_text_dialog.h"

#include "core/text/text.h"
#include "gui/data/data_grid_model.h"
#include "gui/shell/message_boxes.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include <filesystem>
#include <utility>

namespace vantric {

namespace {

QString text(const char* key) {
    return QString::fromStdString(get_text(key));
}

QFrame* sunken_frame(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(2);
    return frame;
}

}  // namespace

ImportTextDialog::ImportTextDialog(QString filename, std::vector<std::string> lines, QWidget* parent)
    : HelpDialog(parent, "importing_data"), filename_(std::move(filename)), lines_(std::move(lines)) {
    setWindowTitle(text("Import Text Options"));

    QFrame* delimiter_frame = sunken_frame(this);
    auto* delimiter_layout = new QVBoxLayout(delimiter_frame);
    delimiter_layout->addWidget(new QLabel(text("Column Delimiters"), delimiter_frame));
    auto* grid = new QGridLayout;
    tab_box = new QCheckBox(text("Tabs"), delimiter_frame);
    tab_box->setChecked(true);
    space_box = new QCheckBox(text("Spaces"), delimiter_frame);
    comma_box = new QCheckBox(text("Commas"), delimiter_frame);
    other_box = new QCheckBox(text("Other(s)"), delimiter_frame);
    consecutive_box = new QCheckBox(text("Treat Consecutive Delimiters as One"), delimiter_frame);
    other_text = new QLineEdit(delimiter_frame);
    grid->addWidget(tab_box, 0, 0);
    grid->addWidget(space_box, 0, 1);
    grid->addWidget(comma_box, 0, 2);
    grid->addWidget(other_box, 0, 3);
    grid->addWidget(consecutive_box, 1, 0, 1, 3);
    grid->addWidget(other_text, 1, 3);
    delimiter_layout->addLayout(grid);

    QFrame* header_frame = sunken_frame(this);
    auto* header_layout = new QVBoxLayout(header_frame);
    col_header_box = new QCheckBox(text("First Row Contains Column Headers"), header_frame);
    row_label_box = new QCheckBox(text("First Column Contains Row Labels"), header_frame);
    header_layout->addWidget(col_header_box);
    header_layout->addWidget(row_label_box);

    auto* top = new QHBoxLayout;
    top->addWidget(delimiter_frame);
    top->addWidget(header_frame);
    top->addStretch();
    top->addLayout(add_ok_cancel_help_button_layout(this, true).layout);

    preview_model_ = new DataGridModel(this);
    preview_grid = new QTableView(this);
    preview_grid->setModel(preview_model_);
    preview_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(preview_grid);

    for (QCheckBox* box : {tab_box, space_box, comma_box, other_box, consecutive_box, col_header_box, row_label_box})
        connect(box, &QCheckBox::toggled, this, &ImportTextDialog::refresh_data);
    connect(other_text, &QLineEdit::textChanged, this, &ImportTextDialog::refresh_data);

    // Show the file as the default choices split it straight away, rather than an empty grid.
    refresh_data();
    resize(900, 600);
}

ImportTextDialog::~ImportTextDialog() {
    // The model must stop pointing at the table before the table goes.
    preview_model_->set_table(nullptr);
}

ImportTextOptions ImportTextDialog::return_options() const {
    ImportTextOptions options;
    options.do_tab = tab_box->isChecked();
    options.do_space = space_box->isChecked();
    options.do_comma = comma_box->isChecked();
    options.do_other = other_box->isChecked();
    options.other = other_text->text().toStdString();
    options.do_consecutive = consecutive_box->isChecked();
    options.col_headers = col_header_box->isChecked();
    options.row_labels = row_label_box->isChecked();
    options.filename = filename_.toStdString();
    return options;
}

void ImportTextDialog::refresh_data() {
    std::unique_ptr<VantricData> table = split_text_data(lines_, return_options());
    preview_model_->set_table(table.get());
    preview_model_->refresh();
    preview_ = std::move(table);
    preview_grid->horizontalHeader()->setResizeContentsPrecision(100);
    preview_grid->resizeColumnsToContents();
}

std::unique_ptr<VantricData> ImportTextDialog::take_preview_data() {
    preview_model_->set_table(nullptr);
    preview_model_->refresh();
    return std::move(preview_);
}

std::optional<ImportResult> import_data(QWidget* sender, const QString& filename) {
    Expected<std::vector<std::string>> read = read_text_file(std::filesystem::path(filename.toStdString()));
    if (!read) {
        report_critical(sender, QString::fromStdString(read.error().title),
                        QString::fromStdString(read.error().message));
        return std::nullopt;
    }
    ImportTextDialog dialog(filename, std::move(*read), sender);
    if (exec_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    const ImportTextOptions options = dialog.return_options();
    ImportResult result;
    // Splitting a large file takes a while; the preview already holds this very split.
    result.data = dialog.take_preview_data();
    if (!result.data) return import_lines(dialog.lines(), options);
    convert_strings_to_numbers(*result.data);
    result.blocks = options.return_output();
    return result;
}

}  // namespace vantric
