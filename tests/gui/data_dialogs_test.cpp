/*
 * Runs the main window's load, save and filter commands against a scripted user and checks the
 * resulting table, report text, files on disk and saved flags. A typical test queues answers in a
 * Recorder, installs its seam through a ScopedDialogSeam, and then calls a window command, which
 * takes the answers in the order it opens its dialogs. The handlers for modal dialogs work the
 * real widgets, so choices made there flow through the dialog's own code into the window. Message
 * boxes are recorded as titles and texts, which the tests compare afterwards. Files live in a
 * temporary folder that is new for each fixture test.
 */
#include "gui_test_app.h"

#include "core/data/file_write.h"
#include "core/data/table.h"
#include "core/settings/config.h"
#include "core/settings/constants.h"
#include "gui/data/data_grid_model.h"
#include "gui/data/filter_dialog.h"
#include "gui/data/import_text_dialog.h"
#include "gui/data/save_dialogs.h"
#include "gui/shell/main_window.h"
#include "gui/shell/message_boxes.h"

#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>

namespace vantric {
namespace {

// Returns the path so that a call can stand inside a list of file answers. The failed-open check
// is an EXPECT because gtest's ASSERT macros need a function returning void. The QFile destructor
// flushes and closes, so the bytes are on disk when the caller goes on.
QString write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with contents that are not empty.
QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Plays the user. The queues are consumed from the front, and an exhausted queue means cancel, so
// a dialog that a test did not plan for is declined instead of blocking the run.
struct Recorder {
    QStringList titles;
    QStringList texts;
    std::deque<QString> files;                         // answers of the file dialogs, in order
    std::deque<std::function<int(QDialog&)>> dialogs;  // answers of the modal dialogs, in order
    // Replies to message boxes, in order. Titles and texts are recorded whether or not a reply is
    // queued.
    std::deque<int> answers;

    // The three callbacks capture this, so the Recorder must stay in place and outlive the seam's
    // use. Tests declare it before the ScopedDialogSeam, which is therefore destroyed first.
    DialogSeam seam() {
        DialogSeam s;
        s.message = [this](MessageKind, const QString& title, const QString& text) {
            titles.append(title);
            texts.append(text);
            // Plain notices need no queued reply, while a question left without one counts as
            // cancelled.
            if (answers.empty()) return VANTRIC_CANCEL;
            const int a = answers.front();
            answers.pop_front();
            return a;
        };
        s.file = [this](FileDialogKind, const QString&) {
            // An empty name is what Qt's own file dialogs return on cancel.
            if (files.empty()) return QString();
            QString f = files.front();
            files.pop_front();
            return f;
        };
        s.dialog = [this](QDialog& dialog) {
            // The cast gives both return statements the type int, which the lambda's deduced
            // return type requires.
            if (dialogs.empty()) return int(QDialog::Rejected);
            // The handler leaves the queue before it runs, so a dialog opened from inside it would
            // take the next handler and not this one again.
            auto answer = std::move(dialogs.front());
            dialogs.pop_front();
            return answer(dialog);
        };
        return s;
    }
};

// Goes through the dialog's accept(), as its OK button would, and hands back the code that exec()
// would have returned, since the seam's callback replaces the modal loop.
int accept(QDialog& dialog) {
    dialog.accept();
    return QDialog::Accepted;
}

// Gives each test its own folder and window. Members are destroyed in reverse order, so the window
// goes before the folder whose files it may have used.
class DataDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs an application object before the first widget is built, so this must precede
        // the window.
        test::gui_test_app();
        window = std::make_unique<MainWindow>(test::offline_config());
    }
    // Only builds a name inside the temporary folder; nothing is created, which lets tests name
    // files that must not exist.
    QString path(const char* name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

TEST_F(DataDialogs, import_options_become_the_table_and_the_report) {
    // The empty line must vanish rather than become a row, and the trailing comma gives s2 an
    // empty third field, so no line is ragged.
    const QString file = write_file(path("studies.csv"), "Study,A,B\ns1,1,2.5\n\ns2,x,\n");
    Recorder user;
    user.files = {file};
    user.dialogs.push_back([](QDialog& d) {
        // A cast to a reference throws std::bad_cast when another kind of dialog is opened, so
        // handlers queued in the wrong order fail at once.
        auto& dialog = dynamic_cast<ImportTextDialog&>(d);
        // A .csv opens with commas, and with headers when a line of labels stands over numbers.
        EXPECT_FALSE(dialog.tab_box->isChecked());
        EXPECT_TRUE(dialog.comma_box->isChecked());
        EXPECT_TRUE(dialog.col_header_box->isChecked());
        EXPECT_FALSE(dialog.row_label_box->isChecked());
        // click() emits clicked() as a real press does, which setChecked() would not. Taking the
        // first column as labels turns three fields per line into two data columns.
        dialog.row_label_box->click();
        // The preview follows every click and shows texts before number conversion.
        const VantricData* preview = dialog.preview_data();
        EXPECT_EQ(preview->ncols(), 2);
        EXPECT_EQ(preview->nrows(), 2);
        EXPECT_EQ(preview->check_value(0, 1, VALUE_ANY), CellContent(std::string("2.5")));
        return accept(d);
    });
    ScopedDialogSeam seam(user.seam());
    window->load_data();

    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(window->workspace().data(), nullptr);
    const VantricData& table = *window->workspace().data();
    ASSERT_EQ(table.column_labels(), (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(table.nrows(), 2);
    EXPECT_EQ(table.row(1)->label(), "s2");
    // Conversion works cell by cell: in column A, "1" becomes an integer while "x" below it stays
    // text.
    EXPECT_EQ(table.check_value(0, 0, VALUE_ANY), CellContent(1LL));
    EXPECT_EQ(table.check_value(0, 1, VALUE_ANY), CellContent(2.5));
    EXPECT_EQ(table.check_value(1, 0, VALUE_ANY), CellContent(std::string("x")));
    // An empty field leaves no cell at all, so value() is null instead of pointing to an empty
    // string.
    EXPECT_EQ(table.value(1, 1), nullptr);
    const DataGridModel& model = test::part<DataGridModel>(*window, "data_model");
    // The grid shows two decimals, but the table above still holds 2.5; rounding is for display
    // only.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "2.50");

    const QString report = test::part<QTextEdit>(*window, "output_area").toPlainText();
    // Matching the block as one string checks the order of the lines as well as their presence.
    EXPECT_TRUE(report.contains("Load Data\nLoaded data from " + file +
                                "\n\u2192 Delimiters: commas\n\u2192 Column headers in first "
                                "row\n\u2192 Row labels in first column"))
        << report.toStdString();
}

// Rows and columns are added before the values that refer to them by index. Cell (1, 1) is left
// unset on purpose, so tests can see how a missing value is saved and read back.
std::unique_ptr<VantricData> labelled_table(const std::string& b_label) {
    auto table = std::make_unique<VantricData>();
    table->add_col("A");
    table->add_col(b_label);
    table->add_row("s1");
    table->add_row("s2");
    table->add_value(0, 0, 1LL);
    table->add_value(0, 1, 2.5);
    table->add_value(1, 0, std::string("x"));
    return table;
}

TEST_F(DataDialogs, a_file_without_rows_never_replaces_the_table) {
    window->set_data(labelled_table("B"));
    // Kept to compare addresses later: an equal pointer shows that the table was left alone, not
    // rebuilt with the same contents.
    const VantricData* old = window->workspace().data();
    // The second line holds only spaces, so this also covers a line that is blank without being
    // empty.
    const QString empty = write_file(path("empty.txt"), "\n  \n");
    const QString header_only = write_file(path("header.csv"), "Study,A,B\n");
    Recorder user;
    user.files = {empty, header_only};
    // The blank file opens no options dialog; the header-only one does, and OK finds no rows.
    user.dialogs.push_back([](QDialog& d) {
        auto& dialog = dynamic_cast<ImportTextDialog&>(d);
        // Set by hand because no line of numbers follows from which headers could be guessed. The
        // single line then becomes the header and leaves zero rows.
        dialog.col_header_box->setChecked(true);
        EXPECT_EQ(dialog.preview_data()->nrows(), 0);
        return accept(d);
    });
    ScopedDialogSeam seam(user.seam());
    window->load_data();
    window->load_data();
    // The one queued handler must have been used, which shows that the options dialog did open
    // during the two loads.
    EXPECT_TRUE(user.dialogs.empty());
    EXPECT_EQ(window->workspace().data(), old);
    EXPECT_EQ(window->workspace().data()->nrows(), 2);
    EXPECT_EQ(user.titles, (QStringList{"Load Data", "Load Data"}));
    EXPECT_EQ(user.texts, (QStringList{empty + " holds no rows of data; nothing was loaded.",
                                       header_only + " holds no rows of data; nothing was loaded."}));
    EXPECT_FALSE(test::part<QTextEdit>(*window, "output_area").toPlainText().contains("Loaded data from"));
}

TEST_F(DataDialogs, quoted_fields_and_ragged_rows_in_the_preview) {
    const QString file = write_file(path("quoted.csv"),
                                    "Study,r,n\r\n\"Smith, J. 2001\",0.5,20\r\n\"Lee\r\n(2)\",0.3,12\r\nBrown,0.1\r\n");
    Recorder user;
    user.files = {file};
    user.dialogs.push_back([](QDialog& d) {
        auto& dialog = dynamic_cast<ImportTextDialog&>(d);
        EXPECT_TRUE(dialog.comma_box->isChecked() && dialog.col_header_box->isChecked());
        dialog.row_label_box->click();
        const VantricData* preview = dialog.preview_data();
        EXPECT_EQ(preview->nrows(), 3);
        EXPECT_EQ(preview->row(0)->label(), "Smith, J. 2001");
        // The line break inside the quotes is kept, but CR LF is reduced to a single LF.
        EXPECT_EQ(preview->row(1)->label(), "Lee\n(2)");
        // Brown's line (line 5) is short: its row is highlighted and the note under the grid names it.
        EXPECT_EQ(dialog.preview_ragged().size(), 1u);
        // EXPECT does not stop the handler, and ASSERT cannot be used in a lambda that returns
        // int, so the index is guarded here.
        if (!dialog.preview_ragged().empty()) {
            EXPECT_EQ(dialog.preview_ragged()[0].line, 5u);
        }
        const QAbstractItemModel* model = dialog.preview_grid->model();
        // A role without a value converts to an invalid QColor, so validity tells a highlighted
        // row from an ordinary one. Row 2 is Brown and row 0 is Smith; the row's header is
        // coloured too.
        EXPECT_TRUE(model->data(model->index(2, 0), Qt::BackgroundRole).value<QColor>().isValid());
        EXPECT_FALSE(model->data(model->index(0, 0), Qt::BackgroundRole).value<QColor>().isValid());
        EXPECT_TRUE(model->headerData(2, Qt::Vertical, Qt::BackgroundRole).value<QColor>().isValid());
        EXPECT_TRUE(dialog.preview_note->text().contains("line 5 (2 fields)"));
        return accept(d);
    });
    ScopedDialogSeam seam(user.seam());
    window->load_data();
    ASSERT_NE(window->workspace().data(), nullptr);
    const VantricData& table = *window->workspace().data();
    EXPECT_EQ(table.check_value(0, 0, VALUE_ANY), CellContent(0.5));
    EXPECT_EQ(table.check_value(0, 1, VALUE_ANY), CellContent(20LL));
    // Brown's line ends after r, so n has no cell, just as if the field had been there but empty.
    EXPECT_EQ(table.value(2, 1), nullptr);
    const QString report = test::part<QTextEdit>(*window, "output_area").toPlainText();
    EXPECT_TRUE(
        report.contains("\u2192 Lines whose number of fields differs from the first line's 3: line 5 (2 fields)."))
        << report.toStdString();
}

TEST_F(DataDialogs, a_file_longer_than_the_preview_is_read_whole_on_ok) {
    QByteArray bytes = "Study\te\n";
    // Three times the preview length. With 500 preview lines this gives 1500 rows, and with the
    // header and the ragged last line a file of 1502 lines.
    const int rows = static_cast<int>(PREVIEW_LINES) * 3;
    // Each value equals its row index, so a dropped or shifted row shows up when a late row is
    // checked.
    for (int i = 0; i < rows; ++i) bytes += "s" + QByteArray::number(i) + "\t" + QByteArray::number(i) + "\n";
    bytes += "last\t1\t2\n";  // a ragged line beyond the preview
    Recorder user;
    user.files = {write_file(path("long.txt"), bytes)};
    user.dialogs.push_back([](QDialog& d) {
        auto& dialog = dynamic_cast<ImportTextDialog&>(d);
        EXPECT_TRUE(dialog.tab_box->isChecked() && dialog.col_header_box->isChecked());
        dialog.row_label_box->click();
        // One of the preview's lines is the header, hence 499 rows out of 500 lines.
        EXPECT_EQ(dialog.preview_data()->nrows(), static_cast<int>(PREVIEW_LINES) - 1);
        // The ragged line is number 1502, so the preview cannot know of it yet; only the full read
        // on OK reports it.
        EXPECT_TRUE(dialog.preview_ragged().empty());
        EXPECT_TRUE(dialog.preview_note->text().contains("first 500 of 1,502 lines"))
            << dialog.preview_note->text().toStdString();
        return accept(d);
    });
    ScopedDialogSeam seam(user.seam());
    window->load_data();
    ASSERT_NE(window->workspace().data(), nullptr);
    // The 1500 numbered rows plus the row labelled "last", which is kept although it has a field
    // too many.
    EXPECT_EQ(window->workspace().data()->nrows(), rows + 1);
    EXPECT_EQ(window->workspace().data()->check_value(rows - 1, 0, VALUE_ANY),
              CellContent(static_cast<long long>(rows - 1)));
    EXPECT_TRUE(test::part<QTextEdit>(*window, "output_area").toPlainText().contains("line 1502 (3 fields)"));
}

TEST_F(DataDialogs, windows_1252_file_is_named_in_the_preview_and_the_report) {
    Recorder user;
    user.files = {QString(VANTRIC_TEST_DATA_DIR) + "/import_spreadsheet_1252.csv"};
    user.dialogs.push_back([](QDialog& d) {
        auto& dialog = dynamic_cast<ImportTextDialog&>(d);
        dialog.row_label_box->click();
        EXPECT_TRUE(dialog.preview_note->text().contains("Windows-1252"));
        return accept(d);
    });
    ScopedDialogSeam seam(user.seam());
    window->load_data();
    ASSERT_NE(window->workspace().data(), nullptr);
    // The ü is one byte in Windows-1252 but two in UTF-8, so equality with this literal shows that
    // the text was converted and not passed through byte for byte.
    EXPECT_EQ(window->workspace().data()->row(0)->label(), "Müller, K. 2003");
    const DataGridModel& model = test::part<DataGridModel>(*window, "data_model");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString("Région"));
    EXPECT_TRUE(test::part<QTextEdit>(*window, "output_area")
                    .toPlainText()
                    .contains("\u2192 Text encoding: Windows-1252 (the file is not valid UTF-8)"));
}

TEST_F(DataDialogs, unreadable_or_binary_files_report_and_keep_the_table) {
    // The length is given explicitly because of the zero byte in the middle, at which a C string
    // would end.
    const QString binary = write_file(path("picture.bin"), QByteArray("ab\xff\xfe\0cd", 7));
    Recorder user;
    user.files = {binary, path("missing.txt")};
    ScopedDialogSeam seam(user.seam());
    window->load_data();
    window->load_data();
    EXPECT_EQ(window->workspace().data(), nullptr);
    // A file that opens but is not text and a file that cannot be opened get different titles.
    EXPECT_EQ(user.titles, (QStringList{"Import Error", "Input/Output Error"}));
    EXPECT_EQ(user.texts.value(0), binary + " does not appear to be a text file.");
    // The failures appear in message boxes alone; a block added to the report would have cleared
    // this flag.
    EXPECT_TRUE(window->workspace().output_saved);
}

TEST_F(DataDialogs, cancelled_import_changes_nothing) {
    const QString file = write_file(path("a.txt"), "1\t2\n");
    Recorder user;
    user.files = {file};
    ScopedDialogSeam seam(user.seam());  // the options dialog is cancelled
    window->load_data();
    EXPECT_EQ(window->workspace().data(), nullptr);
    EXPECT_TRUE(window->workspace().output_saved);
}

// `decimals` null keeps the dialog's full precision; a number chooses rounding to it.
std::function<int(QDialog&)> choose_data_format(QRadioButton* SaveDataDialog::*button, const char* decimals) {
    // Captures are by value because the function is called after this one has returned. For
    // decimals only the pointer is copied, so the characters must live on, as string literals do.
    return [button, decimals](QDialog& d) {
        auto& dialog = dynamic_cast<SaveDataDialog&>(d);
        (dialog.*button)->setChecked(true);
        // Rounding is chosen before the number is typed, as a user must do, since the decimals box
        // is disabled at full precision.
        if (decimals) {
            dialog.rounded_button->setChecked(true);
            dialog.decimals_box->setText(decimals);
        }
        return accept(d);
    };
}

TEST_F(DataDialogs, saved_data_reads_back_with_headers_and_labels) {
    window->set_data(labelled_table("B"));
    // Cleared by hand so that the check after saving shows the save itself setting it.
    window->workspace().data_saved = false;
    Recorder user;
    user.dialogs.push_back(choose_data_format(&SaveDataDialog::comma_button, "2"));
    user.files = {path("out.csv")};
    ScopedDialogSeam seam(user.seam());
    ASSERT_TRUE(window->save_data());
    EXPECT_TRUE(window->workspace().data_saved);
    // hand-derived: header with an empty first field, 2.5 at 2 decimals, empty cell as empty
    // field, nothing quoted.
    EXPECT_EQ(read_file(path("out.csv")), QByteArray(",A,B\ns1,1,2.50\ns2,x,\n"));

    // The save used up the first file answer, so the same name is queued again for the load.
    user.files = {path("out.csv")};
    user.dialogs.push_back([](QDialog& d) {
        auto& dialog = dynamic_cast<ImportTextDialog&>(d);
        // The boxes are set outright, so the result does not depend on what the dialog guesses
        // from a header that starts with an empty field.
        dialog.tab_box->setChecked(false);
        dialog.comma_box->setChecked(true);
        dialog.col_header_box->setChecked(true);
        dialog.row_label_box->setChecked(true);
        return accept(d);
    });
    window->load_data();
    ASSERT_NE(window->workspace().data(), nullptr);
    EXPECT_EQ(window->workspace().data()->column_labels(), (std::vector<std::string>{"A", "B"}));
    // Two decimals were applied to 2.5 but not to the integer, which was written as "1" and so
    // reads back as an integer, not as 1.0.
    EXPECT_EQ(window->workspace().data()->check_value(0, 0, VALUE_ANY), CellContent(1LL));
    EXPECT_EQ(window->workspace().data()->check_value(0, 1, VALUE_ANY), CellContent(2.5));
    EXPECT_EQ(window->workspace().data()->value(1, 1), nullptr);
}

TEST_F(DataDialogs, saved_data_keeps_every_digit_and_quotes_a_label_holding_the_separator) {
    auto table = labelled_table("B, mg");
    table->set_row_label_caption("Study");
    // Fills the cell that labelled_table leaves empty.
    table->add_value(1, 1, 0.1 + 0.2);
    window->set_data(std::move(table));
    Recorder user;
    user.dialogs.push_back(choose_data_format(&SaveDataDialog::comma_button, nullptr));
    user.files = {path("out.csv")};
    ScopedDialogSeam seam(user.seam());
    ASSERT_TRUE(window->save_data());
    EXPECT_TRUE(user.titles.isEmpty());  // no question: the quotes keep the label whole
    // hand-derived: 0.1 + 0.2 needs 17 significant digits to read back as the same double;
    // the caption leads the header line
    EXPECT_EQ(read_file(path("out.csv")), QByteArray("Study,A,\"B, mg\"\ns1,1,2.5\ns2,x,0.30000000000000004\n"));
}

TEST_F(DataDialogs, save_data_dialog_offers_no_ok_without_a_number) {
    test::gui_test_app();
    SaveDataDialog dialog;
    EXPECT_EQ(dialog.separator(), "\t");
    EXPECT_EQ(dialog.decimals(), std::nullopt);  // full precision unless the user rounds
    EXPECT_FALSE(dialog.decimals_box->isEnabled());
    // Emptied while disabled, to show that OK depends on this box only when rounding is chosen.
    dialog.decimals_box->setText("");
    EXPECT_TRUE(dialog.ok_button->isEnabled());  // the box does not count at full precision
    dialog.rounded_button->setChecked(true);
    EXPECT_TRUE(dialog.decimals_box->isEnabled());
    EXPECT_FALSE(dialog.ok_button->isEnabled());
    dialog.decimals_box->setText("10");
    EXPECT_TRUE(dialog.ok_button->isEnabled());
    EXPECT_EQ(dialog.decimals(), 10);
    dialog.space_button->setChecked(true);
    EXPECT_EQ(dialog.separator(), " ");
    // The box still holds "10", yet decimals() ignores it once full precision is back.
    dialog.full_precision_button->setChecked(true);
    EXPECT_EQ(dialog.decimals(), std::nullopt);
}

// Here the format button itself closes the dialog, so its result is passed on. A button that
// failed to accept would leave the initial result, Rejected, and the save would count as
// cancelled.
std::function<int(QDialog&)> choose_output_format(QPushButton* SaveOutputDialog::*button) {
    return [button](QDialog& d) {
        auto& dialog = dynamic_cast<SaveOutputDialog&>(d);
        (dialog.*button)->click();
        return d.result();
    };
}

TEST_F(DataDialogs, output_is_saved_whole_in_each_format_and_replaced_on_resave) {
    // The markup shows how each format treats it: plain text drops the tags and gives "Mean1",
    // while HTML keeps the subscript.
    window->write_output_block({"Mean<sub>1</sub> = 0.5"});
    Recorder user;
    // Five saves follow, pairing these formats with the names below: report.txt, report.txt again,
    // report.html, report.md, and last report.txt once more, which the No answer stops.
    user.dialogs = {
        choose_output_format(&SaveOutputDialog::text_button), choose_output_format(&SaveOutputDialog::text_button),
        choose_output_format(&SaveOutputDialog::html_button), choose_output_format(&SaveOutputDialog::markdown_button),
        choose_output_format(&SaveOutputDialog::text_button)};
    // A name without an extension gets the chosen format's; one with an extension is kept.
    user.files = {path("report"), path("report.txt"), path("report"), path("report"), path("report")};
    user.answers = {VANTRIC_NO};  // do not replace the report.txt that the name "report" now means
    ScopedDialogSeam seam(user.seam());

    ASSERT_TRUE(window->save_output());
    EXPECT_TRUE(window->workspace().output_saved);
    EXPECT_FALSE(QFileInfo::exists(path("report")));
    window->write_output_block({"second"});
    ASSERT_TRUE(window->save_output());
    const QString text = QString::fromUtf8(read_file(path("report.txt")));
    EXPECT_TRUE(text.startsWith("Vantric\n"));
    EXPECT_TRUE(text.endsWith("Mean1 = 0.5\n\nsecond"));  // a blank line between blocks
    // One heading means that the second save replaced the file instead of appending to it.
    EXPECT_EQ(text.count("Vantric\n"), 1);

    ASSERT_TRUE(window->save_output());
    const QString html = QString::fromUtf8(read_file(path("report.html")));
    EXPECT_TRUE(html.startsWith("<!DOCTYPE HTML"));
    // Qt's HTML export writes a subscript as a styled span, not as a sub element.
    EXPECT_TRUE(html.contains("vertical-align:sub;\">1</span>"));

    ASSERT_TRUE(window->save_output());
    EXPECT_TRUE(read_file(path("report.md")).startsWith("# Vantric"));

    // The file dialog asked about "report", not "report.txt": the window asks before replacing.
    window->write_output_block({"third"});
    // No makes the save return false. The single recorded title also shows that the second save,
    // where the full name report.txt was picked, asked nothing.
    EXPECT_FALSE(window->save_output());
    EXPECT_EQ(user.titles, QStringList{"Save Output"});
    EXPECT_TRUE(read_file(path("report.txt")).endsWith("second"));
}

// Makes a folder unwritable even for the super-user (who ignores permission bits); false when
// this system offers no way to do that.
bool make_read_only(const QString& folder) {
    ::chmod(folder.toLocal8Bit().constData(), 0555);
    // The super-user gets write access whatever the permission bits say, so a refusal here means
    // that the bits are enough.
    if (::access(folder.toLocal8Bit().constData(), W_OK) != 0) return true;
    // The immutable attribute binds the super-user as well. The exit code is not looked at,
    // because the probe below decides whether it worked.
    QProcess::execute("chattr", {"+i", folder});
    // Tries to create a file, since only that proves the lock. If the folder is still writable the
    // probe is created and the result is false.
    return ::access((folder + "/probe").toLocal8Bit().constData(), F_OK) != 0 &&
           !QFile(folder + "/probe").open(QIODevice::WriteOnly);
}

// The attribute comes off first, because the mode of an immutable folder cannot be changed. Where
// it was never set, chattr's outcome does not matter.
void make_writable(const QString& folder) {
    QProcess::execute("chattr", {"-i", folder});
    ::chmod(folder.toLocal8Bit().constData(), 0755);
}

TEST_F(DataDialogs, failed_writes_keep_the_old_file_say_so_and_keep_flags) {
    QDir(dir.path()).mkdir("locked");
    const QString locked = path("locked");
    // Written before the lock. The permission bits close the folder but leave the files in it
    // writable, so a save that wrote straight into the old file would succeed there and fail this
    // test.
    const QString old_data = write_file(locked + "/data.txt", "old data\n");
    const QString old_report = write_file(locked + "/report.txt", "old report\n");
    if (!make_read_only(locked)) GTEST_SKIP() << "no way to make a folder read-only here";

    window->set_data(labelled_table("B"));
    window->workspace().data_saved = false;
    window->write_output_block({"unsaved"});
    Recorder user;
    user.dialogs = {choose_data_format(&SaveDataDialog::tab_button, "4"),
                    choose_output_format(&SaveOutputDialog::text_button)};
    user.files = {old_data, old_report};
    {
        ScopedDialogSeam seam(user.seam());
        EXPECT_FALSE(window->save_data());
        EXPECT_FALSE(window->save_output());
    }
    // Unlocked before the first ASSERT that could leave the test, since files in a locked folder
    // cannot be removed with the temporary folder.
    make_writable(locked);

    EXPECT_EQ(user.titles, (QStringList{"Error writing to file", "Error writing to file"}));
    // The file name, then the system's reason (which depends on how the folder was locked).
    ASSERT_EQ(user.texts.size(), 2);
    const std::pair<QString, QString> shown[] = {{user.texts[0], old_data}, {user.texts[1], old_report}};
    for (const auto& [text, name] : shown) {
        EXPECT_TRUE(text.startsWith("Unable to write to " + name + "\n\n")) << text.toStdString();
        EXPECT_GT(text.size(), ("Unable to write to " + name + "\n\n").size()) << text.toStdString();
    }
    EXPECT_EQ(read_file(old_data), QByteArray("old data\n"));
    EXPECT_EQ(read_file(old_report), QByteArray("old report\n"));
    EXPECT_FALSE(window->workspace().data_saved);
    EXPECT_FALSE(window->workspace().output_saved);
}

// The window's saves share the command line's writer: a link that dangles gets its target
// written and stays a link, and a file size limit (the program ignores its signal from the start)
// fails the save like a full disk, with the old file kept and nothing left beside it.
TEST_F(DataDialogs, saves_follow_dangling_links_and_survive_a_file_size_limit) {
    const QString link = path("link.txt");
    // The target is relative and so resolves beside the link. Nothing named made.txt exists yet,
    // which makes the link dangle.
    ASSERT_EQ(::symlink("made.txt", link.toLocal8Bit().constData()), 0);
    window->set_data(labelled_table("B"));
    window->write_output_block({"a report longer than the limit below allows"});
    Recorder user;
    user.dialogs = {choose_data_format(&SaveDataDialog::tab_button, "4"),
                    choose_output_format(&SaveOutputDialog::text_button)};
    const QString old_report = write_file(path("report.txt"), "old report\n");
    user.files = {link, old_report};
    // Must come before the limit is lowered: by default, the signal for exceeding a file size
    // limit ends the process.
    vantric::prepare_process_for_writing();
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    {
        ScopedDialogSeam seam(user.seam());
        EXPECT_TRUE(window->save_data());
        // Only the soft limit drops, to 16 bytes; with the hard limit unchanged, the old value can
        // be restored. The data is saved before this, and the limit covers every file the process
        // writes, so it is lifted right after the one save it is meant for.
        const struct rlimit small { 16, saved.rlim_max };
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_FALSE(window->save_output());
        ::setrlimit(RLIMIT_FSIZE, &saved);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(read_file(path("made.txt")).contains("2.5")) << read_file(path("made.txt")).toStdString();
    EXPECT_EQ(user.titles, QStringList{"Error writing to file"});
    EXPECT_EQ(user.texts, QStringList{"Unable to write to " + old_report + "\n\nFile too large"});
    EXPECT_EQ(read_file(old_report), QByteArray("old report\n"));
    // The three entries are link.txt, made.txt and report.txt; a fourth would be a leftover of the
    // failed save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size(), 3);
}

// The fixture's window starts without a table, and having nothing to save counts as success, not
// as a cancelled save.
TEST_F(DataDialogs, save_data_with_no_table_succeeds_without_dialogs) {
    Recorder user;
    ScopedDialogSeam seam(user.seam());
    EXPECT_TRUE(window->save_data());
    EXPECT_TRUE(user.titles.isEmpty());
}

// A plain TEST, since the filter works on a table and a column without a main window.
TEST(FilterDialog, lists_value_texts_in_code_order_with_blanks_last_and_applies_unticked) {
    test::gui_test_app();
    VantricData table;
    table.add_col("depth");
    // Four rows but three values: row 2 stays empty and supplies the "[blanks]" entry.
    for (int r = 0; r < 4; ++r) table.add_row();
    table.add_value(0, 0, 2LL);
    table.add_value(1, 0, 10LL);
    table.add_value(3, 0, 0.5);
    VantricCol& col = *table.col(0);

    Recorder user;
    user.dialogs.push_back([](QDialog& d) {
        auto& dialog = dynamic_cast<FilterWithinColumnDialog&>(d);
        // hand-derived: character-code order puts "0.5" < "10" < "2"; the empty cell is last.
        EXPECT_EQ(dialog.group_names, (QStringList{"0.5", "10", "2", "[blanks]"}));
        // Index 3 is "[blanks]", the last of the four names.
        dialog.set_ticked(3, false);
        return accept(d);
    });
    user.dialogs.push_back([](QDialog& d) {
        auto& dialog = dynamic_cast<FilterWithinColumnDialog&>(d);
        // Reopening shows the current filter.
        EXPECT_FALSE(dialog.ticked(3));
        EXPECT_TRUE(dialog.ticked(0));
        // Unticks everything and then cancels, so any change written before OK would show in the
        // column's filter below.
        dialog.deselect_all();
        dialog.reject();
        return int(QDialog::Rejected);
    });
    ScopedDialogSeam seam(user.seam());
    ASSERT_TRUE(filter_within_column(nullptr, table, col));
    // The column stores the names that were unticked, not those still shown. Row 2, the empty one,
    // is therefore hidden, while row 1 with the value 10 stays.
    EXPECT_EQ(col.group_filter(), std::vector<std::string>{"[blanks]"});
    EXPECT_FALSE(table.row(2)->not_filtered());
    EXPECT_TRUE(table.row(1)->not_filtered());
    EXPECT_FALSE(filter_within_column(nullptr, table, col));  // Cancel keeps the filter
    EXPECT_EQ(col.group_filter(), std::vector<std::string>{"[blanks]"});
}

}  // namespace
}  // namespace vantric
