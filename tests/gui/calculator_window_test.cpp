/*
 * Drives the statistical calculator window through its own widgets and checks what the user would
 * see: labels, log lines, clipboard text and message boxes. Each test gets a fresh window from the
 * fixture, and compute() does the usual round of choosing a conversion, typing the inputs and
 * pressing the button. Questions and error boxes are answered by callbacks in a DialogSeam, which
 * has to be installed before the action that opens the dialog. Results are read back from the log
 * document block by block and from the application's clipboard, which outlives a single window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>

#include <memory>
#include <vector>

#include "gui/calculator/ostrell.h"
#include "gui/calculator/ostrell_about.h"
#include "gui/shell/message_boxes.h"
#include "gui_test_app.h"

namespace vantric {
namespace {

class CalculatorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::gui_test_app();
        window = std::make_unique<Ostrell>();
        // With this attribute on, Qt would delete the window on close and the unique_ptr would
        // then delete it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);  // the test owns it
    }

    // Picks the conversion at `row`, types `inputs` and presses Compute.
    void compute(int row, const std::vector<QString>& inputs) {
        // The row has to be chosen before typing, because changing the conversion empties the
        // input fields.
        window->function_list()->setCurrentRow(row);
        // Inputs fill the fields from index 0 upwards; a field past the end of the list is not
        // touched, so after a change of row it stays empty.
        for (std::size_t i = 0; i < inputs.size(); ++i) window->input_edit(static_cast<int>(i))->setText(inputs[i]);
        window->compute_button()->click();
    }

    QStringList log_lines() const {
        QStringList lines;
        const QTextDocument* doc = window->output_log()->document();
        // Gives one entry per text block, blank ones included, so the empty block at the end of
        // the log shows up as a final "".
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines << b.text();
        return lines;
    }

    std::unique_ptr<Ostrell> window;
};

TEST_F(CalculatorWindow, opens_on_the_first_conversion_with_its_toolbar) {
    EXPECT_EQ(window->windowTitle(), "Statistical Calculator");
    EXPECT_EQ(window->size(), QSize(800, 400));
    EXPECT_EQ(window->decimal_places(), 6);
    ASSERT_EQ(window->function_list()->count(), 28);
    EXPECT_EQ(window->function_list()->item(0)->text(), "Variance → Standard Deviation");
    EXPECT_EQ(window->function_list()->item(27)->text(), "Cohen's d → Hedges' g");
    EXPECT_EQ(window->function_list()->currentRow(), 0);
    EXPECT_EQ(window->input_label(0)->text(), "Variance");
    EXPECT_TRUE(window->input_edit(0)->isEnabled());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(window->input_edit(i)->objectName(), QString("Edit%1").arg(i));
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(window->input_label(i)->text().isEmpty());
        EXPECT_FALSE(window->input_edit(i)->isEnabled());
    }

    const auto toolbars = window->findChildren<QToolBar*>();
    ASSERT_EQ(toolbars.size(), 1);
    EXPECT_FALSE(toolbars[0]->isFloatable());
    EXPECT_FALSE(toolbars[0]->isMovable());
    QStringList entries;
    // A separator becomes "|", and an action without a shortcut keeps the joining space, hence the
    // expected "About " with a blank at its end.
    for (QAction* a : toolbars[0]->actions())
        entries << (a->isSeparator() ? "|" : a->text() + " " + a->shortcut().toString());
    EXPECT_EQ(entries, QStringList({"Exit Ctrl+Q", "|", "Decimal Places Ctrl+D", "|", "Help Ctrl+H", "About "}));
}

TEST_F(CalculatorWindow, selecting_a_conversion_relabels_enables_and_empties_the_rows) {
    window->function_list()->setCurrentRow(18);  // Hedges' g -> Correlation, four fields
    const QStringList four = {"Hedges' g", "Degrees of Freedom", "Experiment Sample Size", "Control Sample Size"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(window->input_label(i)->text(), four[i]);
        EXPECT_TRUE(window->input_label(i)->isEnabled());
        EXPECT_TRUE(window->input_edit(i)->isEnabled());
        // Text goes into all four fields so that the next selection has something to clear, also
        // in the three fields it disables.
        window->input_edit(i)->setText("7");
    }
    window->function_list()->setCurrentRow(4);  // Z-score -> One-tailed Probability, one field
    EXPECT_EQ(window->input_label(0)->text(), "Z-score");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(window->input_edit(i)->text().isEmpty()) << i;
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(window->input_label(i)->text().isEmpty());
        EXPECT_FALSE(window->input_label(i)->isEnabled());
        EXPECT_FALSE(window->input_edit(i)->isEnabled());
    }
}

TEST_F(CalculatorWindow, compute_logs_four_lines_and_copies_the_result) {
    ScopedDialogSeam seam({});
    // sqrt(2.25) = 1.5 at six places; the blanks around the input are logged as typed.
    compute(0, {"  2.25 "});
    EXPECT_EQ(log_lines(), QStringList({"Variance → Standard Deviation", "» Variance =   2.25 ",
                                        "→ Standard Deviation = 1.500000", ""}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1.500000");
    const QTextBlock name = window->output_log()->document()->begin();
    // Character format belongs to a fragment, so the check takes the first fragment of a block:
    // the conversion's name is bold, the input line below it is not.
    EXPECT_EQ(name.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_NE(name.next().begin().fragment().charFormat().fontWeight(), QFont::Bold);

    // A second result follows the first; 4 / sqrt(18) = 0.9428090...
    compute(23, {"2", "18", "10", "10"});
    const QStringList lines = log_lines();
    // The first result left 4 lines, the last one blank; the second adds a name, four inputs, a
    // result and a new blank, which makes 4 + 7 = 11. The old blank line stays as the gap between
    // the two, so the second result starts at index 4.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.mid(4),
              QStringList({"t-Statistic → Cohen's d", "» t-Statistic = 2", "» Degrees of Freedom = 18",
                           "» Experiment Sample Size = 10", "» Sample Size = 10", "→ Cohen's d = 0.942809", ""}));
}

TEST_F(CalculatorWindow, decimal_places_come_from_the_dialog_and_cancel_keeps_them) {
    // The callback captures this by reference, so changing it later changes the next reply. It
    // starts as an engaged optional holding 0, which is a real answer and must not be taken for
    // Cancel.
    std::optional<double> answer = 0;
    QString asked;
    DialogSeam s;
    s.number = [&](const QString& title, const QString& label, double value) {
        asked = title + "|" + label + "|" + QString::number(value);
        return answer;
    };
    ScopedDialogSeam seam(s);
    window->set_decimal_places();
    EXPECT_EQ(asked, "Decimals|Number of Decimal Places|6");
    EXPECT_EQ(window->decimal_places(), 0);
    // An empty optional stands for Cancel, so the 0 from the first dialog has to survive.
    answer.reset();
    window->set_decimal_places();
    EXPECT_EQ(window->decimal_places(), 0);

    // Two-tailed p of 1.96 is 0.04999... which shows as 0 with no decimals.
    compute(5, {"1.96"});
    // Index 2 is the result, after the name and the single input. value() returns an empty string
    // when the index is out of range, so a short log fails the comparison instead of stopping the
    // run.
    EXPECT_EQ(log_lines().value(2), "→ Two-tailed Probability (p) = 0");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "0");
}

TEST_F(CalculatorWindow, invalid_or_undefined_input_shows_one_error_box_and_logs_nothing) {
    struct Case {
        int row;
        std::vector<QString> inputs;
        QString message;
    };
    // The first case has two bad inputs that must share one box, with a blank line between their
    // messages; "2.0" is refused because the size must be written as an integer. The second sits
    // exactly on the excluded bound, r = 1.
    const Case cases[] = {
        {1,
         {"-1", "2.0"},
         "Invalid Standard Error: -1\n"
         "Standard Error must be a real number greater or equal to zero.\n\n"
         "Invalid Sample Size: 2.0\n"
         "Sample Size must be an integer greater or equal to two."},
        {24,
         {"1"},
         "Invalid Correlation (r): 1\n"
         "Correlation (r) must be a real number strictly between negative one and one."},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<MessageKind, QString>> boxes;
        DialogSeam s;
        s.message = [&](MessageKind kind, const QString& title, const QString& text) {
            boxes.emplace_back(kind, title + "|" + text);
            return VANTRIC_YES;
        };
        ScopedDialogSeam seam(s);
        // A known text on the clipboard shows that a refused computation copies nothing; an
        // earlier result left there could hide a stray copy.
        QGuiApplication::clipboard()->setText("untouched");
        compute(c.row, c.inputs);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, MessageKind::critical);
        EXPECT_EQ(boxes[0].second, "Error|" + c.message);
        EXPECT_TRUE(window->output_log()->toPlainText().isEmpty());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
        EXPECT_EQ(window->input_edit(0)->text(), c.inputs[0]);  // kept for correcting
    }
}

TEST_F(CalculatorWindow, about_box_is_built_once_and_shown_without_blocking) {
    window->show_about();
    OstrellAbout* about = window->about_box();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->windowTitle(), "About Statistical Calculator");
    EXPECT_EQ(about->size(), QSize(300, 150));
    QStringList texts;
    for (QLabel* label : about->findChildren<QLabel*>()) texts << label->text();
    // The comparison covers the order of the labels as well as their texts, so adding or moving a
    // label in the box changes this list.
    EXPECT_EQ(texts,
              QStringList({"Vantric", "Statistical Calculator", "3.0.17", QStringLiteral(VANTRIC_AUTHOR_CREDIT)}));
    about->findChild<QPushButton*>()->click();
    EXPECT_FALSE(about->isVisible());
    window->show_about();
    // The same pointer after closing and showing again means that the button hides the box and
    // does not destroy it.
    EXPECT_EQ(window->about_box(), about);
}

}  // namespace
}  // namespace vantric
