/*
 * Exercises the main window through its public commands, with nobody at the screen. Each test
 * works on a real MainWindow whose settings file, where it has one, sits in a temporary folder,
 * and dialogs are answered by lambdas placed in a DialogSeam. A test usually prepares the
 * workspace's table and flags, installs the seam, calls a command, then compares workspace state,
 * widget contents and the list of box titles. The title list matters as much as the results, since
 * it shows which questions were asked and in what order. Lambdas refer to local variables, so a
 * test can change the scripted answers between two commands.
 */
#include "gui_test_app.h"

#include "core/charts/chart_data.h"
#include "core/charts/colors.h"
#include "core/data/table.h"
#include "core/settings/config.h"
#include "gui/analysis/structure_dialogs.h"
#include "gui/data/data_grid_model.h"
#include "gui/data/save_dialogs.h"
#include "gui/pubbias/pub_bias_dialogs.h"
#include "gui/shell/icons.h"
#include "gui/shell/main_window.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/widgets.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace vantric {
namespace {

// Answers boxes from a script and records every question and file dialog.
struct ScriptedUser {
    std::deque<int> answers;  // for the question boxes, in order
    QStringList titles;       // every box shown
    int file_dialogs = 0;
    QString file_answer;                     // "" cancels the file dialog
    std::function<int(QDialog&)> on_dialog;  // default: cancel

    // The lambdas hold this object's address, so the ScriptedUser must outlive every copy of the
    // seam; the tests declare it before the ScopedDialogSeam for that reason. Because the fields
    // are read at call time, changing answers, file_answer or on_dialog after installation still
    // takes effect.
    DialogSeam seam() {
        DialogSeam s;
        s.message = [this](MessageKind, const QString& title, const QString&) {
            titles.append(title);
            // An exhausted script cancels. A question that a test did not expect therefore blocks
            // the command, and its title is recorded as well, so it shows up in two ways.
            if (answers.empty()) return VANTRIC_CANCEL;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
        s.file = [this](FileDialogKind, const QString&) {
            // Counted before the answer is returned, so a cancelled file dialog counts too and
            // zero means that none was opened.
            ++file_dialogs;
            return file_answer;
        };
        s.dialog = [this](QDialog& dialog) {
            if (on_dialog) return on_dialog(dialog);
            // Rejecting sets the dialog's own result as well as the returned code, so both ways of
            // reading the outcome agree.
            dialog.reject();
            return int(QDialog::Rejected);
        };
        return s;
    }
};

// Gives each test a fresh window and an empty temporary folder. The settings file does not exist
// at first, so finding it later shows that closing the window wrote it.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is built, so this call has to
        // precede the window.
        test::gui_test_app();
        config_path = std::filesystem::path(dir.path().toStdString()) / "vantric.config";
        window = std::make_unique<MainWindow>(test::offline_config(), config_path);
    }

    Workspace& workspace() { return window->workspace(); }
    QTextEdit& output() { return test::part<QTextEdit>(*window, "output_area"); }
    QTabWidget& tabs() { return test::part<QTabWidget>(*window, "main_area"); }
    QAction& action(const char* name) { return test::part<QAction>(*window, name); }

    // Sends a close event as the window manager would; true when the window agreed to close.
    bool try_close() {
        // An event starts out accepted, so a false result means that the window explicitly ignored
        // the close.
        QCloseEvent event;
        QCoreApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }

    // Two by two cells of different kinds: the integer 3, the real 3.0, a text, and one cell at
    // row 1, column 1 that is never set. The grid tests depend on this mix: the integer shows as
    // "3", the real as "3.00" and the unset cell as an empty string.
    static std::unique_ptr<VantricData> small_table() {
        auto table = std::make_unique<VantricData>();
        table->add_col("A");
        table->add_col("B");
        table->add_row("s1");
        table->add_row("s2");
        table->add_value(0, 0, 3LL);
        table->add_value(0, 1, 3.0);
        table->add_value(1, 0, std::string("marine"));
        return table;
    }

    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the folder must still be there while the window exists.
    QTemporaryDir dir;
    std::filesystem::path config_path;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, start_up_report_holds_title_citation_version_and_start_time) {
    const QString report = output().toPlainText();
    EXPECT_TRUE(report.startsWith("Vantric\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("Vantric: software for meta-analysis"));
    EXPECT_TRUE(report.contains("\nVersion 3.0.17\nStarted at "));
    EXPECT_TRUE(output().toHtml().contains(QStringLiteral(VANTRIC_WEBSITE_URL)));
    // The report is already in the pane, yet the output counts as saved. Otherwise, quitting right
    // after the start would ask about output the user never produced.
    EXPECT_TRUE(workspace().output_saved);
    EXPECT_TRUE(workspace().data_saved);
    EXPECT_TRUE(tabs().isTabVisible(MainWindow::data_tab));
    EXPECT_TRUE(tabs().isTabVisible(MainWindow::output_tab));
    EXPECT_FALSE(tabs().isTabVisible(MainWindow::graph_tab));
    EXPECT_FALSE(tabs().isTabVisible(MainWindow::tree_tab));
}

TEST(StartedAtText, twelve_hour_clock_with_english_month_and_zero_padding) {
    // The example of the report's start line: December 04, 2026, 07:45 PM.
    EXPECT_EQ(started_at_text(QDateTime(QDate(2026, 12, 4), QTime(19, 45))).toStdString(),
              "Started at December 04, 2026, 07:45 PM");
    // Five past midnight is the edge of the twelve-hour clock: hour 0 must become 12 AM, not 00,
    // while the day 9 is padded to 09.
    EXPECT_EQ(started_at_text(QDateTime(QDate(2027, 1, 9), QTime(0, 5))).toStdString(),
              "Started at January 09, 2027, 12:05 AM");
}

TEST_F(MainWindowTest, quitting_at_once_asks_nothing_and_writes_nine_settings_lines) {
    ScriptedUser user;
    ScopedDialogSeam seam(user.seam());
    // Toggles from the initial normal distribution to Student's t, which the file is expected to
    // hold as "Students t" further down.
    window->change_conf_int_distribution();
    test::part<QActionGroup>(*window, "color_name_space_actions").actions().at(1)->trigger();  // X11/CSS4
    // Written straight into the workspace, with no command involved: closing must collect the
    // current settings at that moment. Changed settings alone raise no question, as the empty
    // title list shows.
    workspace().settings.alpha = 0.1;
    workspace().settings.data_decimals = 5;

    EXPECT_TRUE(try_close());
    EXPECT_TRUE(user.titles.isEmpty());

    QFile file(QString::fromStdString(config_path.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // Nine lines, each ending with a newline: ten pieces, the last one empty.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], "language=English");
    EXPECT_EQ(lines[6], "alpha=0.1");
    // Reading the file back checks that what was written can also be parsed, not just that the
    // text looks right.
    const Config back = import_config(config_path);
    EXPECT_EQ(back.integer(CONFIG_DATA_DECIMALS), 5);
    EXPECT_EQ(back.text(CONFIG_CI_DISTRIBUTION), "Students t");
    EXPECT_EQ(back.text(CONFIG_COLOR_NAME_SPACE), "X11/CSS4");
}

// What reading the settings file found is said once, before the window appears, and closing
// keeps the old file before it saves; a FIFO is neither waited for nor written.
TEST(MainWindowSettings, problems_of_the_settings_file_are_reported_once_and_respected_on_close) {
    test::gui_test_app();
    QTemporaryDir dir;
    const std::filesystem::path folder(dir.path().toStdString());
    QStringList texts;
    DialogSeam seam;
    // Every box is answered with cancel, so a question asked on closing would make the window
    // refuse to close and add a text as well.
    seam.message = [&](MessageKind, const QString& title, const QString& text) {
        texts.append(title + ": " + text);
        return VANTRIC_CANCEL;
    };
    ScopedDialogSeam scoped(seam);
    const auto close = [](MainWindow& window) {
        QCloseEvent event;
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    };

    const std::filesystem::path corrupt = folder / "vantric.config";
    // The first line is valid and the second is not, which separates the two outcomes: the update
    // check stays off, while alpha=7 is dropped and alpha ends up as 0.05.
    const std::string old = "auto update check=False\nalpha=7\n";
    std::ofstream(corrupt, std::ios::binary) << old;
    {
        MainWindow window(read_config(corrupt), corrupt);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0].toStdString(), "Settings File: These lines of the settings file " + corrupt.string() +
                                              " were ignored: line 2 (alpha).\nWhen the settings are saved, the old "
                                              "file is kept as " +
                                              corrupt.string() + ".bak.");
        EXPECT_TRUE(close(window));
    }
    // Still the one text from construction: closing neither repeated the report nor asked
    // anything.
    EXPECT_EQ(texts.size(), 1);
    std::ifstream backup(config_backup_path(corrupt), std::ios::binary);
    // The backup must match the old file byte for byte, including the rejected alpha line, since
    // the saved file no longer contains what the user typed there.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(backup), {}), old);
    EXPECT_EQ(import_config(corrupt).real(CONFIG_ALPHA), 0.05);
    EXPECT_FALSE(import_config(corrupt).truth(CONFIG_AUTO_UPDATE_CHECK));

    texts.clear();
    const std::filesystem::path fifo = folder / "fifo.config";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // This call must return although nothing has the other end of the FIFO open; a plain blocking
    // open for reading would wait here for a writer.
    ConfigRead read = read_config(fifo);
    // The FIFO supplies no settings, so the update check is switched off by hand, as the first
    // case does through its file.
    read.config.set(CONFIG_AUTO_UPDATE_CHECK, false);
    {
        MainWindow window(std::move(read), fifo);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains("is not a regular file")) << texts[0].toStdString();
        EXPECT_TRUE(close(window));  // would block on a FIFO without a reader if it wrote
    }
    // Closing must leave the FIFO in place, neither replaced by a regular settings file nor moved
    // away as a backup.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

struct CloseCase {
    // Becomes the last part of the test's name, so gtest requires it to be unique within the suite
    // and made of letters, digits and underscores.
    const char* name;
    bool output_saved;
    bool data_saved;
    // Consumed from the front, one for each question. A save dialog takes none of them, because it
    // goes through the seam's file or dialog function instead.
    std::vector<int> answers;
    QStringList expected_titles;
    bool closes;
};

class CloseQuestions : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

// Runs one row of the table below. For "output_no_data_cancel", No to the output question leads on
// to the data question, Cancel there refuses the close, so both titles are recorded and no
// settings file appears.
TEST_P(CloseQuestions, asks_output_then_data_and_honours_cancel) {
    const CloseCase& c = GetParam();
    ScriptedUser user;
    user.answers.assign(c.answers.begin(), c.answers.end());
    ScopedDialogSeam seam(user.seam());  // every save dialog is cancelled
    window->set_data(small_table());
    // Set after the table is installed, so the flags hold the case's values when the close begins.
    workspace().output_saved = c.output_saved;
    workspace().data_saved = c.data_saved;

    EXPECT_EQ(try_close(), c.closes);
    EXPECT_EQ(user.titles, c.expected_titles);
    // The settings are written only when the close goes through. A refused close must leave no
    // file behind, whichever question stopped it.
    EXPECT_EQ(std::filesystem::exists(config_path), c.closes);
}

// Compared with the recorded titles as whole strings, so these must match the window's wording
// exactly.
const QString output_q = "Output has not been saved";
const QString data_q = "Data has not been saved";

INSTANTIATE_TEST_SUITE_P(
    MainWindow, CloseQuestions,
    ::testing::Values(
        // Yes to saving the output, then cancelling its format dialog: no data question.
        CloseCase{"output_yes_then_save_cancelled", false, false, {VANTRIC_YES}, {output_q}, false},
        CloseCase{"output_cancel", false, false, {VANTRIC_CANCEL}, {output_q}, false},
        CloseCase{"output_no_data_cancel", false, false, {VANTRIC_NO, VANTRIC_CANCEL}, {output_q, data_q}, false},
        CloseCase{"output_no_data_no", false, false, {VANTRIC_NO, VANTRIC_NO}, {output_q, data_q}, true},
        CloseCase{"data_only_yes_then_save_cancelled", true, false, {VANTRIC_YES}, {data_q}, false},
        CloseCase{"everything_saved", true, true, {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows the data flag after its table is gone. No discards the table but leaves data_saved
// false, so closing asks again; Yes then finds nothing to write and opens no file dialog, hence
// two titles and zero file dialogs.
TEST_F(MainWindowTest, clearing_with_no_then_quitting_saves_nothing_and_ends) {
    ScriptedUser user;
    user.answers = {VANTRIC_NO, VANTRIC_YES};
    ScopedDialogSeam seam(user.seam());
    window->set_data(small_table());
    workspace().data_saved = false;

    window->clear_data();
    EXPECT_EQ(workspace().data(), nullptr);
    EXPECT_FALSE(workspace().data_saved);  // clearing leaves the flag alone
    // The data question comes again; Yes "saves" the absent table, which succeeds at once.
    EXPECT_TRUE(try_close());
    EXPECT_EQ(user.titles, (QStringList{data_q, data_q}));
    EXPECT_EQ(user.file_dialogs, 0);
}

// Both ways of backing out must keep the table: cancelling the question, and agreeing to save but
// getting no file name. In the second case, file_answer is still empty, so the save fails and the
// clearing must stop with it.
TEST_F(MainWindowTest, clear_cancel_keeps_data_and_failed_save_keeps_data) {
    ScriptedUser user;
    user.answers = {VANTRIC_CANCEL, VANTRIC_YES};
    ScopedDialogSeam seam(user.seam());
    window->set_data(small_table());
    workspace().data_saved = false;
    window->clear_data();
    EXPECT_NE(workspace().data(), nullptr);
    window->clear_data();  // Yes, then the save dialog is cancelled
    EXPECT_NE(workspace().data(), nullptr);
}

// Loading over computed columns that were never saved asks first. The old table goes with the
// load: what is remembered of its effect columns selects nothing in the next dialog, but their
// log flag still ticks the box.
TEST_F(MainWindowTest, loading_over_unsaved_columns_asks_and_remembered_columns_keep_only_their_log_flag) {
    const QString file = dir.path() + "/next.txt";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x\ty\n1\t2\n3\t4\n");
    }
    ScriptedUser user;
    user.file_answer = file;
    // Accepts whatever dialog the load opens with its preset choices, which are enough to read the
    // small tab-separated file written above.
    user.on_dialog = [](QDialog& dialog) {
        dialog.accept();
        return int(QDialog::Accepted);
    };
    user.answers = {VANTRIC_CANCEL, VANTRIC_NO};
    ScopedDialogSeam seam(user.seam());

    window->set_data(small_table());
    VantricCol* effect = workspace().data()->col(0);
    // Marks the column as a computed effect size on a log scale. This makes the load ask before
    // replacing the table, and it is the source of the log flag checked after the table is gone.
    effect->effect_size = EffectSizeKind{"ln Response Ratio", true, false};
    workspace().remember_effect_columns(effect, workspace().data()->col(1));
    workspace().data_saved = false;
    // Kept only to compare addresses. After the second load the old table no longer exists, so
    // neither this pointer nor effect may be followed.
    const VantricData* first = workspace().data();

    window->load_data();  // Cancel: the unsaved table stays
    EXPECT_EQ(workspace().data(), first);
    EXPECT_EQ(workspace().last_effect_columns().effect, effect);
    window->load_data();  // No: replaced without saving
    ASSERT_NE(workspace().data(), first);
    EXPECT_EQ(user.titles, (QStringList{data_q, data_q}));
    EXPECT_EQ(workspace().data()->ncols(), 2);

    const LastEffectColumns last = workspace().last_effect_columns();
    // Both columns belonged to the replaced table, so they must come back as null rather than as
    // old addresses. The log flag is a plain value and can outlive them.
    EXPECT_EQ(last.effect, nullptr);
    EXPECT_EQ(last.variance, nullptr);
    EXPECT_TRUE(last.log_transformed);
    EffectChoice choice = add_effect_choice_to_dialog(window.get(), workspace().data(), last, true);
    EXPECT_TRUE(choice.log_transform_box->isChecked());
    // Index 0 is where a box stands when nothing is preselected; in these dialogs the index
    // matches the column's position in the table.
    EXPECT_EQ(choice.effect_size_box->currentIndex(), 0);
    EXPECT_EQ(choice.variance_box->currentIndex(), 0);

    // The new table has no computed columns: loading over it asks nothing, though the flag
    // stays false.
    user.answers = {};
    // The flag is still false, but it is not enough here: loading asks only when computed columns
    // would be lost. Clearing and closing differ, as they ask about the plain small table too.
    // With no answers left, a question would raise the count of titles above two.
    window->load_data();
    EXPECT_EQ(user.titles.size(), 2);
    EXPECT_FALSE(workspace().data_saved);
    EXPECT_TRUE(workspace().last_effect_columns().log_transformed);

    // Remembering columns of the current table replaces the flag with theirs.
    workspace().remember_effect_columns(workspace().data()->col(0), workspace().data()->col(1));
    EXPECT_EQ(workspace().last_effect_columns().effect, workspace().data()->col(0));
    // Column 0 of the loaded file carries no effect size, so the flag taken from it is false and
    // the one from the old table is dropped.
    EXPECT_FALSE(workspace().last_effect_columns().log_transformed);
}

// The Analysis command after the table was replaced, under the dialog seam: the remembered
// columns belonged to a table that no longer exists (held by address they would be read after
// being freed). A new table with the same labels must not be mistaken for the old one.
TEST_F(MainWindowTest, analysis_after_a_new_table_preselects_nothing_but_follows_the_old_log_flag) {
    // Builds a new but identical table on each call, so a match by label or position would wrongly
    // select the old columns again. Only the identity of the table tells them apart.
    const auto studies = [] {
        auto table = std::make_unique<VantricData>();
        for (const char* label : {"group", "lnRR", "Var(lnRR)"}) table->add_col(label);
        table->add_row("s1");
        table->add_value(0, 1, 0.5);
        table->add_value(0, 2, 0.1);
        table->col(1)->effect_size = EffectSizeKind{"ln Response Ratio", true, false};
        // Links the effect to its variance column within the same table. The test remembers the
        // effect with a null variance, so the variance index 2 expected from the first dialog
        // rests on this link.
        table->col(1)->effect_var = table->col(2);
        return table;
    };
    struct Seen {
        int effect;
        int variance;
        bool log;
        // Needed by the comparison of the two vectors at the end of the test.
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    ScriptedUser user;
    user.on_dialog = [&seen](QDialog& dialog) {
        // The command opens two dialogs in turn, and the cast tells them apart. Clicking a button
        // in the first leads to the second, where the preselected values are noted.
        if (auto* choice = dynamic_cast<MetaAnalysisStructureDialog*>(&dialog)) {
            choice->buttons[0]->click();  // basic analysis
            return choice->result();
        }
        if (auto* basic = dynamic_cast<AnalysisStructureDialog*>(&dialog)) {
            const EffectChoice& c = basic->effect_choice;
            seen.push_back(
                {c.effect_size_box->currentIndex(), c.variance_box->currentIndex(), c.log_transform_box->isChecked()});
        }
        // Refusing the second dialog stops before any analysis runs, so no run can remember new
        // columns and disturb the next step.
        dialog.reject();
        return int(QDialog::Rejected);
    };
    ScopedDialogSeam seam(user.seam());

    window->set_data(studies());
    workspace().remember_effect_columns(workspace().data()->col(1), nullptr);
    window->meta_analysis();
    window->set_data(studies());
    window->meta_analysis();
    window->set_data(nullptr);
    window->meta_analysis();  // no table: a warning, no dialog
    window->set_data(studies());
    window->meta_analysis();

    // Four commands leave three entries, because the one without a table stops at its warning. The
    // first entry selects lnRR and its variance at 1 and 2. The later ones fall back to 0 and 0
    // but keep the log flag, which even survives the removal of the table.
    EXPECT_EQ(seen, (std::vector<Seen>{{1, 2, true}, {0, 0, true}, {0, 0, true}}));
    EXPECT_EQ(user.titles, QStringList{"Warning"});
}

TEST_F(MainWindowTest, toolbar_entries_return_to_hide_after_two_toggles) {
    // Icons are compared as rendered images, since QIcon has no equality operator.
    const QImage hide = get_icon("hide_toolbar_icon").pixmap(32).toImage();
    const QImage show = get_icon("show_toolbar_icon").pixmap(32).toImage();
    ASSERT_FALSE(hide.isNull());
    // If both icons rendered alike, the comparisons below would pass whichever icon was set, so
    // the test stops here.
    ASSERT_NE(hide, show);
    struct Toggle {
        QAction* action;
        QToolBar* toolbar;
        void (MainWindow::*click)();
        const char* show_text;
        const char* hide_text;
    };
    for (const Toggle& t :
         {Toggle{&action("data_toolbar_action"), &test::part<QToolBar>(*window, "data_toolbar"),
                 &MainWindow::show_data_toolbar_click, "Show Data Toolbar", "Hide Data Toolbar"},
          Toggle{&action("output_toolbar_action"), &test::part<QToolBar>(*window, "output_toolbar"),
                 &MainWindow::show_output_toolbar_click, "Show Output Toolbar", "Hide Output Toolbar"}}) {
        (window.get()->*t.click)();
        // The entry names what the next click will do, not the present state: once the toolbar is
        // hidden, it offers to show it.
        EXPECT_EQ(t.action->text(), t.show_text);
        EXPECT_EQ(t.action->icon().pixmap(32).toImage(), show);
        // isHidden reports an explicit hide even when the window itself is not on screen, where
        // isVisible would be false in either case.
        EXPECT_TRUE(t.toolbar->isHidden());
        (window.get()->*t.click)();
        EXPECT_EQ(t.action->text(), t.hide_text);
        EXPECT_EQ(t.action->icon().pixmap(32).toImage(), hide);
        EXPECT_FALSE(t.toolbar->isHidden());
    }
}

TEST_F(MainWindowTest, phylogeny_tab_toggle_shows_and_hides_tab) {
    EXPECT_EQ(action("tree_area_action").text(), "Show Phylogeny Tab");
    window->show_tree_area_action_clicked();
    EXPECT_TRUE(tabs().isTabVisible(MainWindow::tree_tab));
    EXPECT_EQ(action("tree_area_action").text(), "Hide Phylogeny Tab");
    window->show_tree_area_action_clicked();
    EXPECT_FALSE(tabs().isTabVisible(MainWindow::tree_tab));
}

TEST_F(MainWindowTest, interval_distribution_entry_follows_the_setting) {
    const QImage z = get_icon("norm_dist_icon").pixmap(32).toImage();
    const QImage t = get_icon("t_dist_icon").pixmap(32).toImage();
    ASSERT_NE(z, t);
    // A reference, so the later checks see each change without fetching the setting again.
    const IntervalDistribution& distribution = workspace().settings.interval_distribution;
    QAction& entry = action("conf_int_action");
    EXPECT_EQ(distribution, IntervalDistribution::normal);
    EXPECT_EQ(entry.text(), "Change Confidence Interval Distribution from Normal to Student's t");
    EXPECT_EQ(entry.icon().pixmap(32).toImage(), z);
    window->change_conf_int_distribution();
    EXPECT_EQ(distribution, IntervalDistribution::student_t);
    EXPECT_EQ(entry.text(), "Change Confidence Interval Distribution from Student's t to Normal");
    EXPECT_EQ(entry.icon().pixmap(32).toImage(), t);
    window->change_conf_int_distribution();
    EXPECT_EQ(distribution, IntervalDistribution::normal);
}

TEST_F(MainWindowTest, a_window_built_from_students_t_settings_starts_with_t) {
    Config config = default_config();
    // The settings spell this value without an apostrophe, while the menu text has "Student's t".
    // Reading must map the stored spelling to the setting, the reverse of what closing writes.
    config.set(CONFIG_CI_DISTRIBUTION, std::string("Students t"));
    config.set(CONFIG_AUTO_UPDATE_CHECK, false);
    MainWindow other(config);
    EXPECT_EQ(other.workspace().settings.interval_distribution, IntervalDistribution::student_t);
    EXPECT_EQ(test::part<QAction>(other, "conf_int_action").text(),
              "Change Confidence Interval Distribution from Student's t to Normal");
    EXPECT_FALSE(test::part<QAction>(other, "auto_update_check_action").isChecked());
}

TEST_F(MainWindowTest, output_blocks_are_paragraphs_of_lines_and_mark_output_unsaved) {
    const QString before = output().toPlainText();
    // The inner lists are the paragraphs and their strings the lines. The text is inserted as
    // HTML, so the tag vanishes and the entity becomes a plain ampersand in the result.
    window->write_multi_output_blocks({{"<h3>Load Data</h3>"}, {"first", "second &amp; third"}});
    EXPECT_FALSE(workspace().output_saved);
    EXPECT_EQ(output().toPlainText(), before + "\nLoad Data\nfirst\nsecond & third");
    // The cursor sits at the first new line so that the pane shows it.
    EXPECT_EQ(output().textCursor().block().text(), "Load Data");
    EXPECT_EQ(output().textCursor().positionInBlock(), 0);
}

TEST_F(MainWindowTest, empty_grid_has_fifteen_rows_and_ten_columns) {
    const DataGridModel& model = test::part<DataGridModel>(*window, "data_model");
    ASSERT_EQ(model.rowCount(), 15);
    ASSERT_EQ(model.columnCount(), 10);
    // Headers count from 1 while model sections count from 0, so section 14 is "Row 15".
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "Row 1");
    EXPECT_EQ(model.headerData(14, Qt::Vertical).toString(), "Row 15");
    EXPECT_EQ(model.headerData(9, Qt::Horizontal).toString(), "Column 10");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "");
}

TEST_F(MainWindowTest, grid_shows_cells_with_data_decimals_and_redraws_when_they_change) {
    window->set_data(small_table());
    const DataGridModel& model = test::part<DataGridModel>(*window, "data_model");
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "B");
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), "s2");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "3");     // whole number
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "3.00");  // real at 2 decimals
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "marine");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "");
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

    ScriptedUser user;
    DialogSeam s = user.seam();
    // Stands in for the number prompt and answers 3, raising the data decimals from 2 to 3, so 3.0
    // changes from "3.00" to "3.000".
    s.number = [](const QString&, const QString&, double) { return std::optional<double>(3); };
    ScopedDialogSeam seam(s);
    const int output_decimals = workspace().settings.output_decimals;
    window->set_data_decimal_places();
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "3.000");
    // Data and output decimals are separate settings; changing one must leave the other as it was.
    EXPECT_EQ(workspace().settings.output_decimals, output_decimals);
}

TEST_F(MainWindowTest, filtered_rows_are_painted_in_row_and_column_colours) {
    window->set_data(small_table());
    // The filter lists the values to leave out. Row s2 holds "marine" in this column and is
    // therefore filtered by its value, while s1 is not touched by this filter.
    workspace().data()->col(0)->set_group_filter({"marine"});
    window->toggle_row(0);  // s1 off by hand
    // The table has rows 0 and 1, so index 2 is the first one out of range and must be ignored.
    window->toggle_row(2);  // past the last row: nothing
    const DataGridModel& model = test::part<DataGridModel>(*window, "data_model");
    const QColor row_color("lightpink");
    const QColor col_color("red");
    const auto background = [&](int r, int c) {
        return model.data(model.index(r, c), Qt::BackgroundRole).value<QColor>();
    };
    EXPECT_EQ(background(0, 0), row_color);
    EXPECT_EQ(background(0, 1), row_color);
    // Only the cell that caused the filtering gets the column colour; the rest of its row gets the
    // row colour. Row 0, switched off by hand, has no such cell and is painted in the row colour
    // throughout.
    EXPECT_EQ(background(1, 0), col_color);  // the offending value
    EXPECT_EQ(background(1, 1), row_color);

    window->clear_filters();
    // Clearing must undo both kinds of filter, so one cell is checked from the row switched off by
    // hand and one from the row filtered by value. An invalid variant means the cell has no
    // special background.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(workspace().data_saved);  // filtering never marks the data unsaved
}

TEST_F(MainWindowTest, chosen_filter_colour_is_kept_as_hex_and_repaints) {
    window->set_data(small_table());
    // A row must be filtered first, otherwise no cell would carry the colour that is checked at
    // the end.
    window->toggle_row(0);
    ScriptedUser user;
    DialogSeam s = user.seam();
    s.color = [](const QColor&) { return QColor(0x12, 0x34, 0x56); };
    ScopedDialogSeam seam(s);
    window->set_filter_row_color();
    EXPECT_EQ(workspace().settings.filtered_row_color, "#123456");
    const DataGridModel& model = test::part<DataGridModel>(*window, "data_model");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(0x12, 0x34, 0x56));
}

TEST_F(MainWindowTest, a_chart_reveals_the_graph_tab_without_switching_to_it) {
    // Starts from a known tab, so an unwanted switch to the graph tab would be noticed.
    tabs().setCurrentIndex(MainWindow::output_tab);
    window->show_figure(std::make_unique<ChartData>());
    EXPECT_TRUE(tabs().isTabVisible(MainWindow::graph_tab));
    EXPECT_EQ(tabs().currentIndex(), MainWindow::output_tab);
    ASSERT_NE(workspace().chart(), nullptr);
    window->show_figure(std::make_unique<ChartData>());
    EXPECT_TRUE(tabs().isTabVisible(MainWindow::graph_tab));

    // Exporting the figure data into a folder that does not exist says which file failed.
    ScriptedUser user;
    // The parent folder is never created, so opening the file for writing fails and the export has
    // to report it. The chart shown above is what gives the command something to export.
    const QString target = dir.filePath("missing/figure.txt");
    user.file_answer = target;
    ScopedDialogSeam seam(user.seam());
    window->export_graph_data();
    EXPECT_EQ(user.titles, QStringList{"Error writing to file"});
}

TEST_F(MainWindowTest, publication_bias_writes_its_report_and_remembers_the_columns_only_after_a_run) {
    EXPECT_TRUE(action("pub_bias_action").isEnabled());
    auto table = std::make_unique<VantricData>();
    for (const char* label : {"study", "E", "V"}) table->add_col(label);
    table->add_row("s1");
    window->set_data(std::move(table));
    // The table stays in place throughout the test, so its column addresses can be compared with
    // the remembered ones after the run.
    const VantricData& data = *workspace().data();
    tabs().setCurrentIndex(MainWindow::data_tab);
    const QString before = output().toPlainText();

    bool finish = false;  // false: cancel in the test's dialog
    ScriptedUser user;
    user.on_dialog = [&finish](QDialog& dialog) {
        if (auto* choice = dynamic_cast<PubBiasTestDialog*>(&dialog)) {
            choice->buttons[1]->click();  // Egger regression
            return choice->result();
        }
        // Casting to a reference throws if some other dialog turns up, so an unexpected one fails
        // the test instead of being answered blindly.
        auto& egger = dynamic_cast<PubBiasOptionsDialog&>(dialog);
        // The columns are chosen even in the run that is then cancelled. This lets the first run
        // show that picking columns is not enough to have them remembered.
        egger.effect_choice.effect_size_box->setCurrentIndex(1);
        egger.effect_choice.variance_box->setCurrentIndex(2);
        if (!finish) return int(QDialog::Rejected);
        egger.accept();
        // Returns what accept left as the dialog's result rather than assuming success, so a
        // refusal by the dialog would reach the command.
        return egger.result();
    };
    ScopedDialogSeam seam(user.seam());

    window->publication_bias_test();
    // A cancelled run must leave no trace: same output, same tab and no remembered effect column.
    EXPECT_EQ(output().toPlainText(), before);
    EXPECT_EQ(tabs().currentIndex(), MainWindow::data_tab);
    EXPECT_EQ(workspace().last_effect_columns().effect, nullptr);

    finish = true;
    window->publication_bias_test();
    EXPECT_TRUE(output().toPlainText().contains("Publication Bias"));
    EXPECT_EQ(tabs().currentIndex(), MainWindow::output_tab);
    // Box indices 1 and 2 correspond to the columns E and V, which are remembered as columns of
    // the current table.
    EXPECT_EQ(workspace().last_effect_columns().effect, data.col(1));
    EXPECT_EQ(workspace().last_effect_columns().variance, data.col(2));
    EXPECT_TRUE(user.titles.isEmpty());
}

TEST_F(MainWindowTest, commands_needing_a_table_warn_when_none_is_loaded) {
    ScriptedUser user;
    ScopedDialogSeam seam(user.seam());
    window->calculate_effect_sizes();
    window->publication_bias_test();
    window->meta_analysis();
    // One warning for each command shows that it stopped there; going on could have led to further
    // boxes.
    EXPECT_EQ(user.titles, (QStringList{"Warning", "Warning", "Warning"}));
}

}  // namespace
}  // namespace vantric
