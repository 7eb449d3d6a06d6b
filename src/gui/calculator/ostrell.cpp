/*
 * Runs a calculator window with a function list, a fixed set of input boxes and a log. Choosing a
 * function relabels the boxes and enables those it needs; the button or Enter then sends the texts
 * to do_calculation. A result is added to the log and copied to the clipboard, while a failure
 * only brings up a message. The row in the list serves as the index into functions_ both when
 * choosing and when computing, so list and vector must keep the same order.
 */
#include "gui/calculator/ostrell.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "gui/calculator/ostrell_about.h"
#include "gui/shell/icons.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"

namespace vantric {

namespace {
QString qt(const std::string& s) {
    return QString::fromStdString(s);
}

constexpr int MIN_COLUMN_WIDTH = 180;

}  // namespace

Ostrell::Ostrell(QWidget* parent) : QMainWindow(parent), functions_(load_all_functions()) {
    // Closing destroys the window, so it has to be created with new, and a plain pointer kept
    // elsewhere dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    init_ui();
}

void Ostrell::init_ui() {
    auto* central = new QWidget;
    auto* row = new QHBoxLayout(central);

    function_list_ = new QListWidget;
    for (std::size_t i = 0; i < functions_.size(); ++i) {
        auto* item = new QListWidgetItem(qt(functions_[i].name), function_list_);
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    // Wide enough for the longest name, so that no entry hides behind a horizontal scroll bar.
    // The style's item margins are not in sizeHintForColumn, hence the allowance of 16 pixels.
    function_list_->setMinimumWidth(
        std::max(MIN_COLUMN_WIDTH, function_list_->sizeHintForColumn(0) + 2 * function_list_->frameWidth() +
                                       function_list_->verticalScrollBar()->sizeHint().width() + 16));
    row->addWidget(function_list_);

    auto* inputs = new QVBoxLayout;
    // All boxes are created once, up to the largest number of inputs; select_function reuses them
    // instead of rebuilding the layout. The label texts here are placeholders until a function is
    // chosen.
    for (int i = 0; i < MAX_CALCULATOR_INPUTS; ++i) {
        auto* label = new QLabel(QStringLiteral("Label%1").arg(i));
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("Edit%1").arg(i));
        edit->setMinimumWidth(MIN_COLUMN_WIDTH);
        // Enter in any box computes, so the keyboard alone can drive the calculator.
        connect(edit, &QLineEdit::returnPressed, this, &Ostrell::compute);
        inputs->addWidget(label);
        inputs->addWidget(edit);
        labels_[static_cast<std::size_t>(i)] = label;
        edits_[static_cast<std::size_t>(i)] = edit;
    }
    inputs->addStretch();
    compute_button_ = new QPushButton(get_icon("gear_icon"), ui_text("Compute"));
    connect(compute_button_, &QPushButton::clicked, this, &Ostrell::compute);
    inputs->addWidget(compute_button_);
    row->addLayout(inputs);

    output_ = new QTextEdit;
    output_->setReadOnly(true);
    output_->setMinimumWidth(MIN_COLUMN_WIDTH);
    row->addWidget(output_);

    setCentralWidget(central);
    add_toolbar();
    resize(800, 400);
    setWindowIcon(get_icon("calculator_icon"));
    setWindowTitle(ui_text("Statistical Calculator"));

    // Connected after the boxes exist, because select_function writes to them, and before
    // setCurrentRow, whose signal sets up the boxes for the first function.
    connect(function_list_, &QListWidget::currentRowChanged, this, &Ostrell::select_function);
    function_list_->setCurrentRow(0);
}

void Ostrell::add_toolbar() {
    auto* toolbar = addToolBar(ui_text("Statistical Calculator"));
    toolbar->setFloatable(false);
    toolbar->setMovable(false);

    // The connection below is queued, so the windows are closed from the event loop, after the
    // action's signal has returned.
    auto* exit_action = toolbar->addAction(get_icon("exit_icon"), ui_text("Exit"));
    exit_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // The same request as the main window's Exit: every window closes, asking its own questions.
    connect(exit_action, &QAction::triggered, qApp, &QApplication::closeAllWindows, Qt::QueuedConnection);
    toolbar->addSeparator();
    auto* decimals_action = toolbar->addAction(get_icon("decimal_icon"), ui_text("Decimal Places"));
    decimals_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    connect(decimals_action, &QAction::triggered, this, &Ostrell::set_decimal_places);
    toolbar->addSeparator();
    auto* help_action = toolbar->addAction(get_icon("help_icon"), ui_text("Help"));
    help_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    connect(help_action, &QAction::triggered, this, &Ostrell::show_help);
    auto* about_action = toolbar->addAction(get_icon("vantric_icon"), QStringLiteral("About"));
    connect(about_action, &QAction::triggered, this, &Ostrell::show_about);
}

// Row -1, meaning no selection, gives a null function and no used inputs, so every box is emptied
// and greyed out. For a function with two inputs, boxes 0 and 1 get its field names and the rest
// go blank.
void Ostrell::select_function(int row) {
    const OstrellFunction* function =
        row >= 0 && row < static_cast<int>(functions_.size()) ? &functions_[static_cast<std::size_t>(row)] : nullptr;
    const int used = function ? function->n_inputs() : 0;
    for (int i = 0; i < MAX_CALCULATOR_INPUTS; ++i) {
        QLabel* label = labels_[static_cast<std::size_t>(i)];
        QLineEdit* edit = edits_[static_cast<std::size_t>(i)];
        // Cleared for every box, so old numbers do not carry over to a function where they would
        // mean something else.
        edit->clear();
        const bool active = i < used;
        // `function` is read only for an active box, which implies that it is not null and that i
        // is within its fields.
        label->setText(active ? qt(function->input_fields[static_cast<std::size_t>(i)].field_name) : QString());
        label->setEnabled(active);
        edit->setEnabled(active);
    }
}

void Ostrell::compute() {
    const int row = function_list_->currentRow();
    if (row < 0 || row >= static_cast<int>(functions_.size())) return;
    const OstrellFunction& function = functions_[static_cast<std::size_t>(row)];

    std::vector<std::string> texts;
    texts.reserve(MAX_CALCULATOR_INPUTS);
    // Takes all boxes, used or not, so that texts[i] belongs to input i; the greyed-out ones were
    // emptied when the function was chosen.
    for (QLineEdit* edit : edits_) texts.push_back(edit->text().toStdString());
    const CalculationResult result = do_calculation(function, texts);
    // Without a value, the log and the clipboard keep what they had.
    if (!result.value) {
        report_critical(this, ui_text("Error"), qt(error_message(result)));
        return;
    }

    const CalculatorLogLines lines = log_lines(result, decimal_places_);
    append_line(qt(lines.title), true);
    for (const std::string& line : lines.inputs) append_line(qt(line));
    append_line(qt(lines.result));
    // An empty paragraph separates this calculation from the next.
    append_line(QString());
    // append_line writes through a cursor of its own, so the view's cursor must be moved to the
    // end for the new lines to scroll into sight.
    output_->moveCursor(QTextCursor::End);
    output_->ensureCursorVisible();
    // Only the value's text is copied, not the whole log entry; each successful calculation
    // replaces the clipboard's content.
    QGuiApplication::clipboard()->setText(qt(lines.value_text));
}

// Each log line is its own paragraph. Typed texts go in as plain text, so blanks stay as typed
// and nothing the user types is read as markup.
void Ostrell::append_line(const QString& line, bool bold) {
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // A separate cursor on the document leaves the user's selection in the log alone. Read-only
    // mode blocks typing, not edits made through a cursor.
    QTextCursor cursor(output_->document());
    cursor.movePosition(QTextCursor::End);
    // The first line goes into the block that an empty document already has; a new block there
    // would start the log with a blank line.
    if (!output_->document()->isEmpty()) cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(line, format);
}

// Cancelling returns no value and keeps the setting. A new number applies to later calculations,
// as lines already logged are plain text.
void Ostrell::set_decimal_places() {
    if (const auto value = get_int(this, QStringLiteral("Decimals"), QStringLiteral("Number of Decimal Places"),
                                   decimal_places_, CALCULATOR_DECIMALS.min, CALCULATOR_DECIMALS.max, 1)) {
        decimal_places_ = *value;
    }
}

void Ostrell::show_help() {
    open_help(QStringLiteral("ostrell"));
}

void Ostrell::show_about() {
    // Created on the first request and reused while about_ is set; as its parent, this window
    // destroys it along with itself.
    if (!about_) about_ = new OstrellAbout(this);
    about_->show();
    // show() alone does not bring forward a window that is already open behind others.
    about_->raise();
    about_->activateWindow();
}

}  // namespace vantric
