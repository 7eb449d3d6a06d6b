// The Draw menu: its five dialogs (texts, preselection, the histogram's enablement and bin check),
// the dialog functions answered through the seam, and the window's Draw entries.

#include "gui_test_app.h"

#include "core/charts/chart_data.h"
#include "core/charts/histogram_chart.h"
#include "core/data/table.h"
#include "gui/charts/draw_commands.h"
#include "gui/charts/draw_dialogs.h"
#include "gui/charts/edit_figure_dialog.h"
#include "gui/charts/figure_edit_controls.h"
#include "gui/shell/main_window.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/workspace.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vantric {
namespace {

// label, E (log-transformed effect with V as its variance), V, n, text.
std::unique_ptr<VantricData> table() {
    // Three rows over five columns: 0 label, 1 E, 2 V, 3 n, 4 text. The same numbers serve as list
    // indexes in the dialogs, so adding or moving a column here shifts every setCurrentIndex and
    // col() call below.
    auto data = std::make_unique<VantricData>();
    for (const char* label : {"label", "E", "V", "n", "text"}) data->add_col(label);
    const double e[] = {0.1, 0.5, 0.9};
    for (int i = 0; i < 3; ++i) {
        data->add_row();
        data->add_value(i, 1, e[i]);
        data->add_value(i, 2, 0.04);
        data->add_value(i, 3, 20LL);
        data->add_value(i, 4, std::string("word"));
    }
    return data;
}

// findChildren searches the whole widget tree, so texts inside nested panels are found too, and
// hidden widgets count as well. Entries of combo boxes and line edits are not collected.
QStringList shown_texts(const QDialog& dialog) {
    QStringList out;
    for (const QLabel* l : dialog.findChildren<QLabel*>()) out << l->text();
    for (const QGroupBox* g : dialog.findChildren<QGroupBox*>()) out << g->title();
    for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) out << b->text();
    return out;
}

TEST(DrawDialogs, titles_texts_help_topics_and_preselection) {
    test::gui_test_app();
    auto data = table();
    // Effect column, variance column, log flag. The pointers refer to columns owned by data, so
    // data has to outlive every dialog built from this.
    const LastEffectColumns last{data->col(1), data->col(2), false};
    struct Case {
        std::unique_ptr<DrawDialog> dialog;
        const char* title;
        const char* help;
        QStringList texts;
    };
    // The order matters: the checks after the loop pick dialogs by index, 0 scatter, 1 normal
    // quantile, 2 radial, 3 histogram, 4 forest.
    Case cases[] = {
        {std::make_unique<MetaAnalysisDrawScatterDialog>(*data), "Scatter Plot", "scatter_plot",
         QStringList{"Data for X-axis", "Data for Y-axis"}},
        {std::make_unique<MetaAnalysisDrawNormalQuantileDialog>(*data, last), "Normal Quantile Plot",
         "normal_quantile_plot", QStringList{"Effect Size", "Effect Size Variance"}},
        {std::make_unique<MetaAnalysisDrawRadialDialog>(*data, last), "Galbraith (Radial) Plot", "galbraith_plot",
         QStringList{"Effect Size", "Effect Size Variance", "Log Transformed Measure"}},
        {std::make_unique<MetaAnalysisDrawHistogramDialog>(*data, last), "Weighted Histogram", "weighted_histogram",
         QStringList{"Effect Size", "Number of Bins", "Weighting", "No Weighting", "Inverse Variance", "Sample Size"}},
        {std::make_unique<MetaAnalysisDrawForestDialog>(*data, last), "Forest Plot", "forest_plot",
         QStringList{"Effect Size", "Effect Size Variance"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.dialog->windowTitle(), c.title);
        EXPECT_EQ(c.dialog->help_topic(), c.help) << c.title;
        QStringList expected = c.texts;
        expected << c.title;  // the bold title over the panel
        const QStringList shown = shown_texts(*c.dialog);
        // Only containment is checked, so further texts such as button captions do not fail the
        // test.
        for (const QString& t : expected) EXPECT_TRUE(shown.contains(t)) << c.title << ": " << t.toStdString();
        // only the radial dialog asks about logs
        EXPECT_EQ(shown.contains("Log Transformed Measure"), std::string(c.title) == "Galbraith (Radial) Plot");
        EXPECT_FALSE(c.dialog->windowIcon().isNull()) << c.title;
    }
    // Scatter: both lists offer every column and start at the first.
    auto& scatter = dynamic_cast<MetaAnalysisDrawScatterDialog&>(*cases[0].dialog);
    // Five entries for label, E, V, n and text: columns without numbers are offered as well.
    EXPECT_EQ(scatter.x_box->count(), 5);
    EXPECT_EQ(scatter.x_column(), data->col(0));
    EXPECT_EQ(scatter.y_column(), data->col(0));
    // The effect dialogs preselect the remembered columns.
    for (int i : {1, 2, 4}) {
        // Index 3, the histogram, is left out because its second list holds weights and has a test
        // of its own. The reference cast throws if a dialog is of another type, which fails the
        // test.
        auto& d = dynamic_cast<DrawEffectDialog&>(*cases[i].dialog);
        EXPECT_EQ(d.effect_choice.effect_column(), data->col(1)) << i;
        EXPECT_EQ(d.effect_choice.variance_column(), data->col(2)) << i;
    }
    // The radial log box sits below the variance list.
    auto& radial = dynamic_cast<MetaAnalysisDrawRadialDialog&>(*cases[2].dialog);
    // indexOf gives -1 for a widget that is not in the layout, so the comparison below also fails
    // if the log box ends up in some other panel.
    const QLayout* panel = radial.effect_choice.variance_box->parentWidget()->layout();
    ASSERT_NE(panel, nullptr);
    EXPECT_GT(panel->indexOf(radial.effect_choice.log_transform_box),
              panel->indexOf(radial.effect_choice.variance_box));
}

TEST(DrawDialogs, radial_log_box_follows_the_remembered_effect_column) {
    test::gui_test_app();
    auto data = table();
    // Effect and variance columns are given but the log flag is false, so a remembered column
    // alone must not tick the box.
    MetaAnalysisDrawRadialDialog plain(*data, {data->col(1), data->col(2), false});
    EXPECT_FALSE(plain.effect_choice.log_transform_box->isChecked());
    // a remembered log flag ticks the box even when its table was replaced (no column preselected)
    MetaAnalysisDrawRadialDialog logged(*data, {nullptr, nullptr, true});
    EXPECT_TRUE(logged.effect_choice.log_transform_box->isChecked());
}

TEST(DrawDialogs, histogram_weight_list_follows_the_weighting_and_preselects_the_variance) {
    test::gui_test_app();
    auto data = table();
    // One dialog goes through no weighting, inverse variance, sample size and back to none, so
    // each step starts from the state the one before it left.
    MetaAnalysisDrawHistogramDialog dialog(*data, {data->col(1), data->col(2), false});
    EXPECT_EQ(dialog.bins->box->text(), "10");
    EXPECT_TRUE(dialog.no_weighting_button->isChecked());
    // The histogram reuses the variance list of the effect panel as its weight list, under an
    // object name of its own.
    QComboBox* weight = dialog.effect_choice.variance_box;
    EXPECT_EQ(weight->objectName(), "weight_box");
    EXPECT_FALSE(weight->isEnabled()) << "disabled from the start";
    EXPECT_EQ(dialog.effect_column(), data->col(1));
    EXPECT_EQ(dialog.weighting(), WEIGHT_NONE);
    // Null although the list already stands on index 2: the weighting decides whether the list
    // counts, not its current entry.
    EXPECT_EQ(dialog.weight_column(), nullptr);
    EXPECT_EQ(weight->currentIndex(), 2) << "the remembered variance column is preselected";

    // V is already preselected, so choosing inverse variance yields a weight column without
    // touching the list.
    dialog.inverse_variance_button->setChecked(true);
    EXPECT_TRUE(weight->isEnabled());
    EXPECT_EQ(dialog.weighting(), WEIGHT_INVVAR);
    EXPECT_EQ(dialog.weight_column(), data->col(2));
    dialog.sample_size_button->setChecked(true);
    EXPECT_TRUE(weight->isEnabled());
    // Index 3 is n. The test picks it by hand and makes no claim about where the list stands right
    // after the switch to sample size.
    weight->setCurrentIndex(3);
    EXPECT_EQ(dialog.weighting(), WEIGHT_N);
    EXPECT_EQ(dialog.weight_column(), data->col(3));
    dialog.no_weighting_button->setChecked(true);
    EXPECT_FALSE(weight->isEnabled());
    EXPECT_EQ(dialog.weight_column(), nullptr) << "a list left on a column does not count without weighting";

    // Without a remembered column the lists start at the first column.
    MetaAnalysisDrawHistogramDialog fresh(*data, {});
    // Index 0 is the label column; with nothing remembered the dialog does not look for a numeric
    // one.
    EXPECT_EQ(fresh.effect_column(), data->col(0));
}

TEST(DrawDialogs, histogram_ok_refuses_an_unusable_bin_count_and_marks_the_box) {
    test::gui_test_app();
    auto data = table();
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"", false},      // emptied while editing
        {"0", false},     // below 1
        {"1001", false},  // above 1000
        {"2.5", false},   // not whole
        {"1", true},     {"1000", true}, {"25", true},
    };
    // A new dialog for each case keeps the mark and the result of one text from leaking into the
    // next.
    for (const Case& c : cases) {
        MetaAnalysisDrawHistogramDialog dialog(*data, {});
        dialog.bins->box->setText(c.text);
        // Called directly, without showing the dialog. A QDialog's result starts as Rejected, so a
        // refused OK can be told from an accepted one by result() alone.
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.text;
        // An unmarked box has an empty style sheet, so being empty must go together with being
        // accepted.
        EXPECT_EQ(dialog.bins->box->styleSheet().isEmpty(), c.accepted) << c.text;
        // The count is read only after an accepted OK; the limits 1 and 1000 themselves must come
        // back unchanged.
        if (c.accepted) {
            EXPECT_EQ(dialog.bin_count(), QString(c.text).toInt());
        }
    }
}

// ---- the dialog functions, answered through the seam ----

struct Answers {
    // Plays the user in each dialog and returns its result code. Left empty, every dialog counts
    // as cancelled.
    std::function<int(QDialog&)> on_dialog;
    QStringList boxes;  // "title|text" of every message box
    // The lambdas hold this, so the Answers object must stay in place for as long as the seam is
    // installed. on_dialog is looked up at each call, which lets a test swap it while the seam is
    // active.
    DialogSeam seam() {
        DialogSeam s;
        s.dialog = [this](QDialog& d) { return on_dialog ? on_dialog(d) : int(QDialog::Rejected); };
        s.message = [this](MessageKind kind, const QString& title, const QString& text) {
            // Any box other than a critical one fails the test, even if its text is right.
            EXPECT_EQ(kind, MessageKind::critical);
            boxes << title + "|" + text;
            return VANTRIC_CANCEL;
        };
        return s;
    }
};

// Goes through the dialog's own accept() and hands back what came of it, so an OK the dialog
// refuses is reported as Rejected and not as a success.
int press_ok(QDialog& d) {
    d.accept();
    return d.result();
}

TEST(DrawCommands, cancel_draws_nothing_and_says_nothing) {
    test::gui_test_app();
    auto data = table();
    // on_dialog stays empty, so each dialog is rejected. A null chart alone would not prove a
    // cancel, since unusable data gives null as well; the empty list of boxes tells the two apart.
    Answers answers;
    ScopedDialogSeam seam(answers.seam());
    EXPECT_EQ(draw_scatter_dialog(nullptr, *data), nullptr);
    EXPECT_EQ(draw_normal_quantile_dialog(nullptr, *data, {}), nullptr);
    EXPECT_EQ(draw_radial_dialog(nullptr, *data, {}), nullptr);
    EXPECT_EQ(draw_histogram_dialog(nullptr, *data, {}), nullptr);
    EXPECT_EQ(draw_forest_dialog(nullptr, *data, {}, 0.05), nullptr);
    EXPECT_TRUE(answers.boxes.isEmpty());
}

TEST(DrawCommands, a_text_column_gives_the_error_box_for_every_plot) {
    test::gui_test_app();
    auto data = table();
    // Remembering the text column as the effect makes the effect dialogs preselect it, so pressing
    // OK at once is enough to run into unusable data.
    const LastEffectColumns text_column{data->col(4), data->col(2), false};
    Answers answers;
    answers.on_dialog = [&data](QDialog& d) {
        // The scatter dialog has its own lists; put the text column on the y axis.
        if (auto* scatter = dynamic_cast<MetaAnalysisDrawScatterDialog*>(&d)) scatter->y_box->setCurrentIndex(4);
        return press_ok(d);
    };
    ScopedDialogSeam seam(answers.seam());
    EXPECT_EQ(draw_scatter_dialog(nullptr, *data), nullptr);
    EXPECT_EQ(draw_normal_quantile_dialog(nullptr, *data, text_column), nullptr);
    EXPECT_EQ(draw_radial_dialog(nullptr, *data, text_column), nullptr);
    EXPECT_EQ(draw_histogram_dialog(nullptr, *data, text_column), nullptr);
    EXPECT_EQ(draw_forest_dialog(nullptr, *data, text_column, 0.05), nullptr);
    const QString box = "Error|No valid data found for given options.";
    // Comparing the whole list pins one box for each of the five calls, and would also catch a
    // second box from a single failure.
    EXPECT_EQ(answers.boxes, (QStringList{box, box, box, box, box}));
}

TEST(DrawCommands, ok_draws_each_plot_from_the_chosen_columns) {
    test::gui_test_app();
    auto data = table();
    const LastEffectColumns last{data->col(1), data->col(2), false};
    Answers answers;
    // One handler serves all five dialogs. The pointer casts give null for other types, so each
    // edit reaches only its own dialog and the rest are accepted as preselected.
    answers.on_dialog = [](QDialog& d) {
        if (auto* scatter = dynamic_cast<MetaAnalysisDrawScatterDialog*>(&d)) {
            // Index 3 is n for x and index 1 is E for y, which the caption names with y first: "E
            // vs. n".
            scatter->x_box->setCurrentIndex(3);
            scatter->y_box->setCurrentIndex(1);
        }
        if (auto* histogram = dynamic_cast<MetaAnalysisDrawHistogramDialog*>(&d)) {
            histogram->bins->box->setText("4");
            // V is preselected in the weight list, so the button alone makes the counts weighted,
            // as the axis label shows below.
            histogram->inverse_variance_button->setChecked(true);
        }
        if (auto* radial = dynamic_cast<MetaAnalysisDrawRadialDialog*>(&d))
            radial->effect_choice.log_transform_box->setChecked(true);
        return press_ok(d);
    };
    ScopedDialogSeam seam(answers.seam());
    const auto scatter = draw_scatter_dialog(nullptr, *data);
    ASSERT_NE(scatter, nullptr);
    EXPECT_EQ(scatter->caption_text(), "Scatter plot of E vs. n.");
    const auto histogram = draw_histogram_dialog(nullptr, *data, last);
    ASSERT_NE(histogram, nullptr);
    EXPECT_EQ(histogram->y_label, "Weighted Count");
    // The 4 typed into the bins box has to arrive as four counts. The cast throws if the first
    // element is no histogram.
    EXPECT_EQ(dynamic_cast<const HistogramData&>(*histogram->data.front()).counts.size(), 4u);
    const auto radial = draw_radial_dialog(nullptr, *data, last);
    ASSERT_NE(radial, nullptr);
    // log labels: the title of a label without "ln " is wrapped
    const auto& labels = dynamic_cast<const AnnotationData&>(*radial->data.at(3));
    // The remembered log flag is false, so this label can only come from the box ticked in the
    // handler.
    EXPECT_EQ(labels.annotations.back(), "exp(E)");
    ASSERT_NE(draw_normal_quantile_dialog(nullptr, *data, last), nullptr);
    const auto forest = draw_forest_dialog(nullptr, *data, last, 0.5);
    ASSERT_NE(forest, nullptr);
    EXPECT_NE(forest->caption_text().find("Forest plot of individual effect sizes"), std::string::npos);
    EXPECT_TRUE(answers.boxes.isEmpty());
}

// ---- the window ----

class DrawWindowTest : public ::testing::Test {
protected:
    // The application must exist before the first widget. The config path lies in the temporary
    // folder, so no settings are shared between tests.
    void SetUp() override {
        test::gui_test_app();
        window = std::make_unique<MainWindow>(test::offline_config(),
                                              std::filesystem::path(dir.path().toStdString()) / "vantric.config");
    }
    QTabWidget& tabs() { return test::part<QTabWidget>(*window, "main_area"); }

    // Declared before the window on purpose: members are destroyed in reverse order, so the window
    // is gone before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

TEST_F(DrawWindowTest, draw_entries_are_enabled_and_do_nothing_without_a_table) {
    // No table is set in this test. The handler counts and rejects, so a dialog opened by mistake
    // shows up as a number and does not block the run.
    int dialogs = 0;
    DialogSeam s;
    s.dialog = [&dialogs](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    ScopedDialogSeam seam(s);
    for (const char* name :
         {"scatter_action", "histogram_action", "forest_action", "normal_quantile_action", "radial_action"}) {
        QAction& action = test::part<QAction>(*window, name);
        EXPECT_TRUE(action.isEnabled()) << name;
        // trigger() does nothing on a disabled action, so the check above is what gives the zero
        // count below its meaning.
        action.trigger();
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(window->workspace().chart(), nullptr);
}

TEST_F(DrawWindowTest, a_drawn_chart_shows_in_the_graph_tab_and_leaves_the_remembered_columns) {
    window->set_data(table());
    // Taken from the workspace after set_data, so that the column pointers compared below belong
    // to the table the window really uses.
    const VantricData& data = *window->workspace().data();
    window->workspace().remember_effect_columns(data.col(1), data.col(2));
    // Starting on the data tab makes the later switch to the graph tab visible.
    tabs().setCurrentIndex(MainWindow::data_tab);

    Answers answers;
    QString seen;
    answers.on_dialog = [&seen](QDialog& d) {
        seen = d.windowTitle();
        auto* radial = dynamic_cast<MetaAnalysisDrawRadialDialog*>(&d);
        if (radial) {
            // another column pair than the remembered one
            radial->effect_choice.effect_size_box->setCurrentIndex(3);
            // The pair is now n as effect and E as variance, against the remembered E and V.
            radial->effect_choice.variance_box->setCurrentIndex(1);
        }
        return press_ok(d);
    };
    ScopedDialogSeam seam(answers.seam());
    test::part<QAction>(*window, "radial_action").trigger();
    EXPECT_EQ(seen, "Galbraith (Radial) Plot");
    ASSERT_NE(window->workspace().chart(), nullptr);
    EXPECT_EQ(tabs().currentIndex(), MainWindow::graph_tab);
    // The label names n, which proves that the column chosen in the dialog was drawn and not the
    // remembered E.
    EXPECT_EQ(window->workspace().chart()->y_label, "Standardized n");
    const LastEffectColumns last = window->workspace().last_effect_columns();
    EXPECT_EQ(last.effect, data.col(1));
    EXPECT_EQ(last.variance, data.col(2));

    // No usable row: the error box, and the radial chart stays.
    const ChartData* radial = window->workspace().chart();
    // Replaces the handler under the seam already installed; the next dialog gets this one.
    answers.on_dialog = [](QDialog& d) {
        auto& scatter = dynamic_cast<MetaAnalysisDrawScatterDialog&>(d);
        scatter.x_box->setCurrentIndex(4);
        return press_ok(d);
    };
    // Back to the data tab, so that a failed draw that still switched tabs would be noticed.
    tabs().setCurrentIndex(MainWindow::data_tab);
    window->draw_scatter_plot();
    // Compares addresses: the very same chart object must remain, not a redrawn one.
    EXPECT_EQ(window->workspace().chart(), radial);
    EXPECT_EQ(tabs().currentIndex(), MainWindow::data_tab);
    EXPECT_EQ(answers.boxes, QStringList{"Error|No valid data found for given options."});
}

TEST_F(DrawWindowTest, a_drawn_chart_is_editable_in_edit_figure) {
    window->set_data(table());
    // With E and V remembered, the draw dialog needs no edits and a bare OK yields a chart.
    window->workspace().remember_effect_columns(window->workspace().data()->col(1), window->workspace().data()->col(2));
    QStringList panels;
    Answers answers;
    // Both the draw dialog and the edit dialog pass through here; only the edit dialog has its
    // panels recorded and its x title changed.
    answers.on_dialog = [&panels](QDialog& d) {
        if (auto* edit = dynamic_cast<MetaAnalysisEditFigure*>(&d)) {
            for (const FigureEditPanel* p : edit->panel_list) panels << p->title();
            edit->x_title_box->setText("Normal score");
        }
        return press_ok(d);
    };
    ScopedDialogSeam seam(answers.seam());
    // Drawing comes first because the edit step works on the workspace's chart, hence the null
    // check in between.
    window->draw_normal_quantile_plot();
    ASSERT_NE(window->workspace().chart(), nullptr);
    window->edit_graph();
    // one panel per element that is not the secondary of a linked pair
    EXPECT_EQ(panels, (QStringList{"Prediction Limits", "Axes' Means", "Point Data", "Regression Line"}));
    // The title typed in the dialog has to reach the workspace's own chart once OK is pressed.
    EXPECT_EQ(window->workspace().chart()->x_label, "Normal score");
}

}  // namespace
}  // namespace vantric
