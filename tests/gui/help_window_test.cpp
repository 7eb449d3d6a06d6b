// The help window: every way of asking for help lands on its topic's anchor in the program's own
// window (never silently in a browser that may not exist), links, back and forward, the find box,
// "Open in Browser", and a window that stays usable beside a modal dialog.
#include "gui_test_app.h"

#include "core/analysis/analysis_descriptors.h"
#include "core/data/table.h"
#include "core/pubbias/pub_bias_tests.h"
#include "gui/analysis/extra_dialogs.h"
#include "gui/analysis/multilevel_dialog.h"
#include "gui/analysis/structure_dialogs.h"
#include "gui/calculator/ostrell.h"
#include "gui/pubbias/pub_bias_dialogs.h"
#include "gui/shell/help_window.h"
#include "gui/shell/icons.h"
#include "gui/shell/main_window.h"
#include "gui/shell/message_boxes.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <QWindow>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace vantric {
namespace {

QString qstr(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The position of the text that carries anchor `name` (an element's id), or -1.
int anchor_position(const QTextDocument& document, const QString& name) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.charFormat().anchorNames().contains(name)) return block.position();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(name)) return it.fragment().position();
        }
    }
    return -1;
}

// The middle of the first link to `href` on the page, or -1.
int link_position(const QTextDocument& document, const QString& href) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().anchorHref() == href) return f.position() + f.length() / 2;
        }
    }
    return -1;
}

QPushButton* help_button(const QWidget& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "Help") return button;
    return nullptr;
}

void press(QWidget& target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&target, &event);
}

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::gui_test_app();
        install_help_key();
    }
    void TearDown() override {
        if (HelpWindow* help = help_window()) delete help;
    }

    HelpWindow& help() {
        HelpWindow* window = help_window();
        if (!window) throw std::logic_error("no help window");
        return *window;
    }

    // Where the help window stands: the page's file name and its anchor.
    std::string shown() {
        const QUrl url = help().browser()->source();
        return (url.fileName() + (url.hasFragment() ? "#" + url.fragment() : QString())).toStdString();
    }

    // Whether the text at the anchor is in view (the page was scrolled to it).
    bool anchor_in_view(const QString& name) {
        QTextBrowser* browser = help().browser();
        const int at = anchor_position(*browser->document(), name);
        if (at < 0) return false;
        QTextCursor cursor(browser->document());
        cursor.setPosition(at);
        return browser->viewport()->rect().contains(browser->cursorRect(cursor).center());
    }

    std::vector<QUrl> browser_requests;
    bool browser_opens = false;
    ScopedUrlOpener opener{[this](const QUrl& url) {
        browser_requests.push_back(url);
        return browser_opens;
    }};
};

std::unique_ptr<VantricData> studies() {
    auto data = std::make_unique<VantricData>();
    for (const char* label : {"label", "E", "V", "N", "taxon"}) data->add_col(label);
    for (int i = 0; i < 3; ++i) {
        data->add_row();
        data->add_value(i, 1, 0.1 * (i + 1));
        data->add_value(i, 2, 0.04);
        data->add_value(i, 3, 10.0 + i);
    }
    return data;
}

// Each analysis's and each test's dialogs, by every way of asking: the Help button, F1 and Ctrl+H
// on a widget inside. No browser is asked for.
TEST_F(HelpWindowTest, every_dialogs_help_opens_its_rows_anchor_in_view) {
    const auto data = studies();
    struct Dialog {
        std::unique_ptr<HelpDialog> dialog;
        QString topic;
    };
    std::vector<Dialog> dialogs;
    for (const AnalysisDescriptor& row : analysis_descriptors()) {
        if (row.structure == MULTILEVEL_MA) {
            dialogs.push_back({std::make_unique<MultilevelDialog>(*data, nullptr, nullptr), qstr(row.help_topic)});
            continue;
        }
        dialogs.push_back(
            {std::make_unique<AnalysisStructureDialog>(row, *data, nullptr, nullptr), qstr(row.help_topic)});
        dialogs.push_back({std::make_unique<AnalysisExtraDialog>(row), qstr(row.help_topic)});
    }
    for (const PubBiasDescriptor& test : pub_bias_descriptors())
        dialogs.push_back(
            {std::make_unique<PubBiasOptionsDialog>(test, *data, nullptr, nullptr), qstr(test.help_topic)});
    ASSERT_GE(dialogs.size(), 20u);

    const std::vector<std::pair<const char*, std::function<void(HelpDialog&)>>> ways = {
        {"Help button", [](HelpDialog& d) { help_button(d)->click(); }},
        {"F1", [](HelpDialog& d) { press(*d.findChildren<QWidget*>().first(), Qt::Key_F1); }},
        {"Ctrl+H", [](HelpDialog& d) { press(*d.findChildren<QWidget*>().first(), Qt::Key_H, Qt::ControlModifier); }},
    };
    for (Dialog& d : dialogs) {
        const std::string name = d.dialog->windowTitle().toStdString() + " #" + d.topic.toStdString();
        ASSERT_NE(help_button(*d.dialog), nullptr) << name;
        d.dialog->show();
        for (const auto& [way, ask] : ways) {
            // From the top of the main page each time, so that landing on the anchor is the ask's doing.
            if (help_window()) help().show_page(QUrl(help_url("vantric")));
            ask(*d.dialog);
            ASSERT_NE(help_window(), nullptr) << name << " " << way;
            EXPECT_TRUE(help().isVisible()) << name << " " << way;
            EXPECT_EQ(shown(), "vantric_help.html#" + d.topic.toStdString()) << name << " " << way;
            EXPECT_GE(anchor_position(*help().browser()->document(), d.topic), 0) << name << ": no such anchor";
            EXPECT_TRUE(anchor_in_view(d.topic)) << name << " " << way;
        }
        d.dialog->hide();
    }
    EXPECT_TRUE(browser_requests.empty());
}

// The main window's Help entry (Ctrl+H through its shortcut, F1 in the grid) opens the main page,
// About Localization its topic; the calculator's Ctrl+H its own page. One window throughout.
TEST_F(HelpWindowTest, main_window_and_calculator_open_their_pages_in_one_window) {
    QTemporaryDir dir;
    MainWindow window(test::offline_config(), std::filesystem::path(dir.path().toStdString()) / "vantric.config");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
    ASSERT_NE(help_window(), nullptr);
    HelpWindow* first = help_window();
    EXPECT_EQ(shown(), "vantric_help.html");
    EXPECT_EQ(help().browser()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(help().windowTitle(), "Vantric Help");

    test::part<QAction>(window, "localization_action").trigger();
    EXPECT_EQ(shown(), "vantric_help.html#localization");
    EXPECT_TRUE(anchor_in_view("localization"));
    press(test::part<QWidget>(window, "data_area"), Qt::Key_F1);
    EXPECT_EQ(shown(), "vantric_help.html");

    Ostrell calculator;
    calculator.show();
    calculator.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&calculator));
    QTest::keyClick(&calculator, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(shown(), "ostrell_help.html");
    EXPECT_EQ(help_window(), first);
    EXPECT_TRUE(browser_requests.empty());
}

TEST_F(HelpWindowTest, links_back_and_forward_retrace_the_pages) {
    open_help("trim_fill");
    QTextBrowser* browser = help().browser();
    EXPECT_FALSE(help().back_button()->isEnabled());
    open_help("funnel_plot");
    EXPECT_TRUE(help().back_button()->isEnabled());
    EXPECT_FALSE(help().forward_button()->isEnabled());

    // A click on the link to the calculator's page, where the user sees it.
    const int link = link_position(*browser->document(), "ostrell_help.html");
    ASSERT_GE(link, 0);
    QTextCursor cursor(browser->document());
    cursor.setPosition(link);
    browser->setTextCursor(cursor);
    browser->ensureCursorVisible();
    const QPoint at = browser->cursorRect(cursor).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(shown(), "ostrell_help.html");
    EXPECT_EQ(help().windowTitle(), browser->documentTitle());
    EXPECT_TRUE(help().windowTitle().contains("Calculator")) << help().windowTitle().toStdString();

    help().back_button()->click();
    EXPECT_EQ(shown(), "vantric_help.html#funnel_plot");
    help().back_button()->click();
    EXPECT_EQ(shown(), "vantric_help.html#trim_fill");
    EXPECT_TRUE(anchor_in_view("trim_fill"));
    EXPECT_FALSE(help().back_button()->isEnabled());
    help().forward_button()->click();
    EXPECT_EQ(shown(), "vantric_help.html#funnel_plot");
    EXPECT_TRUE(help().forward_button()->isEnabled());

    // Asked again for the topic it shows, after the reader scrolled away: back in view.
    browser->verticalScrollBar()->setValue(0);
    ASSERT_FALSE(anchor_in_view("funnel_plot"));
    open_help("funnel_plot");
    EXPECT_TRUE(anchor_in_view("funnel_plot"));
    EXPECT_TRUE(browser_requests.empty());
}

// The pages' 256-pixel icons show at the sizes their style sheet gives them, on both pages.
TEST_F(HelpWindowTest, pictures_show_at_the_style_sheets_sizes) {
    for (const char* page : {"vantric", "ostrell"}) {
        open_help(page);
        QList<double> sides;
        const QTextDocument& document = *help().browser()->document();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat()) continue;
                const QTextImageFormat image = format.toImageFormat();
                EXPECT_EQ(image.width(), image.height()) << image.name().toStdString();
                sides.append(image.width());
                // The masthead's picture comes first.
                const double expected = sides.size() == 1 ? 64 : block.blockFormat().headingLevel() > 0 ? 32 : 20;
                EXPECT_EQ(image.width(), expected) << page << " " << image.name().toStdString();
            }
        }
        EXPECT_GE(sides.size(), 4) << page;
    }
}

TEST_F(HelpWindowTest, find_steps_through_every_match_and_wraps_round) {
    open_help("vantric");
    QTextBrowser* browser = help().browser();
    // Counted independently of the search: "Egger" in the page's text, any case.
    const QString word = "egger";
    const int expected = int(browser->toPlainText().count(word, Qt::CaseInsensitive));
    ASSERT_GE(expected, 3);

    QTest::keyClicks(help().find_box(), word);
    ASSERT_TRUE(browser->textCursor().hasSelection());
    const int first = browser->textCursor().selectionStart();
    EXPECT_EQ(browser->textCursor().selectedText().toLower(), word);
    QList<int> seen{first};
    for (int i = 0; i < expected; ++i) {
        ASSERT_TRUE(help().find_next());
        seen.append(browser->textCursor().selectionStart());
    }
    // Each match once, in order, then round to the first again.
    EXPECT_EQ(seen.last(), first);
    for (int i = 1; i + 1 < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << i;
    EXPECT_EQ(QSet<int>(seen.begin(), seen.end()).size(), expected);

    // Previous from the first match goes round to the last one.
    ASSERT_TRUE(help().find_previous());
    EXPECT_EQ(browser->textCursor().selectionStart(), seen[expected - 1]);
    EXPECT_TRUE(help().notice()->isHidden());

    // A text the page lacks: said, and the match shown stays.
    const int kept = browser->textCursor().selectionStart();
    help().find_box()->setText("zqxwv");
    EXPECT_FALSE(help().find_next());
    EXPECT_FALSE(help().notice()->isHidden());
    EXPECT_TRUE(help().notice()->text().contains("zqxwv"));
    EXPECT_EQ(browser->textCursor().selectionStart(), kept);

    // Opened at a topic, the search starts where the reader is, not in the contents above.
    browser->moveCursor(QTextCursor::Start);  // as on a page just opened
    open_help("trim_fill");
    help().find_box()->clear();
    QTest::keyClicks(help().find_box(), "funnel");
    ASSERT_EQ(browser->textCursor().selectedText().toLower(), "funnel");
    EXPECT_GE(browser->textCursor().selectionStart(), anchor_position(*browser->document(), "trim_fill"));
}

// The button is the one way to the browser: the same page and anchor; a failure is said, with the
// address, in the window.
TEST_F(HelpWindowTest, open_in_browser_asks_for_the_page_shown_and_says_when_none_opens) {
    open_help("saving_output");
    EXPECT_TRUE(browser_requests.empty());
    EXPECT_TRUE(help().notice()->isHidden());

    help().open_in_browser_button()->click();
    ASSERT_EQ(browser_requests.size(), 1u);
    EXPECT_EQ(browser_requests[0], QUrl(help_url("saving_output")));
    EXPECT_EQ(browser_requests[0].scheme(), "file");
    EXPECT_FALSE(help().notice()->isHidden());
    EXPECT_TRUE(help().notice()->text().contains(browser_requests[0].toString()));

    browser_opens = true;
    help().open_in_browser_button()->click();
    ASSERT_EQ(browser_requests.size(), 2u);
    EXPECT_TRUE(help().notice()->isHidden());
}

// Whether a window is blocked by a modal one, as the window system tells it.
class BlockWatch : public QObject {
public:
    explicit BlockWatch(QWidget& window) { window.installEventFilter(this); }
    bool blocked = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowBlocked) blocked = true;
        if (event->type() == QEvent::WindowUnblocked) blocked = false;
        return false;
    }
};

// A modal dialog blocks every window shown before it; its Help must still give a help window the
// user can work in, without blocking the dialog, and after the dialog the main window too.
TEST_F(HelpWindowTest, help_from_a_modal_dialog_is_usable_and_blocks_nothing) {
    QTemporaryDir dir;
    MainWindow window(test::offline_config(), std::filesystem::path(dir.path().toStdString()) / "vantric.config");
    window.show();
    open_help("vantric");  // already open before the dialog, as a user may have it
    BlockWatch help_watch(help());
    BlockWatch main_watch(window);
    HelpDialog dialog(&window, QStringLiteral("grouped_analysis"));
    add_help_button(&dialog);
    BlockWatch dialog_watch(dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(help_watch.blocked);  // what the dialog does to a window shown before it
    ASSERT_TRUE(main_watch.blocked);

    help_button(dialog)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), "vantric_help.html#grouped_analysis");
    EXPECT_TRUE(help().isVisible());
    EXPECT_FALSE(help_watch.blocked);
    EXPECT_FALSE(dialog_watch.blocked);
    EXPECT_TRUE(main_watch.blocked);

    dialog.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(main_watch.blocked);
    EXPECT_FALSE(help_watch.blocked);
}

}  // namespace
}  // namespace vantric
