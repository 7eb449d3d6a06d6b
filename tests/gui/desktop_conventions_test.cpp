// The main window as a desktop program: title and unsaved mark, recent files, dropped files,
// copying grid cells, menu mnemonics and the File menu's keys, the range filter, and the
// Markdown report read back by an independent reader.
#include "gui_test_app.h"

#include "core/data/filter.h"
#include "core/data/table.h"
#include "core/settings/config.h"
#include "gui/data/filter_dialog.h"
#include "gui/data/import_text_dialog.h"
#include "gui/data/save_dialogs.h"
#include "gui/shell/main_window.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vantric {
namespace {

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::gui_test_app();
        file = dir.filePath("studies.txt");
        write(file, "Study\te\tv\nA\t1\t0.5\nB\t2\t0.25\n");
    }

    static void write(const QString& path, const QByteArray& bytes) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    std::unique_ptr<MainWindow> make_window(const Config& config = test::offline_config()) {
        return std::make_unique<MainWindow>(config, std::filesystem::path(dir.path().toStdString()) / "vantric.config");
    }

    // Answers the import dialog with both header boxes ticked and records the dialogs shown.
    DialogSeam import_seam() {
        DialogSeam seam;
        seam.dialog = [this](QDialog& d) {
            auto* import = dynamic_cast<ImportTextDialog*>(&d);
            if (!import) return int(QDialog::Rejected);
            ++import_dialogs;
            import->col_header_box->setChecked(true);
            import->row_label_box->setChecked(true);
            import->accept();
            return int(QDialog::Accepted);
        };
        seam.message = [this](MessageKind, const QString& title, const QString&) {
            messages.append(title);
            return VANTRIC_NO;
        };
        return seam;
    }

    QTemporaryDir dir;
    QString file;
    int import_dialogs = 0;
    QStringList messages;
};

TEST_F(DesktopTest, title_names_the_data_file_and_marks_unsaved_changes) {
    const auto window = make_window();
    EXPECT_EQ(window->windowTitle(), "Vantric[*]");
    EXPECT_FALSE(window->isWindowModified());  // the start-up text counts as saved

    window->write_output_block({"a line"});
    EXPECT_TRUE(window->isWindowModified());

    ScopedDialogSeam seam(import_seam());
    window->load_data_file(file);
    ASSERT_NE(window->workspace().data(), nullptr);
    EXPECT_EQ(window->windowTitle(), "studies.txt[*] \u2014 Vantric");
    // The Data tab comes forward after a load, wherever the user was.
    EXPECT_EQ(test::part<QTabWidget>(*window, "main_area").currentIndex(), MainWindow::data_tab);

    window->workspace().output_saved = true;
    window->clear_data();  // no computed columns: nothing asked
    EXPECT_EQ(window->windowTitle(), "Vantric[*]");
}

TEST_F(DesktopTest, recent_files_are_pruned_kept_in_order_and_written_to_the_settings) {
    const QString other = dir.filePath("other.csv");
    write(other, "x\n1\n");
    Config config = test::offline_config();
    set_recent_files(config, {other.toStdString(), dir.filePath("gone.txt").toStdString()});
    const auto window = make_window(config);
    // The file that no longer exists is not offered.
    EXPECT_EQ(window->recent_files(), std::vector<std::string>{other.toStdString()});

    ScopedDialogSeam seam(import_seam());
    window->load_data_file(file);
    EXPECT_EQ(window->recent_files(), (std::vector<std::string>{file.toStdString(), other.toStdString()}));
    auto& menu = test::part<QMenu>(*window, "recent_menu");
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->data().toString(), file);

    // The second entry loads its file through the import dialog.
    menu.actions()[1]->trigger();
    EXPECT_EQ(import_dialogs, 2);
    EXPECT_EQ(window->data_file(), other);
    EXPECT_EQ(window->recent_files().front(), other.toStdString());

    // Closing writes the list to the settings file, and the next window reads it back.
    window->workspace().output_saved = true;
    ASSERT_TRUE(window->close());
    const Config back = import_config(std::filesystem::path(dir.path().toStdString()) / "vantric.config");
    EXPECT_EQ(recent_files(back), (std::vector<std::string>{other.toStdString(), file.toStdString()}));
}

TEST_F(DesktopTest, a_file_dropped_on_the_window_or_the_output_pane_goes_through_the_import_dialog) {
    const auto window = make_window();
    ScopedDialogSeam seam(import_seam());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    struct Target {
        QObject* receiver;
        int dialogs_after;
    };
    auto& output = test::part<QTextEdit>(*window, "output_area");
    const QString report_before = output.toPlainText();
    for (const Target& t : {Target{window.get(), 1}, Target{output.viewport(), 2}}) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(t.receiver, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(t.receiver, &drop);
        QCoreApplication::processEvents();  // the import runs once the drop has returned
        EXPECT_EQ(import_dialogs, t.dialogs_after);
    }
    ASSERT_NE(window->workspace().data(), nullptr);
    EXPECT_EQ(window->workspace().data()->nrows(), 2);
    EXPECT_EQ(window->data_file(), file);
    // The pane did not take the dropped file as text.
    EXPECT_FALSE(output.toPlainText().contains(QUrl::fromLocalFile(file).toString()));

    // A drag of two files or of a web address is not taken.
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(file)});
    QMimeData web;
    web.setUrls({QUrl("https://example.org/data.txt")});
    for (const QMimeData* m : {&two, &web}) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, m, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QCoreApplication::sendEvent(window.get(), &enter);
        EXPECT_FALSE(enter.isAccepted());
    }
}

TEST_F(DesktopTest, copy_puts_the_selected_rectangle_as_tab_separated_grid_texts) {
    const auto window = make_window();
    auto table = std::make_unique<VantricData>();
    for (const char* c : {"A", "B", "C"}) table->add_col(c);
    table->add_row("s1");
    table->add_row("s2");
    table->add_value(0, 0, 3LL);
    table->add_value(0, 1, 0.125);
    table->add_value(0, 2, std::string("x\ty"));
    table->add_value(1, 0, std::string("marine"));
    window->set_data(std::move(table));
    auto& grid = test::part<QTableView>(*window, "data_area");
    QAction& copy = test::part<QAction>(*window, "copy_action");
    EXPECT_EQ(copy.shortcut(), QKeySequence(QKeySequence::Copy));

    struct Case {
        std::vector<std::pair<int, int>> cells;
        QString expected;
    };
    // hand-derived: grid texts with 2 data decimals (0.125 -> "0.12", ties to even); the empty
    // cell (1,1) and unselected cells inside the rectangle are empty fields; a tab in a text
    // becomes a blank.
    const Case cases[] = {
        {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}, "3\t0.12\nmarine\t\n"},
        {{{0, 0}, {1, 2}}, "3\t\t\n\t\t\n"},
        {{{0, 2}}, "x y\n"},
    };
    for (const Case& c : cases) {
        grid.clearSelection();
        QItemSelection selection;
        for (const auto& [r, col] : c.cells) selection.select(grid.model()->index(r, col), grid.model()->index(r, col));
        grid.selectionModel()->select(selection, QItemSelectionModel::Select);
        copy.trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), c.expected);
    }
}

TEST_F(DesktopTest, every_menu_has_distinct_mnemonics_and_the_shortcuts_stay) {
    const auto window = make_window();
    QStringList titles;
    for (QAction* entry : window->menuBar()->actions()) titles.append(entry->text());
    EXPECT_EQ(titles, (QStringList{"&File", "&Compute", "&Draw", "&Options", "&Help"}));

    std::function<void(QMenu*)> check = [&](QMenu* menu) {
        emit menu->aboutToShow();
        QSet<QChar> keys;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || qobject_cast<QWidgetAction*>(action)) continue;
            const QString t = action->text();
            const qsizetype amp = t.indexOf('&');
            ASSERT_GE(amp, 0) << t.toStdString();
            ASSERT_LT(amp + 1, t.size());
            const QChar key = t[amp + 1].toLower();
            EXPECT_FALSE(keys.contains(key)) << "clash on " << t.toStdString() << " in " << menu->title().toStdString();
            keys.insert(key);
            if (action->menu()) check(action->menu());
        }
    };
    for (QAction* entry : window->menuBar()->actions()) check(entry->menu());
    // hand-chosen by the rule (first free word start): the File menu reads as users expect.
    QStringList file;
    for (QAction* a : window->menuBar()->actions()[0]->menu()->actions())
        if (!a->isSeparator()) file.append(a->text());
    EXPECT_EQ(file, (QStringList{"&Load Data", "&Recent Files", "&Save Data", "&Clear Data", "Save &Output", "&Exit"}));

    EXPECT_EQ(test::part<QAction>(*window, "load_data_action").shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_EQ(test::part<QAction>(*window, "save_data_action").shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(test::part<QAction>(*window, "save_output_action").shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(test::part<QAction>(*window, "exit_action").shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(test::part<QAction>(*window, "help_action").shortcut(), QKeySequence("Ctrl+H"));
}

TEST(Mnemonics, kept_ones_stay_and_word_starts_come_first) {
    // hand-derived: "Save" keeps its S; Open gets its word start O; Sort's word start S and its
    // o are taken, so it falls to r; a doubled "&" is a literal ampersand, not a mnemonic.
    EXPECT_EQ(with_mnemonics({"&Save", "Open", "Sort", "A && B"}), (QStringList{"&Save", "&Open", "So&rt", "&A && B"}));
}

// The keys as a user presses them, through the window's shortcut map: Ctrl+L asks for a file to
// load, Ctrl+O for where to save the output.
TEST_F(DesktopTest, ctrl_l_loads_data_and_ctrl_o_saves_output) {
    QStringList asked;
    DialogSeam seam;
    seam.file = [&](FileDialogKind kind, const QString& caption) {
        asked.append((kind == FileDialogKind::open ? "open " : "save ") + caption);
        return QString();
    };
    seam.save_file = [&](const QString& caption, const QString&, QString&) {
        asked.append("save " + caption);
        return QString();
    };
    seam.dialog = [&](QDialog& d) {
        asked.append("dialog " + d.windowTitle());
        return int(QDialog::Rejected);
    };
    ScopedDialogSeam scoped(seam);
    const auto window = make_window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(asked, QStringList{"open Load Data"});
    asked.clear();
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked[0].contains("Save Output")) << asked[0].toStdString();
}

TEST_F(DesktopTest, a_column_of_many_distinct_numbers_is_filtered_by_a_range) {
    VantricData table;
    table.add_col("x");
    // 1,500 distinct numbers 0.5, 1.5, ..., 1499.5, then a text and an empty cell.
    for (int r = 0; r < 1502; ++r) table.add_row();
    for (int r = 0; r < 1500; ++r) table.add_value(r, 0, r + 0.5);
    table.add_value(1500, 0, std::string("n/a"));
    VantricCol& col = *table.col(0);

    QStringList warnings;
    int dialogs = 0;
    DialogSeam seam;
    seam.message = [&](MessageKind, const QString&, const QString& text) {
        warnings.append(text);
        return VANTRIC_CANCEL;
    };
    seam.dialog = [&](QDialog& d) -> int {
        auto& dialog = dynamic_cast<FilterWithinColumnDialog&>(d);
        ++dialogs;
        if (dialogs == 1) {
            EXPECT_EQ(dialog.group_names.size(), 1502);  // the list is still there, on a model
            if (!dialog.range_box) {
                ADD_FAILURE() << "no range part for 1,500 distinct numbers";
                dialog.reject();
                return dialog.result();
            }
            EXPECT_FALSE(dialog.range_box->isChecked());
            dialog.range_box->setChecked(true);
            dialog.from_edit->setText("abc");
            dialog.accept();  // not a number: the dialog stays open with a warning
            EXPECT_EQ(warnings.size(), 1);
            EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
            dialog.from_edit->setText("100");
            dialog.to_edit->setText("199.5");
            dialog.accept();
        } else {
            // Reopened: the range is shown as set.
            EXPECT_TRUE(dialog.range_box->isChecked());
            EXPECT_EQ(dialog.from_edit->text(), "100");
            EXPECT_EQ(dialog.to_edit->text(), "199.5");
            dialog.reject();
        }
        return dialog.result();
    };
    ScopedDialogSeam scoped(seam);
    ASSERT_TRUE(filter_within_column(nullptr, table, col));
    ASSERT_TRUE(col.range_filter().has_value());
    // hand-derived: 100.5 ... 199.5 is 100 numbers; the text and the empty cell follow the list,
    // which leaves them in.
    int kept = 0;
    for (const VantricRow* row : table.rows()) kept += row->not_filtered() ? 1 : 0;
    EXPECT_EQ(kept, 100 + 2);
    EXPECT_FALSE(filter_within_column(nullptr, table, col));
    EXPECT_EQ(dialogs, 2);
}

// Python's Markdown package (Debian python3-markdown) reads the saved file: an independent reader.
QString markdown_to_html(const QString& path) {
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {"-m", "markdown", "-x", "tables", path});
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0) return {};
    return QString::fromUtf8(reader.readAllStandardOutput());
}

TEST_F(DesktopTest, saved_markdown_keeps_every_line_and_table_when_read_back) {
    if (!QFile::exists("/usr/bin/python3") ||
        QProcess::execute("/usr/bin/python3", {"-c", "import markdown.extensions.tables"}) != 0)
        GTEST_SKIP() << "python3-markdown is not installed (scripts/setup.sh test)";
    const auto window = make_window();
    window->write_multi_output_blocks({
        {"<h2>Analysis</h2>"},
        {"Effect size: Hedges' d", "\u2192 Citation: Hedges (1981)", "1. not a list", "# not a heading"},
        {"<code><pre>  Study     Mean   Lower<br>-------------------------<br>A*b        0.5000  0.1000<br>"
         "B|c        1.2500  -0.2500<br>-------------------------<br>Total      0.8750  0.3000</pre></code>"},
    });
    const QString md = dir.filePath("report.md");
    DialogSeam seam;
    seam.dialog = [](QDialog& d) {
        auto& dialog = dynamic_cast<SaveOutputDialog&>(d);
        dialog.markdown_button->click();
        return int(QDialog::Accepted);
    };
    seam.file = [&md](FileDialogKind, const QString&) { return md; };
    ScopedDialogSeam scoped(seam);
    ASSERT_TRUE(window->save_output());

    const QString html = markdown_to_html(md);
    ASSERT_FALSE(html.isEmpty());
    // Each report line is its own line: a break between them, none of them run together.
    EXPECT_TRUE(
        html.contains("Effect size: Hedges' d<br />\n\u2192 Citation: Hedges (1981)<br />\n1. not a list<br />\n"
                      "# not a heading"))
        << html.toStdString();
    EXPECT_TRUE(html.contains("<h2>Analysis</h2>")) << html.toStdString();
    EXPECT_FALSE(html.contains("<ol>"));
    // The table is a table, cell by cell, with the texts as written.
    EXPECT_TRUE(html.contains("<th style=\"text-align: left;\">Study</th>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<td style=\"text-align: left;\">A*b</td>"));
    EXPECT_TRUE(html.contains("<td style=\"text-align: left;\">B|c</td>"));
    EXPECT_TRUE(html.contains("<td style=\"text-align: right;\">-0.2500</td>"));
    EXPECT_EQ(html.count("<tr>"), 4);  // header, A, B, Total: the rules are gone
}

}  // namespace
}  // namespace vantric
