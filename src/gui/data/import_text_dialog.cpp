/*
 * Reads a text file, lets the user set how its lines split into columns while a preview follows,
 * and returns the imported table. import_data() drives it: read the file, choose opening options,
 * run the dialog, then either take over the previewed table or split all lines again. Inside the
 * dialog each option change leads to refresh_data(), which splits the first lines anew and hands
 * table and ragged lines to the preview model. That model holds plain pointers to both, so the
 * order in which they are set, moved and freed matters.
 */
#include "gui/data/import_text_dialog.h"

#include "core/data/import_guess.h"
#include "core/data/whitespace.h"
#include "core/text/format.h"
#include "core/text/text.h"
#include "gui/data/data_grid_model.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"
#include "gui/shell/widgets.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace vantric {

namespace {

QFrame* sunken_frame(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(2);
    return frame;
}

}  // namespace

// The preview grid, with the rows of ragged lines on a warm background so that a row whose
// fields do not line up with the header is seen before OK.
class PreviewGridModel : public DataGridModel {
public:
    using DataGridModel::DataGridModel;

    // Builds one slot per row, null for a regular one: with 3 rows and a ragged line at row 1, the
    // slots are null, that line, null. The slots point into the caller's vector, whose elements
    // must stay where they are until the next call. Lines whose row lies outside the table are
    // dropped, and a negative row count is taken as zero.
    void set_ragged(const std::vector<RaggedLine>& ragged, int rows) {
        ragged_.assign(static_cast<std::size_t>(std::max(0, rows)), nullptr);
        for (const RaggedLine& line : ragged)
            if (line.row >= 0 && line.row < rows) ragged_[static_cast<std::size_t>(line.row)] = &line;
    }
    static QColor ragged_color() { return QColor(255, 209, 150); }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        // Asked before the base class, so the ragged colour wins over a filter colour; the text
        // and other roles still come from the base.
        if (const RaggedLine* line = ragged(index.row())) {
            if (role == Qt::BackgroundRole) return ragged_color();
            if (role == Qt::ToolTipRole) return tooltip(*line);
        }
        return DataGridModel::data(index, role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override {
        // Only vertical sections are rows. Without this test, column 1 would be coloured whenever
        // row 1 is ragged.
        if (orientation == Qt::Vertical) {
            if (const RaggedLine* line = ragged(section)) {
                if (role == Qt::BackgroundRole) return ragged_color();
                if (role == Qt::ToolTipRole) return tooltip(*line);
            }
        }
        return DataGridModel::headerData(section, orientation, role);
    }

private:
    const RaggedLine* ragged(int row) const {
        // Covers the invalid index, whose row is -1, and the time before the first set_ragged()
        // call, when there are no slots.
        if (row < 0 || static_cast<std::size_t>(row) >= ragged_.size()) return nullptr;
        return ragged_[static_cast<std::size_t>(row)];
    }
    static QString tooltip(const RaggedLine& line) {
        return QString::fromStdString(
            format_text(get_text("import_ragged_line"), {std::to_string(line.line), std::to_string(line.fields)}));
    }
    std::vector<const RaggedLine*> ragged_;
};

ImportTextDialog::ImportTextDialog(QString filename, std::vector<std::string> lines, QWidget* parent,
                                   TextEncoding encoding, const ImportTextOptions& initial)
    : HelpDialog(parent, "importing_data"),
      filename_(std::move(filename)),
      lines_(std::move(lines)),
      encoding_(encoding) {
    setWindowTitle(ui_text("Import Text Options"));

    QFrame* delimiter_frame = sunken_frame(this);
    auto* delimiter_layout = new QVBoxLayout(delimiter_frame);
    delimiter_layout->addWidget(new QLabel(ui_text("Column Delimiters"), delimiter_frame));
    auto* grid = new QGridLayout;
    tab_box = new QCheckBox(ui_text("Tabs"), delimiter_frame);
    space_box = new QCheckBox(ui_text("Spaces"), delimiter_frame);
    comma_box = new QCheckBox(ui_text("Commas"), delimiter_frame);
    other_box = new QCheckBox(ui_text("Other(s)"), delimiter_frame);
    consecutive_box = new QCheckBox(ui_text("Treat Consecutive Delimiters as One"), delimiter_frame);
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
    col_header_box = new QCheckBox(ui_text("First Row Contains Column Headers"), header_frame);
    row_label_box = new QCheckBox(ui_text("First Column Contains Row Labels"), header_frame);
    header_layout->addWidget(col_header_box);
    header_layout->addWidget(row_label_box);

    auto* top = new QHBoxLayout;
    top->addWidget(delimiter_frame);
    top->addWidget(header_frame);
    top->addStretch();
    top->addLayout(add_ok_cancel_help_button_layout(this, true).layout);

    preview_model_ = new PreviewGridModel(this);
    preview_grid = new QTableView(this);
    preview_grid->setModel(preview_model_);
    preview_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_note = new QLabel(this);
    preview_note->setWordWrap(true);
    preview_note->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(preview_grid);
    layout->addWidget(preview_note);

    // The boxes are filled before any signal is connected, so the opening values neither count as
    // the user's choice nor split the text once per box.
    tab_box->setChecked(initial.do_tab);
    space_box->setChecked(initial.do_space);
    comma_box->setChecked(initial.do_comma);
    other_box->setChecked(initial.do_other);
    other_text->setText(QString::fromStdString(initial.other));
    consecutive_box->setChecked(initial.do_consecutive);
    col_header_box->setChecked(initial.col_headers);
    row_label_box->setChecked(initial.row_labels);

    // Until the user sets the header box, it follows what the first two lines tell under the
    // delimiters as they now stand (connected first, so the preview below splits with it).
    connect(col_header_box, &QCheckBox::toggled, this, [this] { headers_set_by_user_ = true; });
    const auto guess_again = [this] {
        if (headers_set_by_user_) return;
        // No guess leaves the box as it stands.
        if (const std::optional<bool> headers = guess_col_headers(lines_, return_options())) {
            // Blocked signals keep a guess from setting headers_set_by_user_, which would end all
            // further guessing, and from starting an extra refresh_data().
            const QSignalBlocker quiet(col_header_box);
            col_header_box->setChecked(*headers);
        }
    };
    // Qt calls slots in the order they were connected. A click on Commas first corrects the header
    // box silently, then refresh_data() splits once with both new values.
    for (QCheckBox* box : {tab_box, space_box, comma_box, other_box, consecutive_box})
        connect(box, &QCheckBox::toggled, this, guess_again);
    connect(other_text, &QLineEdit::textChanged, this, guess_again);
    for (QCheckBox* box : {tab_box, space_box, comma_box, other_box, consecutive_box, col_header_box, row_label_box})
        connect(box, &QCheckBox::toggled, this, &ImportTextDialog::refresh_data);
    connect(other_text, &QLineEdit::textChanged, this, &ImportTextDialog::refresh_data);

    // Show the file as the default choices split it straight away, rather than an empty grid.
    refresh_data();
    resize(900, 600);
}

// Members are destroyed right after this body, but the model is a child object and lives until the
// base class deletes its children; in between it would hold a dangling table pointer.
ImportTextDialog::~ImportTextDialog() {
    // The model must stop pointing at the table before the table goes.
    preview_model_->set_table(nullptr);
}

// The single reading of the widgets: the header guess, the preview and the final import all go
// through it, so they work from the same choices. The text for other delimiters is copied even
// when its box is unticked.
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
    // Limiting the lines keeps each click quick however long the file is; split.complete tells
    // whether the limit left anything out.
    SplitResult split = split_text(lines_, return_options(), {.max_lines = PREVIEW_LINES});
    preview_model_->set_table(split.data.get());
    preview_model_->set_ragged(split.ragged, split.data->nrows());
    preview_model_->refresh();
    // Assigning frees the previous table, so it comes after the model has been pointed at the new
    // one and reset.
    preview_ = std::move(split.data);
    // Column widths are worked out from a limited number of rows, so it must be set before the
    // resize below.
    preview_grid->horizontalHeader()->setResizeContentsPrecision(100);
    preview_grid->resizeColumnsToContents();

    QStringList notes;
    if (!split.complete)
        notes.append(QString::fromStdString(
            format_text(get_text("import_preview_lines"),
                        {static_cast<long long>(PREVIEW_LINES), static_cast<long long>(lines_.size())})));
    for (const std::string& note : import_notes(split, encoding_)) notes.append(QString::fromStdString(note));
    preview_note->setText(notes.join('\n'));
    preview_note->setVisible(!notes.isEmpty());
    // Moving the vector of ragged lines hands over its storage, so the model's pointers to the
    // elements stay valid; a copy would leave them dangling when split ends. The table has already
    // gone to preview_, so preview_split_ keeps the rest of the result without it.
    preview_split_ = std::move(split);
}

// Gives the table away when the preview covered the whole text, and null otherwise, which tells
// import_data() to split again. The model is detached and reset first, since the new owner may
// change or free the table; afterwards the grid is blank.
std::unique_ptr<VantricData> ImportTextDialog::take_preview_data() {
    if (!preview_split_.complete) return nullptr;
    preview_model_->set_table(nullptr);
    preview_model_->set_ragged({}, 0);
    preview_model_->refresh();
    return std::move(preview_);
}

// Returns nothing when reading fails, when there are no rows or when the user cancels; memory may
// be null, and then nothing is remembered.
std::optional<ImportResult> import_data(QWidget* sender, const QString& filename, DialogMemory* memory) {
    Expected<TextFile> read = read_text_file(std::filesystem::path(filename.toStdString()));
    if (!read) {
        report_critical(sender, QString::fromStdString(read.error().title),
                        QString::fromStdString(read.error().message));
        return std::nullopt;
    }
    const auto no_rows = [&] {
        report_warning(sender, ui_text("Load Data"), QString::fromStdString(no_rows_message(filename.toStdString())));
        return std::nullopt;
    };
    // A file without a line of text has nothing to choose options for.
    if (std::all_of(read->lines.begin(), read->lines.end(),
                    [](const std::string& line) { return trim_right(line).empty(); }))
        return no_rows();

    const std::filesystem::path path(filename.toStdString());
    // Must run before the next statement, which moves the lines into the dialog.
    const ImportTextOptions opening = opening_import_options(path, read->lines, memory);
    ImportTextDialog dialog(filename, std::move(read->lines), sender, read->encoding, opening);
    if (exec_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    const ImportTextOptions options = dialog.return_options();
    std::optional<ImportResult> result;
    // Each option change has refreshed the preview, so its table matches the options just read.
    if (std::unique_ptr<VantricData> previewed = dialog.take_preview_data()) {
        // A file short enough for the preview: the preview already holds this very split.
        result.emplace();
        result->data = std::move(previewed);
        // The preview was shown without this step, so it is done once here, on the table that is
        // returned.
        convert_strings_to_numbers(*result->data);
        result->blocks = options.return_output();
        // The notes join the last output block, so return_output() has to give at least one:
        // back() on an empty vector is undefined.
        for (std::string& note : import_notes(dialog.preview_split(), dialog.encoding()))
            result->blocks.back().push_back(std::move(note));
    } else {
        std::unique_ptr<ProgressBar> progress = progress_bar(sender, {}, {}, 100);
        progress->setMinimumDuration(300);
        // The preview held only the first lines. The dialog still owns the full text, so it must
        // outlive this call.
        result = import_lines(dialog.lines(), options, progress.get(), dialog.encoding());
    }
    // Lines with text can still leave no data rows, which shows only after the split. Returning
    // here also keeps such options from being remembered.
    if (result->data->nrows() == 0) return no_rows();
    if (memory) remember_import_options(*memory, import_file_type(path), options);
    return result;
}

}  // namespace vantric
