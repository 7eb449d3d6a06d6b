/*
 * Exercises the publication bias dialogs and the command that chains them, with the tests acting
 * as the user. The dialog tests build a dialog from a test's descriptor, work its controls from
 * code, and read the outcome back through set_options or the dialog's result code. The command
 * tests run publication_bias under a dialog seam that answers first the test choice and then the
 * options dialog from a scripted list of steps. A small table of three rows is the common input,
 * and its column positions tie the list indices in the controls to the pointers expected in the
 * options.
 */
#include "gui_test_app.h"

#include "core/data/table.h"
#include "gui/pubbias/pub_bias_dialogs.h"
#include "gui/pubbias/publication_bias.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vantric {
namespace {

// label, E, V, n: effect, variance and a sample-size column.
std::unique_ptr<VantricData> table() {
    // The column order matters to the callers: they pass col(1) as the effect, col(2) as the
    // variance, and pick index 3 in the lists to get "n". Column 0 gets no values here, as no test
    // reads its cells.
    auto data = std::make_unique<VantricData>();
    for (const char* label : {"label", "E", "V", "n"}) data->add_col(label);
    const double e[] = {0.1, 0.5, 0.9};
    for (int i = 0; i < 3; ++i) {
        data->add_row();
        data->add_value(i, 1, e[i]);
        data->add_value(i, 2, 0.04);
        data->add_value(i, 3, 20LL);
    }
    return data;
}

// Every text a dialog shows on its labels, group boxes, buttons and check boxes.
QStringList shown_texts(const QDialog& dialog) {
    // findChildren searches the whole widget tree below the dialog, so texts nested inside group
    // boxes are found too. QAbstractButton covers push buttons, radio buttons and check boxes in
    // one pass. Callers use contains on the list, which needs a whole string to match, not a part
    // of one.
    QStringList out;
    for (const QLabel* l : dialog.findChildren<QLabel*>()) out << l->text();
    for (const QGroupBox* g : dialog.findChildren<QGroupBox*>()) out << g->title();
    for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) out << b->text();
    return out;
}

// The choice dialog writes into the options object it was built with, so the chosen test is read
// from there and no set_options call is needed.
TEST(PubBiasDialogs, test_choice_writes_the_clicked_test_and_accepts) {
    test::gui_test_app();
    const QStringList names = {"Funnel Plot", "Egger Regression", "Trim and Fill Analysis",
                               "Rank Correlation Analysis"};
    // A new dialog for each button, because a click ends the dialog and its result code would
    // otherwise carry over into the next pass.
    for (std::size_t i = 0; i < 4; ++i) {
        PubBiasOptions options;
        PubBiasTestDialog dialog(options);
        EXPECT_EQ(dialog.windowTitle(), "Publication Bias");
        EXPECT_EQ(dialog.help_topic(), "analyses");
        EXPECT_TRUE(shown_texts(dialog).contains("Choose an Analysis"));
        EXPECT_EQ(dialog.buttons[i]->text(), names[static_cast<qsizetype>(i)]);
        dialog.buttons[i]->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The array is in button order, so index i links the button, its text in names and the
        // enum value: i = 2 must give "Trim and Fill Analysis" and TRIM_FILL.
        EXPECT_EQ(options.pub_bias_test, (std::array{FUNNEL, EGGER, TRIM_FILL, RANKCOR})[i]) << i;
        EXPECT_EQ(dialog.buttons.size(), 4u);
    }
}

TEST(PubBiasDialogs, titles_texts_and_help_topics) {
    test::gui_test_app();
    auto data = table();
    struct Case {
        PubBiasTest test;
        const char* title;
        const char* help;
        QStringList texts;  // must all be shown
        // Names by which findChild reaches the widgets. Other tests here look up the estimator
        // buttons by the same names, so renaming a widget means changing both places.
        QStringList object_names;
        // Whether the control exists at all, not whether it is ticked: a dialog whose test lacks
        // the option holds a null pointer for it.
        bool log_box;
        bool random_effects_box;
    };
    const Case cases[] = {
        {TRIM_FILL,
         "Trim and Fill Analysis",
         "trim_fill",
         {"Trim and Fill Analysis", "Effect Size", "Effect Size Variance", "Log Transformed Measure",
          "Include Random Effects Variance?", "Estimator of Missing Studies", "R0", "L0", "Q0",
          "Graph Trim and Fill Funnel Plot"},
         {"effect_size_box", "variance_box", "log_transform_box", "random_effects_box", "estimator_group", "r0_button",
          "l0_button", "q0_button", "graph_box"},
         true,
         true},
        {RANKCOR,
         "Rank Correlation Analysis",
         "rank_correlation",
         {"Rank Correlation Analysis", "Correlate Effect Size with", "Variance", "Sample Size",
          "Rank Correlation Method", "Kendall's \u03c4", "Spearman's \u03c1", "Number of Iterations"},
         {"correlate_group", "variance_button", "sample_size_button", "sample_size_box", "method_group", "tau_button",
          "rho_button", "iterations_label", "iterations_box"},
         false,
         false},
        {FUNNEL,
         "Funnel Plot",
         "funnel_plot",
         {"Funnel Plot", "Sample Size", "Correlate Effect Size with", "Variance", "Inverse Variance", "Standard Error",
          "Precision", "Include Pseudo-Confidence Limits", "Include Contour Confidence Limits",
          "Include Power/Sunset Coloration"},
         {"sample_size_label", "sample_size_box", "axis_group", "sample_size_axis", "variance_axis",
          "inverse_variance_axis", "standard_error_axis", "precision_axis", "pseudo_ci_box", "contour_box",
          "sunset_box"},
         false,
         false},
        {EGGER,
         "Egger Regression",
         "egger_regression",
         {"Egger Regression", "Include Random Effects Variance?", "Graph Regression"},
         {"random_effects_box", "graph_box"},
         false,
         true},
    };
    for (const Case& c : cases) {
        // Null effect and variance columns mean that nothing is preselected, and the dialog must
        // still build completely.
        const auto dialog =
            std::make_unique<PubBiasOptionsDialog>(pub_bias_descriptor(c.test), *data, nullptr, nullptr);
        for (const QString& name : c.object_names)
            EXPECT_NE(dialog->findChild<QWidget*>(name), nullptr) << c.title << ": " << name.toStdString();
        EXPECT_EQ(dialog->windowTitle(), c.title);
        EXPECT_EQ(dialog->help_topic(), c.help) << c.title;
        const QStringList shown = shown_texts(*dialog);
        for (const QString& t : c.texts) EXPECT_TRUE(shown.contains(t)) << c.title << ": " << t.toStdString();
        EXPECT_EQ(dialog->effect_choice.log_transform_box != nullptr, c.log_box) << c.title;
        EXPECT_EQ(dialog->check_box(PubBiasOption::random_effects) != nullptr, c.random_effects_box) << c.title;
        // Four is the number of columns in table(), the label column included, so a list index
        // equals the column's index in the data.
        EXPECT_EQ(dialog->effect_choice.effect_size_box->count(), 4) << "every column is offered";
    }
}

TEST(PubBiasDialogs, trim_fill_defaults_to_l0_and_fixed_effects_and_writes_each_estimator) {
    test::gui_test_app();
    auto data = table();
    {
        PubBiasOptionsDialog dialog(pub_bias_descriptor(TRIM_FILL), *data, data->col(1), data->col(2));
        // Every field set here differs from the expected default, so a field that set_options
        // failed to write would show up. With a plain default object, an untouched flag could pass
        // unnoticed.
        PubBiasOptions o;  // stale values must be overwritten
        o.k_estimator = TrimFillEstimator::Q0;
        o.random_effects = o.log_transformed = o.create_graph = true;
        dialog.set_options(o);
        EXPECT_EQ(o.k_estimator, TrimFillEstimator::L0);
        EXPECT_FALSE(o.random_effects);
        EXPECT_FALSE(o.log_transformed);
        EXPECT_FALSE(o.create_graph);
        EXPECT_EQ(o.effect_data, data->col(1));
        EXPECT_EQ(o.effect_vars, data->col(2));
    }
    struct Case {
        const char* button;
        TrimFillEstimator estimator;
    };
    // L0 is already checked in a new dialog, so its case shows that the default survives an
    // explicit choice, while R0 and Q0 show that checking one button releases L0.
    for (const Case& c : {Case{"r0_button", TrimFillEstimator::R0}, Case{"q0_button", TrimFillEstimator::Q0},
                          Case{"l0_button", TrimFillEstimator::L0}}) {
        PubBiasOptionsDialog dialog(pub_bias_descriptor(TRIM_FILL), *data, nullptr, nullptr);
        test::part<QRadioButton>(dialog, c.button).setChecked(true);
        // The three flags are ticked together with the estimator, the opposite of the defaults
        // checked above, so both states of each box are seen to reach the options.
        dialog.check_box(PubBiasOption::random_effects)->setChecked(true);
        dialog.effect_choice.log_transform_box->setChecked(true);
        dialog.check_box(PubBiasOption::graph)->setChecked(true);
        PubBiasOptions o;
        dialog.set_options(o);
        EXPECT_EQ(o.k_estimator, c.estimator);
        EXPECT_TRUE(o.random_effects);
        EXPECT_TRUE(o.log_transformed);
        EXPECT_TRUE(o.create_graph);
    }
}

TEST(PubBiasDialogs, rank_correlation_list_follows_sample_size_and_writes_method_and_iterations) {
    test::gui_test_app();
    auto data = table();
    PubBiasOptionsDialog dialog(pub_bias_descriptor(RANKCOR), *data, data->col(1), data->col(2));
    // A reference into the dialog's own controls, valid while the dialog lives. Here alternative
    // is the Variance button, chosen is the Sample Size button, and box is the column list that
    // chosen enables.
    const auto& second = *dialog.column_controls(PubBiasColumn::sample_size);
    QRadioButton* tau_button = dialog.choice_buttons(PubBiasOption::cor_method).at(0);
    QRadioButton* rho_button = dialog.choice_buttons(PubBiasOption::cor_method).at(1);
    EXPECT_TRUE(second.alternative->isChecked());
    EXPECT_TRUE(tau_button->isChecked());
    EXPECT_FALSE(second.box->isEnabled()) << "disabled from the start";
    EXPECT_EQ(dialog.count_box(PubBiasOption::randomize)->box->text(), "999");
    {
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        PubBiasOptions o;
        // Preset to values the dialog does not have selected: set_options must clear the column to
        // null and put the method back to Kendall's, not leave them alone.
        o.sample_size = data->col(3);
        o.cor_test = RankCorrelationMethod::spearman_rho;
        dialog.set_options(o);
        EXPECT_EQ(o.randomize_model, 999) << "the test always randomizes";
        EXPECT_EQ(o.cor_test, RankCorrelationMethod::kendall_tau);
        EXPECT_EQ(o.sample_size, nullptr);
        EXPECT_EQ(o.effect_data, data->col(1));
        EXPECT_EQ(o.effect_vars, data->col(2));
    }
    // Checking this button releases the Variance button and enables the list. Index 3 then stands
    // for the "n" column, which is why col(3) is expected below.
    second.chosen->setChecked(true);
    EXPECT_TRUE(second.box->isEnabled());
    second.box->setCurrentIndex(3);
    rho_button->setChecked(true);
    dialog.count_box(PubBiasOption::randomize)->box->setText("1999");
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    PubBiasOptions o;
    dialog.set_options(o);
    EXPECT_EQ(o.sample_size, data->col(3));
    EXPECT_EQ(o.cor_test, RankCorrelationMethod::spearman_rho);
    EXPECT_EQ(o.randomize_model, 1999);

    second.alternative->setChecked(true);
    EXPECT_FALSE(second.box->isEnabled());
    // Reuses o, which still holds col(3) from the call above, while the list still stands at index
    // 3. Null therefore proves that the button decides and that the old pointer is overwritten.
    dialog.set_options(o);
    EXPECT_EQ(o.sample_size, nullptr) << "a list left on a column does not count under Variance";
}

TEST(PubBiasDialogs, rank_correlation_refuses_an_unusable_iteration_count_and_marks_the_box) {
    test::gui_test_app();
    auto data = table();
    struct Case {
        const char* text;
        bool accepted;
    };
    // The limits are inclusive: 99 and 999999 pass, while 5 and 1000000 fail.
    const Case cases[] = {
        {"", false},         // empty
        {"5", false},        // below 99: still being typed
        {"1000000", false},  // above 999999
        {"1,000", false},    // digit grouping is not a plain number
        {"99", true},       {"999999", true},
    };
    for (const Case& c : cases) {
        PubBiasOptionsDialog dialog(pub_bias_descriptor(RANKCOR), *data, nullptr, nullptr);
        QLineEdit* box = dialog.count_box(PubBiasOption::randomize)->box;
        box->setText(c.text);
        // A refused accept leaves the result at QDialog's initial value, Rejected. A style sheet
        // on the box is the visible mark of the refusal, so it must be empty exactly when the
        // count is accepted.
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.text;
        EXPECT_EQ(box->styleSheet().isEmpty(), c.accepted) << c.text;
    }
}

TEST(PubBiasDialogs, funnel_sample_size_axis_swaps_list_and_overlays_and_ignores_ticked_overlays) {
    test::gui_test_app();
    auto data = table();
    PubBiasOptionsDialog dialog(pub_bias_descriptor(FUNNEL), *data, data->col(1), data->col(2));
    // Button order is the order of the axes array further down: 0 is the sample size, 3 the
    // standard error.
    const std::vector<QRadioButton*>& axis_buttons = dialog.choice_buttons(PubBiasOption::funnel_axis);
    const auto& sizes = *dialog.column_controls(PubBiasColumn::sample_size);
    QCheckBox* overlays[] = {dialog.check_box(PubBiasOption::pseudo_ci), dialog.check_box(PubBiasOption::contour_ci),
                             dialog.check_box(PubBiasOption::sunset_power)};
    // Built with the standard-error axis: the list is off, the overlays on.
    ASSERT_EQ(axis_buttons.size(), 5u);
    EXPECT_TRUE(axis_buttons[3]->isChecked());
    EXPECT_FALSE(sizes.label->isEnabled());
    EXPECT_FALSE(sizes.box->isEnabled());
    // Ticked now so that the next part can tell a disabled box from an unticked one: the ticks
    // stay, yet the options must come out false on the sample-size axis.
    for (QCheckBox* box : overlays) {
        EXPECT_TRUE(box->isEnabled());
        box->setChecked(true);
    }

    axis_buttons[0]->setChecked(true);
    EXPECT_TRUE(sizes.label->isEnabled());
    EXPECT_TRUE(sizes.box->isEnabled());
    for (QCheckBox* box : overlays) EXPECT_FALSE(box->isEnabled());
    sizes.box->setCurrentIndex(3);
    PubBiasOptions o;
    dialog.set_options(o);
    EXPECT_EQ(o.funnel_y, FunnelAxis::sample_size);
    EXPECT_EQ(o.sample_size, data->col(3));
    EXPECT_FALSE(o.pseudo_ci);
    EXPECT_FALSE(o.contour_ci);
    EXPECT_FALSE(o.sunset_power);
    EXPECT_EQ(o.effect_data, data->col(1));
    EXPECT_EQ(o.effect_vars, data->col(2));

    const FunnelAxis axes[] = {FunnelAxis::sample_size, FunnelAxis::variance, FunnelAxis::inverse_variance,
                               FunnelAxis::standard_error, FunnelAxis::precision};
    // Starts at 1 because the sample-size axis was covered above. The list still stands on column
    // 3 and w is preset to it, so a null sample size shows that the variance axes ignore both.
    for (std::size_t i = 1; i < 5; ++i) {
        axis_buttons[i]->setChecked(true);
        EXPECT_FALSE(sizes.box->isEnabled());
        // Alternates the contour box, off for 1 and 3 and on for 2 and 4, to show that each
        // overlay is read separately and afresh on every call.
        overlays[1]->setChecked(i % 2 == 0);
        PubBiasOptions w;
        w.sample_size = data->col(3);
        dialog.set_options(w);
        EXPECT_EQ(w.funnel_y, axes[i]);
        EXPECT_EQ(w.sample_size, nullptr) << i;
        EXPECT_TRUE(w.pseudo_ci) << "a ticked box counts again once the axis is a variance";
        EXPECT_EQ(w.contour_ci, i % 2 == 0) << i;
        EXPECT_TRUE(w.sunset_power);
    }
}

TEST(PubBiasDialogs, ok_warns_of_the_first_problem_of_the_choices_and_stays_open) {
    test::gui_test_app();
    // A table without columns leaves the sample-size axis without its column.
    const VantricData no_columns;
    PubBiasOptionsDialog dialog(pub_bias_descriptor(FUNNEL), no_columns, nullptr, nullptr);
    dialog.choice_buttons(PubBiasOption::funnel_axis).at(0)->setChecked(true);
    QStringList seen;
    DialogSeam seam;
    // Stands in for the message box and stores title and text as a pair, so a list of exactly two
    // strings also proves that just one warning appeared.
    seam.message = [&seen](MessageKind kind, const QString& title, const QString& text) {
        EXPECT_EQ(kind, MessageKind::warning);
        seen << title << text;
        return VANTRIC_CANCEL;
    };
    ScopedDialogSeam scoped(seam);
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(seen,
              (QStringList{"Invalid Choices", "The \u201cSample Size\u201d axis needs a column of sample sizes."}));
    seen.clear();
    // The variance axis needs no sample sizes, so the same dialog now accepts, even though the
    // table has no columns and no effect column is set.
    dialog.choice_buttons(PubBiasOption::funnel_axis).at(1)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(seen.isEmpty());
}

TEST(PubBiasDialogs, egger_writes_model_and_graph) {
    test::gui_test_app();
    auto data = table();
    PubBiasOptionsDialog dialog(pub_bias_descriptor(EGGER), *data, data->col(1), data->col(2));
    PubBiasOptions o;
    dialog.set_options(o);
    EXPECT_FALSE(o.random_effects);
    EXPECT_FALSE(o.create_graph);
    dialog.check_box(PubBiasOption::random_effects)->setChecked(true);
    dialog.check_box(PubBiasOption::graph)->setChecked(true);
    // Second call on the same options: the flags were false after the first, so true can come only
    // from the boxes ticked in between.
    dialog.set_options(o);
    EXPECT_TRUE(o.random_effects);
    EXPECT_TRUE(o.create_graph);
    EXPECT_EQ(o.effect_data, data->col(1));
    EXPECT_EQ(o.effect_vars, data->col(2));
}

// Answers each dialog of the command in turn; a step returning Rejected cancels there.
struct Chain {
    // Steps are used up in order, with at marking the next one. A dialog beyond the last step is
    // answered with Rejected, so an unexpected extra dialog ends the command instead of waiting
    // for input.
    std::vector<std::function<int(QDialog&)>> steps;
    std::size_t at = 0;
    int operator()(QDialog& d) { return at < steps.size() ? steps[at++](d) : int(QDialog::Rejected); }
};

std::function<int(QDialog&)> choose(std::size_t button) {
    return [button](QDialog& d) {
        // The cast to a reference throws std::bad_cast if the command opens another kind of dialog
        // at this point, so the order of the dialogs is checked too. The click itself sets the
        // result that is returned.
        dynamic_cast<PubBiasTestDialog&>(d).buttons[button]->click();
        return d.result();
    };
}
int cancel(QDialog&) {
    return QDialog::Rejected;
}

std::optional<PubBiasCommand> run_with(std::vector<std::function<int(QDialog&)>> steps, const VantricData& data,
                                       const LastEffectColumns& last) {
    // Shared ownership because std::function copies its callable: all copies of the seam then
    // advance one common position. A Chain held by value would let each copy start again at the
    // first step.
    auto chain = std::make_shared<Chain>(Chain{std::move(steps)});
    DialogSeam seam;
    seam.dialog = [chain](QDialog& d) { return (*chain)(d); };
    ScopedDialogSeam scoped(seam);
    // The command must run while scoped is alive, since that is what routes its dialogs to the
    // chain; the return value is built before scoped is destroyed.
    return publication_bias(nullptr, data, last);
}

TEST(PubBiasCommand, cancel_in_either_dialog_returns_nothing) {
    test::gui_test_app();
    auto data = table();
    // One step is enough here: cancelling the choice dialog must end the command before any
    // options dialog.
    EXPECT_FALSE(run_with({cancel}, *data, {data->col(1), data->col(2)}));
    for (std::size_t button = 0; button < 4; ++button)
        EXPECT_FALSE(run_with({choose(button), cancel}, *data, {data->col(1), data->col(2)})) << button;
}

TEST(PubBiasCommand, runs_the_chosen_test_on_the_preselected_columns) {
    test::gui_test_app();
    auto data = table();
    struct Case {
        std::size_t button;
        PubBiasTest test;
        const char* title;
    };
    const Case cases[] = {{0, FUNNEL, "Funnel Plot"},
                          {1, EGGER, "Egger Regression"},
                          {2, TRIM_FILL, "Trim and Fill Analysis"},
                          {3, RANKCOR, "Rank Correlation Analysis"}};
    for (const Case& c : cases) {
        QString seen_title;
        // Accepts the options dialog with its defaults untouched, so each test must be able to run
        // on the preselected columns alone. The title is noted first to show which dialog came
        // second.
        const auto accept = [&seen_title](QDialog& d) {
            seen_title = d.windowTitle();
            d.accept();
            return d.result();
        };
        const auto run = run_with({choose(c.button), accept}, *data, {data->col(1), data->col(2)});
        // Must stop the test on failure, as the lines below dereference run.
        ASSERT_TRUE(run.has_value()) << c.title;
        EXPECT_EQ(seen_title, c.title);
        EXPECT_EQ(run->result.options.pub_bias_test, c.test) << c.title;
        EXPECT_EQ(run->effect_data, data->col(1)) << c.title;
        EXPECT_EQ(run->effect_vars, data->col(2)) << c.title;
        ASSERT_FALSE(run->report.empty());
        EXPECT_EQ(run->report.front(), (OutputBlock{"<h2>Publication Bias</h2>"}));
    }
    // A remembered log flag whose table was replaced still ticks the trim-and-fill log box.
    bool ticked = false;
    // Reads the box and then cancels, so no analysis runs and the two null columns do not matter.
    // The returned optional is ignored; ticked carries the finding out.
    const auto look = [&ticked](QDialog& d) {
        ticked = dynamic_cast<PubBiasOptionsDialog&>(d).effect_choice.log_transform_box->isChecked();
        return cancel(d);
    };
    run_with({choose(2), look}, *data, {nullptr, nullptr, true});
    EXPECT_TRUE(ticked);
}

}  // namespace
}  // namespace vantric
