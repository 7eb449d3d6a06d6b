#include "gui_test_app.h"

#include "core/analysis/analysis_descriptors.h"
#include "core/data/table.h"
#include "core/phylogeny/newick.h"
#include "gui/analysis/extra_dialogs.h"
#include "gui/analysis/meta_analysis.h"
#include "gui/analysis/structure_dialogs.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vantric {
namespace {

std::unique_ptr<VantricData> table() {
    auto data = std::make_unique<VantricData>();
    data->add_col("label");
    data->add_col("E");
    data->add_col("V");
    const double e[] = {0.1, 0.5, 0.9};
    for (int i = 0; i < 3; ++i) {
        data->add_row();
        data->add_value(i, 1, e[i]);
        data->add_value(i, 2, 0.04);
    }
    return data;
}

TEST(AnalysisDialogs, structure_choice_offers_every_structure_and_needs_a_tree_for_phylogenetic) {
    test::gui_test_app();
    struct Button {
        const char* text;
        Structure structure;
    };
    const Button expected[] = {
        {"Basic Meta-Analysis", SIMPLE_MA},          {"Jackknife Meta-Analysis", JACKKNIFE},
        {"Cumulative Meta-Analysis", CUMULATIVE_MA}, {"Grouped Meta-Analysis", GROUPED_MA},
        {"Nested Group Meta-Analysis", NESTED_MA},   {"Linear Meta-Regression Analysis", REGRESSION_MA},
        {"Complex/GLM Meta-Analysis", COMPLEX_MA},   {"Phylogenetic GLM Meta-Analysis", PHYLOGENETIC_MA},
    };
    auto tree = read_newick_tree("(A:1,B:1);");
    ASSERT_TRUE(tree);
    for (const Node* loaded : {static_cast<const Node*>(nullptr), static_cast<const Node*>(tree->get())}) {
        MetaAnalysisOptions probe;
        MetaAnalysisStructureDialog dialog(probe, loaded);
        EXPECT_EQ(dialog.windowTitle(), "Meta-Analysis");
        EXPECT_EQ(dialog.help_topic(), "analyses");
        ASSERT_EQ(dialog.buttons.size(), std::size(expected));
        EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), qsizetype(std::size(expected)) + 2)
            << "Cancel and Help besides, no OK";
        for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
            EXPECT_EQ(dialog.buttons[i]->text(), expected[i].text);
            const bool needs_tree = expected[i].structure == PHYLOGENETIC_MA;
            EXPECT_EQ(dialog.buttons[i]->isEnabled(), loaded || !needs_tree) << expected[i].text;
        }
    }
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        MetaAnalysisOptions options;
        MetaAnalysisStructureDialog dialog(options, tree->get());
        dialog.buttons[i]->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(options.structure, expected[i].structure) << expected[i].text;
    }
}

TEST(AnalysisDialogs, extra_dialog_reads_ticked_boxes_only) {
    test::gui_test_app();
    MetaAnalysisSimpleStructureExtraDialog dialog;
    EXPECT_FALSE(dialog.dovrin->box->isEnabled());
    // ticking then clearing leaves the field absent whatever the box holds
    dialog.dovrin->check->setChecked(true);
    EXPECT_TRUE(dialog.dovrin->box->isEnabled());
    dialog.dovrin->box->setText("0.01");
    dialog.dovrin->check->setChecked(false);
    dialog.orwin->check->setChecked(true);
    dialog.orwin->box->setText("0");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    MetaAnalysisOptions o;
    dialog.set_options(o);
    EXPECT_FALSE(o.dovrin_failsafe);
    EXPECT_FALSE(o.rosenthal_failsafe);
    EXPECT_FALSE(o.bootstrap_mean);
    EXPECT_EQ(o.orwin_failsafe, 0.0);
    EXPECT_FALSE(o.create_graph);
}

TEST(AnalysisDialogs, incomplete_or_grouped_entries_keep_the_dialog_open) {
    test::gui_test_app();
    struct Case {
        const char* text;
        bool accepted;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"5", false, std::nullopt},      // below 99: an entry still being typed
        {"", false, std::nullopt},       // empty
        {"1,000", false, std::nullopt},  // digit grouping is not a plain number
        {"99", true, 99},
        {"999999", true, 999999},
    };
    for (const Case& c : cases) {
        MetaAnalysisJackknifeExtraDialog dialog;
        dialog.resampling.bootstrap->check->setChecked(true);
        dialog.resampling.bootstrap->box->setText(c.text);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.text;
        EXPECT_EQ(dialog.resampling.bootstrap->box->styleSheet().isEmpty(), c.accepted) << c.text;
        if (c.accepted) {
            MetaAnalysisOptions o;
            dialog.set_options(o);
            EXPECT_EQ(o.bootstrap_mean, c.value);
        }
    }
}

TEST(AnalysisDialogs, structure_dialog_preselects_remembered_columns) {
    test::gui_test_app();
    auto data = table();
    MetaAnalysisCumulativeStructureDialog dialog(*data, data->col(1), data->col(2));
    dialog.random_effects_box->setChecked(true);
    dialog.order_box->setCurrentIndex(0);
    MetaAnalysisOptions o;
    dialog.set_options(o);
    EXPECT_EQ(o.effect_data, data->col(1));
    EXPECT_EQ(o.effect_vars, data->col(2));
    EXPECT_EQ(o.cumulative_order, data->col(0));
    EXPECT_TRUE(o.random_effects);
}

// The texts of the labels, group boxes and check boxes of a dialog, as shown.
QStringList shown_texts(const QDialog& dialog) {
    QStringList out;
    for (const QLabel* l : dialog.findChildren<QLabel*>()) out << l->text();
    for (const QGroupBox* g : dialog.findChildren<QGroupBox*>()) out << g->title();
    for (const QCheckBox* c : dialog.findChildren<QCheckBox*>()) out << c->text();
    return out;
}

// The structure dialogs that offer the estimator choice under their random-effects box.
std::vector<std::unique_ptr<MetaAnalysisSimpleStructureDialog>> estimator_dialogs(const VantricData& data) {
    std::vector<std::unique_ptr<MetaAnalysisSimpleStructureDialog>> out;
    out.push_back(std::make_unique<MetaAnalysisSimpleStructureDialog>(data, nullptr, nullptr));
    out.push_back(std::make_unique<MetaAnalysisJackknifeDialog>(data, nullptr, nullptr));
    out.push_back(std::make_unique<MetaAnalysisCumulativeStructureDialog>(data, nullptr, nullptr));
    out.push_back(std::make_unique<MetaAnalysisGroupedStructureDialog>(data, nullptr, nullptr));
    out.push_back(std::make_unique<MetaAnalysisLinearStructureDialog>(data, nullptr, nullptr));
    out.push_back(std::make_unique<MetaAnalysisComplexStructureDialog>(data, nullptr, nullptr));
    return out;
}

TEST(AnalysisDialogs, estimator_choices_are_usable_only_with_random_effects) {
    test::gui_test_app();
    auto data = table();
    for (const auto& dialog : estimator_dialogs(*data)) {
        const std::string title = dialog->windowTitle().toStdString();
        auto& random = test::part<QCheckBox>(*dialog, "random_effects_box");
        QWidget* parts[] = {&test::part<QComboBox>(*dialog, "tau2_method_box"),
                            &test::part<QCheckBox>(*dialog, "knapp_hartung_box"),
                            &test::part<QCheckBox>(*dialog, "prediction_interval_box"), dialog->tau2_method_label};
        ASSERT_NE(dialog->tau2_method_label, nullptr) << title;
        EXPECT_EQ(dialog->tau2_method_label->buddy(), dialog->tau2_method_box) << title;
        for (bool ticked : {false, true, false}) {
            random.setChecked(ticked);
            for (const QWidget* part : parts) EXPECT_EQ(part->isEnabled(), ticked) << title;
        }
        const QStringList shown = shown_texts(*dialog);
        for (const char* t :
             {"Between-study variance estimator", "Knapp–Hartung adjustment (t with k − p df)", "Prediction interval"})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(t))) << title << ": " << t;
    }
}

TEST(AnalysisDialogs, estimator_entries_map_to_methods_and_the_default_names_none) {
    test::gui_test_app();
    auto data = table();
    // Each entry's text with the method it must give; the moment estimator, the default, gives
    // none, so that a run left alone reports as before.
    struct Entry {
        const char* text;
        std::optional<Tau2Method> method;
    };
    const Entry entries[] = {
        {"DerSimonian–Laird (moment)", std::nullopt}, {"Hedges (HE)", Tau2Method::HE},
        {"Hunter–Schmidt (HS)", Tau2Method::HS},      {"Sidik–Jonkman (SJ)", Tau2Method::SJ},
        {"Maximum likelihood (ML)", Tau2Method::ML},  {"Restricted maximum likelihood (REML)", Tau2Method::REML},
        {"Empirical Bayes (EB)", Tau2Method::EB},     {"Paule–Mandel (PM)", Tau2Method::PM},
    };
    for (const auto& dialog : estimator_dialogs(*data)) {
        const std::string title = dialog->windowTitle().toStdString();
        auto& methods = test::part<QComboBox>(*dialog, "tau2_method_box");
        auto& knapp_hartung = test::part<QCheckBox>(*dialog, "knapp_hartung_box");
        auto& prediction = test::part<QCheckBox>(*dialog, "prediction_interval_box");
        ASSERT_EQ(methods.count(), static_cast<int>(std::size(entries))) << title;
        EXPECT_EQ(methods.currentIndex(), 0) << title;
        EXPECT_FALSE(knapp_hartung.isChecked());
        EXPECT_FALSE(prediction.isChecked());
        test::part<QCheckBox>(*dialog, "random_effects_box").setChecked(true);
        {
            MetaAnalysisOptions o;
            o.tau2_method = Tau2Method::PM;  // stale values from an earlier run are overwritten
            o.knapp_hartung = o.prediction_interval = true;
            dialog->set_options(o);
            EXPECT_TRUE(o.random_effects);
            EXPECT_FALSE(o.tau2_method.has_value()) << title;
            EXPECT_FALSE(o.knapp_hartung);
            EXPECT_FALSE(o.prediction_interval);
        }
        for (int i = 0; i < methods.count(); ++i) {
            EXPECT_EQ(methods.itemText(i), QString::fromUtf8(entries[i].text)) << title << " " << i;
            methods.setCurrentIndex(i);
            knapp_hartung.setChecked(i % 2 == 1);
            prediction.setChecked(i % 3 != 0);
            MetaAnalysisOptions o;
            dialog->set_options(o);
            EXPECT_EQ(o.tau2_method, entries[i].method) << title << " " << entries[i].text;
            EXPECT_EQ(o.knapp_hartung, i % 2 == 1) << title << " " << i;
            EXPECT_EQ(o.prediction_interval, i % 3 != 0) << title << " " << i;
        }
        // Fixed effects: whatever the greyed-out parts still hold asks for nothing.
        methods.setCurrentIndex(5);
        knapp_hartung.setChecked(true);
        prediction.setChecked(true);
        test::part<QCheckBox>(*dialog, "random_effects_box").setChecked(false);
        MetaAnalysisOptions o;
        dialog->set_options(o);
        EXPECT_FALSE(o.random_effects);
        EXPECT_FALSE(o.tau2_method.has_value()) << title;
        EXPECT_FALSE(o.knapp_hartung);
        EXPECT_FALSE(o.prediction_interval);
    }
}

TEST(AnalysisDialogs, structures_without_the_estimator_choice_leave_it_absent) {
    test::gui_test_app();
    auto data = table();
    MetaAnalysisNestedStructureDialog nested(*data, nullptr, nullptr);
    MetaAnalysisPhylogeneticStructureDialog phylogenetic(*data, nullptr, nullptr);
    test::part<QCheckBox>(phylogenetic, "random_effects_box").setChecked(true);
    for (const MetaAnalysisSimpleStructureDialog* dialog :
         {static_cast<MetaAnalysisSimpleStructureDialog*>(&nested),
          static_cast<MetaAnalysisSimpleStructureDialog*>(&phylogenetic)}) {
        const std::string title = dialog->windowTitle().toStdString();
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("tau2_method_box")), nullptr) << title;
        EXPECT_EQ(dialog->findChild<QCheckBox*>(QStringLiteral("knapp_hartung_box")), nullptr) << title;
        EXPECT_EQ(dialog->findChild<QCheckBox*>(QStringLiteral("prediction_interval_box")), nullptr) << title;
        MetaAnalysisOptions o;
        o.tau2_method = Tau2Method::REML;
        o.knapp_hartung = o.prediction_interval = true;
        dialog->set_options(o);
        EXPECT_FALSE(o.tau2_method.has_value()) << title;
        EXPECT_FALSE(o.knapp_hartung) << title;
        EXPECT_FALSE(o.prediction_interval) << title;
    }
}

// Answers each dialog of the chain in turn; a step returning Rejected cancels there.
struct Chain {
    std::vector<std::function<int(QDialog&)>> steps;
    std::size_t at = 0;
    int operator()(QDialog& d) { return at < steps.size() ? steps[at++](d) : int(QDialog::Rejected); }
};

int choose_basic(QDialog& d) {
    dynamic_cast<MetaAnalysisStructureDialog&>(d).buttons[0]->click();
    return d.result();
}
int accept_as_is(QDialog& d) {
    d.accept();
    return d.result();
}
int cancel(QDialog&) {
    return QDialog::Rejected;
}

TEST(AnalysisDialogs, meta_analysis_cancel_paths_return_nothing) {
    test::gui_test_app();
    auto data = table();
    using Steps = std::vector<std::function<int(QDialog&)>>;
    for (const Steps& steps : {Steps{cancel}, Steps{choose_basic, cancel}, Steps{choose_basic, accept_as_is, cancel}}) {
        auto chain = std::make_shared<Chain>(Chain{steps});
        DialogSeam seam;
        seam.dialog = [chain](QDialog& d) { return (*chain)(d); };
        ScopedDialogSeam scoped(seam);
        EXPECT_FALSE(meta_analysis(nullptr, *data, {data->col(1), data->col(2)}).has_value());
    }
}

TEST(AnalysisDialogs, meta_analysis_runs_the_chosen_analysis) {
    test::gui_test_app();
    auto data = table();
    auto chain = std::make_shared<Chain>(Chain{{choose_basic, accept_as_is, [](QDialog& d) {
                                                    auto& extra =
                                                        dynamic_cast<MetaAnalysisSimpleStructureExtraDialog&>(d);
                                                    extra.graph_box->setChecked(true);
                                                    return accept_as_is(d);
                                                }}});
    DialogSeam seam;
    seam.dialog = [chain](QDialog& d) { return (*chain)(d); };
    ScopedDialogSeam scoped(seam);
    const auto run = meta_analysis(nullptr, *data, {data->col(1), data->col(2)}, 3);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->effect_data, data->col(1));
    EXPECT_EQ(run->effect_vars, data->col(2));
    const auto* basic = run->result.get<SimpleMetaAnalysisResult>();
    ASSERT_TRUE(basic && basic->values);
    EXPECT_NEAR(basic->values->mean_data.mean, 0.5, 1e-14);  // mean of .1 .5 .9, equal weights
    EXPECT_TRUE(run->result.chart());
    EXPECT_EQ(run->report.front(), (OutputBlock{"<h2>Analysis</h2>"}));
}

// label, E, V and two descriptors: the columns the moderator dialogs arrange.
std::unique_ptr<VantricData> moderator_table() {
    auto data = table();
    data->add_col("taxon");
    data->add_col("dose");
    return data;
}

struct Message {
    MessageKind kind;
    QString title;
    QString text;
};

// Records every message box instead of showing it.
struct MessageLog {
    MessageLog() : seam(seam_for(seen)) {}
    std::shared_ptr<std::vector<Message>> seen = std::make_shared<std::vector<Message>>();
    ScopedDialogSeam seam;

private:
    static DialogSeam seam_for(std::shared_ptr<std::vector<Message>> seen) {
        DialogSeam s;
        s.message = [seen](MessageKind kind, const QString& title, const QString& text) {
            seen->push_back({kind, title, text});
            return VANTRIC_YES;
        };
        return s;
    }
};

// Moves the items of `columns` (in this order) from one list to the end of another, as a drop does.
void drag(QListWidget& from, QListWidget& to, const std::vector<VantricCol*>& columns) {
    from.clearSelection();
    for (VantricCol* column : columns)
        for (int i = 0; i < from.count(); ++i)
            if (static_cast<CustomListItem*>(from.item(i))->column == column) from.item(i)->setSelected(true);
    move_selected_items(&from, &to);
}

const QString invalid_choices = QStringLiteral("Invalid Choices");
const QString effect_error = QStringLiteral("The effect size cannot also be designated as an independent variable.");
const QString nest_error = QStringLiteral("You must choose at least two variable to indicate nesting structure.");

TEST(ModeratorDialogs, glm_refuses_the_effect_column_as_a_predictor_until_it_is_moved_back) {
    test::gui_test_app();
    auto data = moderator_table();
    VantricCol* effect = data->col(1);
    for (const char* list_name : {"categorical_list", "continuous_list"}) {
        MetaAnalysisComplexStructureDialog dialog(*data, effect, data->col(2));
        auto& unused = test::part<DragDropList>(dialog, "unused_list");
        auto& predictors = test::part<DragDropList>(dialog, list_name);
        EXPECT_EQ(unused.count(), 5) << "every column starts unused";
        drag(unused, predictors, {effect});
        dialog.show();
        MessageLog log;
        dialog.accept();
        ASSERT_EQ(log.seen->size(), 1u) << list_name;
        EXPECT_EQ(log.seen->at(0).kind, MessageKind::warning);
        EXPECT_EQ(log.seen->at(0).title, invalid_choices);
        EXPECT_EQ(log.seen->at(0).text, effect_error);
        EXPECT_TRUE(dialog.isVisible()) << "stays open";
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(predictors.count(), 1) << "left as it was";

        drag(predictors, unused, {effect});
        dialog.accept();
        EXPECT_EQ(log.seen->size(), 1u);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << list_name;
    }
}

TEST(ModeratorDialogs, glm_writes_predictors_in_the_order_they_were_arranged) {
    test::gui_test_app();
    auto data = moderator_table();
    MetaAnalysisComplexStructureDialog dialog(*data, data->col(1), data->col(2));
    auto& unused = test::part<DragDropList>(dialog, "unused_list");
    // dose dropped before taxon, then label dropped onto the continuous list
    drag(unused, test::part<DragDropList>(dialog, "categorical_list"), {data->col(4)});
    drag(unused, test::part<DragDropList>(dialog, "categorical_list"), {data->col(3)});
    drag(unused, test::part<DragDropList>(dialog, "continuous_list"), {data->col(0)});
    test::part<QCheckBox>(dialog, "random_effects_box").setChecked(true);
    MessageLog log;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(log.seen->empty());
    MetaAnalysisOptions o;
    dialog.set_options(o);
    EXPECT_EQ(o.categorical_vars, (std::vector<VantricCol*>{data->col(4), data->col(3)}));
    EXPECT_EQ(o.continuous_vars, (std::vector<VantricCol*>{data->col(0)}));
    EXPECT_EQ(o.effect_data, data->col(1));
    EXPECT_EQ(o.effect_vars, data->col(2));
    EXPECT_TRUE(o.random_effects);
}

TEST(ModeratorDialogs, nested_checks_the_level_count_before_the_effect_column) {
    test::gui_test_app();
    auto data = moderator_table();
    VantricCol* effect = data->col(1);
    VantricCol* taxon = data->col(3);
    VantricCol* dose = data->col(4);
    struct Case {
        std::vector<VantricCol*> nested;
        std::optional<QString> warning;
    };
    const Case cases[] = {
        {{}, nest_error},
        {{effect}, nest_error},  // one level is a nesting problem even when it is the effect
                                 // column
        {{taxon}, nest_error},
        {{taxon, effect}, effect_error},
        {{dose, taxon}, std::nullopt},
    };
    for (const Case& c : cases) {
        MetaAnalysisNestedStructureDialog dialog(*data, effect, data->col(2));
        drag(test::part<DragDropList>(dialog, "unused_list"), test::part<DragDropList>(dialog, "nested_list"),
             c.nested);
        MessageLog log;
        dialog.accept();
        const std::size_t n = c.nested.size();
        if (c.warning) {
            ASSERT_EQ(log.seen->size(), 1u) << n;
            EXPECT_EQ(log.seen->at(0).title, invalid_choices);
            EXPECT_EQ(log.seen->at(0).text, *c.warning) << n;
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << n;
            continue;
        }
        EXPECT_TRUE(log.seen->empty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        MetaAnalysisOptions o;
        o.random_effects = true;
        dialog.set_options(o);
        EXPECT_EQ(o.nested_vars, c.nested) << "top level first, as arranged";
        EXPECT_FALSE(o.random_effects) << "nested analyses are fixed effects only";
    }
}

TEST(ModeratorDialogs, single_column_dialogs_write_their_column_and_model) {
    test::gui_test_app();
    auto data = moderator_table();
    {
        MetaAnalysisGroupedStructureDialog dialog(*data, data->col(1), data->col(2));
        auto& groups = test::part<QComboBox>(dialog, "groups_box");
        EXPECT_EQ(groups.currentIndex(), 0);
        EXPECT_EQ(groups.count(), 5);
        groups.setCurrentIndex(3);
        test::part<QCheckBox>(dialog, "random_effects_box").setChecked(true);
        MetaAnalysisOptions o;
        dialog.set_options(o);
        EXPECT_EQ(o.groups, data->col(3));
        EXPECT_EQ(o.effect_data, data->col(1));
        EXPECT_TRUE(o.random_effects);
    }
    {
        MetaAnalysisLinearStructureDialog dialog(*data, data->col(1), data->col(2));
        test::part<QComboBox>(dialog, "independent_variable_box").setCurrentIndex(4);
        MetaAnalysisOptions o;
        dialog.set_options(o);
        EXPECT_EQ(o.independent_variable, data->col(4));
        EXPECT_FALSE(o.random_effects);
    }
}

TEST(ModeratorDialogs, titles_headings_and_help_topics) {
    test::gui_test_app();
    auto data = moderator_table();
    struct Case {
        std::unique_ptr<HelpDialog> dialog;
        const char* title;
        const char* help;
        QStringList texts;  // must all be shown
    };
    Case cases[] = {
        {std::make_unique<MetaAnalysisGroupedStructureDialog>(*data, nullptr, nullptr),
         "Grouped Meta-Analysis",
         "grouped_analysis",
         {"Grouped Meta-Analysis", "Effect Size", "Groups", "Include Random Effects Variance?"}},
        {std::make_unique<MetaAnalysisLinearStructureDialog>(*data, nullptr, nullptr),
         "Linear Meta-Regression Analysis",
         "linear_analysis",
         {"Independent Variable", "Include Random Effects Variance?"}},
        {std::make_unique<MetaAnalysisComplexStructureDialog>(*data, nullptr, nullptr),
         "Complex/GLM Meta-Analysis",
         "glm_analysis",
         {"Independent Variables", "Unused", "Categorical Variables", "Continuous Variables",
          "Drag and drop variables to indicate desired structure", "Include Random Effects Variance?"}},
        {std::make_unique<MetaAnalysisNestedStructureDialog>(*data, nullptr, nullptr),
         "Nested Group Meta-Analysis",
         "nested_analysis",
         {"Independent Variables", "Unused", "Nested Variables",
          "Drag and drop variables to indicate desired nested structure, from top to bottom."}},
        {std::make_unique<MetaAnalysisGroupStructureExtraDialog>(),
         "Grouped Meta-Analysis",
         "grouped_analysis",
         {"Additional Options", "Resampling Procedures", "Bootstrap Mean Effect Size(s)",
          "Randomization Test for Model Structure", "Number of Iterations", "Graph Mean Effect Sizes (Forest Plot)"}},
        {std::make_unique<MetaAnalysisLinearStructureExtraDialog>(),
         "Linear Meta-Regression Analysis",
         "linear_analysis",
         {"Randomization Test for Model Structure", "Graph Regression"}},
        {std::make_unique<MetaAnalysisComplexStructureExtraDialog>(),
         "Complex/GLM Meta-Analysis",
         "glm_analysis",
         {"Additional Options", "Randomization Test for Model Structure"}},
        {std::make_unique<MetaAnalysisNestedStructureExtraDialog>(),
         "Nested Group Meta-Analysis",
         "nested_analysis",
         {"Randomization Test for Model Structure", "Graph Mean Effect Sizes (Forest Plot)"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.dialog->windowTitle(), c.title);
        EXPECT_EQ(c.dialog->help_topic(), c.help) << c.title;
        const QStringList shown = shown_texts(*c.dialog);
        for (const QString& t : c.texts) EXPECT_TRUE(shown.contains(t)) << c.title << ": " << t.toStdString();
    }
    // The nested structure takes no random-effects model, so its dialog offers none.
    MetaAnalysisNestedStructureDialog nested(*data, nullptr, nullptr);
    EXPECT_EQ(nested.findChild<QCheckBox*>(QStringLiteral("random_effects_box")), nullptr);
}

std::vector<std::unique_ptr<MetaAnalysisExtraDialog>> moderator_extra_dialogs() {
    std::vector<std::unique_ptr<MetaAnalysisExtraDialog>> out;
    out.push_back(std::make_unique<MetaAnalysisGroupStructureExtraDialog>());
    out.push_back(std::make_unique<MetaAnalysisLinearStructureExtraDialog>());
    out.push_back(std::make_unique<MetaAnalysisComplexStructureExtraDialog>());
    out.push_back(std::make_unique<MetaAnalysisNestedStructureExtraDialog>());
    return out;
}

TEST(ModeratorDialogs, extra_dialogs_accepted_untouched_ask_for_nothing) {
    test::gui_test_app();
    for (const auto& dialog : moderator_extra_dialogs()) {
        const std::string title = dialog->windowTitle().toStdString();
        dialog->accept();
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << title;
        MetaAnalysisOptions o;  // stale values from elsewhere must be overwritten
        o.bootstrap_mean = 5;
        o.randomize_model = 7;
        o.create_graph = true;
        dialog->set_options(o);
        EXPECT_FALSE(o.bootstrap_mean) << title;
        EXPECT_FALSE(o.randomize_model) << title;
        EXPECT_FALSE(o.create_graph) << title;
    }
    // The GLM run draws no chart, so its dialog has no box to ask for one.
    MetaAnalysisComplexStructureExtraDialog glm;
    EXPECT_EQ(glm.findChild<QCheckBox*>(QStringLiteral("graph_box")), nullptr);
}

TEST(ModeratorDialogs, randomization_box_enables_its_own_number_and_is_checked_on_ok) {
    test::gui_test_app();
    for (const auto& dialog : moderator_extra_dialogs()) {
        const std::string title = dialog->windowTitle().toStdString();
        auto& check = test::part<QCheckBox>(*dialog, "randomization_check");
        auto& label = test::part<QLabel>(*dialog, "randomization_label");
        auto& box = test::part<QLineEdit>(*dialog, "randomization_iterations");
        auto& bootstrap_box = test::part<QLineEdit>(*dialog, "bootstrap_iterations");
        EXPECT_EQ(box.text(), "999");
        EXPECT_FALSE(box.isEnabled()) << title;
        EXPECT_FALSE(label.isEnabled()) << title;
        check.setChecked(true);
        EXPECT_TRUE(box.isEnabled()) << title;
        EXPECT_TRUE(label.isEnabled()) << title;
        EXPECT_FALSE(bootstrap_box.isEnabled()) << "the bootstrap box follows its own check box";

        box.setText("5");  // below 99: refused, the box marked
        dialog->accept();
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << title;
        EXPECT_FALSE(box.styleSheet().isEmpty()) << title;

        box.setText("1999");
        test::part<QCheckBox>(*dialog, "bootstrap_check").setChecked(true);
        if (auto* graph = dialog->findChild<QCheckBox*>(QStringLiteral("graph_box"))) graph->setChecked(true);
        dialog->accept();
        ASSERT_EQ(dialog->result(), QDialog::Accepted) << title;
        MetaAnalysisOptions o;
        dialog->set_options(o);
        EXPECT_EQ(o.randomize_model, 1999) << title;
        EXPECT_EQ(o.bootstrap_mean, 999) << title;
        EXPECT_EQ(o.create_graph, dialog->graph_box != nullptr) << title;
    }
}

TEST(ModeratorDialogs, analysis_command_builds_each_moderator_pair_and_fills_the_record) {
    test::gui_test_app();
    auto data = moderator_table();
    VantricCol* taxon = data->col(3);
    VantricCol* dose = data->col(4);
    struct Case {
        std::size_t button;
        const char* title;
    };
    const Case cases[] = {{3, "Grouped Meta-Analysis"},
                          {4, "Nested Group Meta-Analysis"},
                          {5, "Linear Meta-Regression Analysis"},
                          {6, "Complex/GLM Meta-Analysis"}};
    for (const Case& c : cases) {
        auto titles = std::make_shared<QStringList>();
        const auto choose = [&c](QDialog& d) {
            auto& choice = dynamic_cast<MetaAnalysisStructureDialog&>(d);
            choice.buttons[c.button]->click();
            return d.result();
        };
        const auto arrange = [&, titles](QDialog& d) {
            *titles << d.windowTitle();
            if (auto* nested = dynamic_cast<MetaAnalysisNestedStructureDialog*>(&d))
                drag(*nested->unused_list, *nested->nested_list, {taxon, dose});
            if (auto* glm = dynamic_cast<MetaAnalysisComplexStructureDialog*>(&d))
                drag(*glm->unused_list, *glm->categorical_list, {taxon});
            if (auto* grouped = dynamic_cast<MetaAnalysisGroupedStructureDialog*>(&d))
                grouped->groups_box->setCurrentIndex(3);
            if (auto* linear = dynamic_cast<MetaAnalysisLinearStructureDialog*>(&d))
                linear->independent_variable_box->setCurrentIndex(4);
            return accept_as_is(d);
        };
        const auto extra = [titles](QDialog& d) {
            *titles << d.windowTitle();
            test::part<QCheckBox>(d, "randomization_check").setChecked(true);
            return accept_as_is(d);
        };
        auto chain = std::make_shared<Chain>(Chain{{choose, arrange, extra}});
        DialogSeam seam;
        seam.dialog = [chain](QDialog& d) { return (*chain)(d); };
        ScopedDialogSeam scoped(seam);
        const auto run = meta_analysis(nullptr, *data, {data->col(1), data->col(2)});
        ASSERT_TRUE(run.has_value()) << c.title;
        EXPECT_EQ(*titles, (QStringList{c.title, c.title}));
        const Choices& choices = run->result.choices;
        EXPECT_EQ(choices.structure, analysis_descriptors()[c.button].structure);
        EXPECT_EQ(choices.effect_data, "E");
        EXPECT_EQ(choices.randomize_model, 999) << c.title;
        switch (c.button) {
            case 3: EXPECT_EQ(choices.groups, "taxon"); break;
            case 4: EXPECT_EQ(choices.nested_vars, (std::vector<std::string>{"taxon", "dose"})); break;
            case 5: EXPECT_EQ(choices.independent_variable, "dose"); break;
            case 6: EXPECT_EQ(choices.categorical_vars, (std::vector<std::string>{"taxon"})); break;
        }
    }
}

}  // namespace
}  // namespace vantric
