// The phylogenetic GLM's dialogs: the structure button that needs a loaded tree, the structure
// dialog (tip-name column, predictor lists, random effects, the check on OK), the extra dialog
// with its two announced randomizations, and a run from the main window's Analysis command.
#include "gui_test_app.h"

#include "core/analysis/analysis_descriptors.h"
#include "core/analysis/model_report.h"
#include "core/data/table.h"
#include "core/phylogeny/newick.h"
#include "gui/analysis/extra_dialogs.h"
#include "gui/analysis/meta_analysis.h"
#include "gui/analysis/structure_dialogs.h"
#include "gui/shell/main_window.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/widgets.h"
#include "gui/shell/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vantric {
namespace {

// label, E, V, species (tips of ((A:1,B:1):1,F:2);) and habitat.
std::unique_ptr<VantricData> species_table() {
    auto data = std::make_unique<VantricData>();
    for (const char* c : {"label", "E", "V", "species", "habitat"}) data->add_col(c);
    const double e[] = {0.30, 0.95, 0.10, -0.20, 0.45, 0.61};
    const char* species[] = {"A", "B", "F", "A", "F", "B"};
    const char* habitat[] = {"dry", "wet", "dry", "wet", "dry", "wet"};
    // The columns go by plain index in these tests: 0 label, 1 E, 2 V, 3 species, 4 habitat.
    // Labels run from "study 1" to "study 6", and each tip is named by two rows.
    for (int i = 0; i < 6; ++i) {
        data->add_row();
        data->add_value(i, 0, std::string("study ") + std::to_string(i + 1));
        data->add_value(i, 1, e[i]);
        data->add_value(i, 2, 0.05);
        data->add_value(i, 3, std::string(species[i]));
        data->add_value(i, 4, std::string(habitat[i]));
    }
    return data;
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. A failed parse is
// reported and gives null instead of dereferencing an empty result; on success the caller owns the
// tree.
std::unique_ptr<Node> part_tree() {
    auto tree = read_newick_tree("((A:1,B:1):1,F:2);");
    EXPECT_TRUE(tree);
    return tree ? std::move(*tree) : nullptr;
}

// Answers a series of dialogs, one step for each in the order they open. The index moves on before
// the step runs. With three steps, a fourth dialog gets Rejected, so an unexpected one is
// cancelled and does not wait for input.
struct Chain {
    std::vector<std::function<int(QDialog&)>> steps;
    std::size_t at = 0;
    int operator()(QDialog& d) { return at < steps.size() ? steps[at++](d) : int(QDialog::Rejected); }
};

// Returns result() and not a fixed Accepted, because the dialog's own check may refuse the OK and
// leave the result as it was.
int accept_as_is(QDialog& d) {
    d.accept();
    return d.result();
}

// Records every message box instead of showing it.
struct MessageLog {
    // seam is built from texts, which works because texts is declared first and so is initialized
    // first, whatever the initializer list says.
    MessageLog() : seam(seam_for(texts)) {}
    std::shared_ptr<QStringList> texts = std::make_shared<QStringList>();
    ScopedDialogSeam seam;

private:
    static DialogSeam seam_for(std::shared_ptr<QStringList> texts) {
        DialogSeam s;
        // The handler shares ownership of the list, so it stays valid for copies of the seam.
        // Title and text are joined as "title: text", the form the checks compare against.
        s.message = [texts](MessageKind, const QString& title, const QString& text) {
            texts->append(title + ": " + text);
            return VANTRIC_YES;
        };
        return s;
    }
};

// Finds items by column pointer, not by label, and moves them without mouse events. The
// static_cast requires the list to hold CustomListItem entries; the old selection is cleared so
// that nothing else is moved along.
void drag(QListWidget& from, QListWidget& to, const std::vector<VantricCol*>& columns) {
    from.clearSelection();
    for (VantricCol* column : columns)
        for (int i = 0; i < from.count(); ++i)
            if (static_cast<CustomListItem*>(from.item(i))->column == column) from.item(i)->setSelected(true);
    move_selected_items(&from, &to);
}

// Searches nested children as well, whether visible or not. Texts are grouped by widget kind and
// not by place on screen, so the result suits contains() and count() but not a check of order. An
// untitled group box adds an empty string.
QStringList shown_texts(const QDialog& dialog) {
    QStringList out;
    for (const QLabel* l : dialog.findChildren<QLabel*>()) out << l->text();
    for (const QGroupBox* g : dialog.findChildren<QGroupBox*>()) out << g->title();
    for (const QCheckBox* c : dialog.findChildren<QCheckBox*>()) out << c->text();
    return out;
}

// Translates the widget's top left corner into the dialog's coordinates, so widgets inside
// different group boxes can be compared. The dialog must be an ancestor of the widget, as mapTo()
// requires.
QPoint place(const QWidget& widget, const QWidget& dialog) {
    return widget.mapTo(&dialog, QPoint(0, 0));
}

// Takes one dialog through its whole life: texts, layout, a refused OK, a corrected one, and the
// record written at the end. The dialog has to stay usable after the refusal, since the later
// steps go on with the same lists.
TEST(PhylogeneticDialogs, structure_dialog_lays_out_checks_and_writes_its_choices) {
    test::gui_test_app();
    auto data = species_table();
    VantricCol* effect = data->col(1);
    AnalysisStructureDialog dialog(analysis_descriptor(PHYLOGENETIC_MA), *data, effect, data->col(2));
    EXPECT_EQ(dialog.windowTitle(), "Phylogenetic GLM Meta-Analysis");
    EXPECT_EQ(dialog.help_topic(), "phylogenetic_glm");
    const QStringList shown = shown_texts(dialog);
    for (const char* t : {"Phylogenetic GLM Meta-Analysis", "Effect Size", "Phylogeny Tip Names", "Unused",
                          "Categorical Variables", "Continuous Variables",
                          "Drag and drop variables to indicate desired structure", "Include Random Effects Variance?"})
        EXPECT_TRUE(shown.contains(t)) << t;
    // The lists' group box is untitled; the tip-name list holds every column, the first selected.
    EXPECT_TRUE(shown.contains(QString()));
    auto& tips = test::part<QComboBox>(dialog, "tip_names_box");
    EXPECT_EQ(tips.count(), 5);
    // No tree was passed to this dialog, so there are no tips to match the columns against.
    EXPECT_EQ(tips.currentIndex(), 0);
    // Effect choice on the left, tip names and the random-effects box on the right, lists below.
    dialog.show();
    // These positions are read after show(), since the layout has not yet placed the widgets
    // before it.
    const QWidget& effect_box = test::part<QComboBox>(dialog, "effect_size_box");
    const QWidget& random = test::part<QCheckBox>(dialog, "random_effects_box");
    // Asks merely that the box starts to the right of the effect box's middle, so fonts and styles
    // may change the exact pixels.
    EXPECT_GT(place(tips, dialog).x(), place(effect_box, dialog).x() + effect_box.width() / 2);
    EXPECT_GT(place(random, dialog).x(), place(effect_box, dialog).x() + effect_box.width() / 2);
    EXPECT_GT(place(*dialog.unused_list(), dialog).y(), place(random, dialog).y());

    // The effect column among the predictors: warned, left open as it was; moved back: accepted.
    DragDropList& unused = *dialog.unused_list();
    DragDropList& categorical = test::part<DragDropList>(dialog, "categorical_list");
    DragDropList& continuous = test::part<DragDropList>(dialog, "continuous_list");
    drag(unused, continuous, {effect});
    {
        // The log's seam is limited to this block. The OK that should pass gets a log of its own
        // below, which therefore starts empty.
        MessageLog log;
        dialog.accept();
        EXPECT_EQ(*log.texts, QStringList{"Invalid Choices: The effect size cannot also be designated as an "
                                          "independent variable."});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(continuous.count(), 1);
    }
    drag(continuous, unused, {effect});
    drag(unused, categorical, {data->col(4)});
    drag(unused, continuous, {data->col(0)});
    // Entry 3 is species, away from the preselected entry 0, so the record shows that a changed
    // choice is read.
    tips.setCurrentIndex(3);
    test::part<QCheckBox>(dialog, "random_effects_box").setChecked(true);
    MessageLog log;
    dialog.accept();
    EXPECT_TRUE(log.texts->isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    MetaAnalysisOptions o;
    dialog.set_options(o);
    EXPECT_EQ(o.tip_names, data->col(3));
    EXPECT_EQ(o.categorical_vars, std::vector<VantricCol*>{data->col(4)});
    EXPECT_EQ(o.continuous_vars, std::vector<VantricCol*>{data->col(0)});
    // Effect and variance were never touched in the dialog; they come from the columns given to
    // its constructor.
    EXPECT_EQ(o.effect_data, effect);
    EXPECT_EQ(o.effect_vars, data->col(2));
    EXPECT_TRUE(o.random_effects);
}

// The species column holds A, B and F, all three tips of part_tree(), while labels such as "study
// 1" and the habitats dry and wet name none. So species wins, although it is the fourth column.
TEST(PhylogeneticDialogs, tip_name_box_starts_on_the_column_naming_the_most_tips) {
    test::gui_test_app();
    auto data = species_table();
    auto tree = part_tree();
    AnalysisStructureDialog with_tree(analysis_descriptor(PHYLOGENETIC_MA), *data, nullptr, nullptr, nullptr,
                                      tree.get());
    EXPECT_EQ(test::part<QComboBox>(with_tree, "tip_names_box").currentText(), "species");
    // Without a tree, or when no column names a tip, the first column as before.
    auto unrelated = read_newick_tree("(P,Q);");
    // Needed before unrelated->get(), which reads the parsed result. P and Q occur in no column,
    // so the count is zero throughout and the first entry stays selected.
    ASSERT_TRUE(unrelated);
    AnalysisStructureDialog no_match(analysis_descriptor(PHYLOGENETIC_MA), *data, nullptr, nullptr, nullptr,
                                     unrelated->get());
    EXPECT_EQ(test::part<QComboBox>(no_match, "tip_names_box").currentIndex(), 0);
}

TEST(PhylogeneticDialogs, extra_dialog_offers_two_randomizations_and_neither_bootstrap_nor_graph) {
    test::gui_test_app();
    AnalysisExtraDialog dialog(analysis_descriptor(PHYLOGENETIC_MA));
    EXPECT_EQ(dialog.windowTitle(), "Phylogenetic GLM Meta-Analysis");
    EXPECT_EQ(dialog.help_topic(), "phylogenetic_glm");
    const QStringList shown = shown_texts(dialog);
    for (const char* t : {"Additional Options", "Resampling Procedures", "Randomization Test for Model Structure",
                          "Randomization Test for Phylogenetic Structure", "Number of Iterations"})
        EXPECT_TRUE(shown.contains(t)) << t;
    EXPECT_EQ(shown.count("Number of Iterations"), 2);
    // findChild() gives null when no child has that name, so this tells a box that was never
    // created from one that is merely hidden.
    EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("bootstrap_check")), nullptr);
    EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("graph_box")), nullptr);

    // Accepted untouched: nothing asked for, whatever a record held before.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The three counts are filled beforehand so that set_options() has something to clear.
    // bootstrap_mean must be emptied as well, although this dialog has no box for it.
    MetaAnalysisOptions untouched;
    untouched.bootstrap_mean = 5;
    untouched.randomize_model = 7;
    untouched.randomize_phylogeny = 9;
    dialog.set_options(untouched);
    EXPECT_FALSE(untouched.bootstrap_mean);
    EXPECT_FALSE(untouched.randomize_model);
    EXPECT_FALSE(untouched.randomize_phylogeny);

    auto& model = test::part<QLineEdit>(dialog, "randomization_iterations");
    auto& phylogeny = test::part<QLineEdit>(dialog, "phylogeny_iterations");
    // The default of 999 is already in place while the boxes are off, so ticking a check box alone
    // is enough to ask for 999 iterations.
    for (QLineEdit* box : {&model, &phylogeny}) {
        EXPECT_EQ(box->text(), "999");
        EXPECT_FALSE(box->isEnabled());
    }
    test::part<QCheckBox>(dialog, "phylogeny_check").setChecked(true);
    EXPECT_TRUE(phylogeny.isEnabled());
    EXPECT_FALSE(model.isEnabled()) << "each box follows its own check box";
    phylogeny.setText("5");  // below 99
    // The earlier accept() left the result at Accepted. Without this reset, a refused OK would
    // look the same as a successful one.
    dialog.setResult(QDialog::Rejected);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The refused entry is marked through the box's own style sheet, so a non-empty one shows that
    // the mark was set.
    EXPECT_FALSE(phylogeny.styleSheet().isEmpty());
    phylogeny.setText("250");
    test::part<QCheckBox>(dialog, "randomization_check").setChecked(true);
    model.setText("1999");
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    MetaAnalysisOptions o;
    dialog.set_options(o);
    // The two counts differ, 1999 and 250, so swapped fields would be noticed.
    EXPECT_EQ(o.randomize_model, 1999);
    EXPECT_EQ(o.randomize_phylogeny, 250);
    EXPECT_FALSE(o.bootstrap_mean);
    EXPECT_FALSE(o.create_graph);
}

// The window's Analysis command: the phylogenetic button follows the loaded tree, and a run goes
// through both dialogs to the report.
TEST(PhylogeneticDialogs, analysis_command_offers_the_structure_while_a_tree_is_loaded_and_runs_it) {
    test::gui_test_app();
    MainWindow window(test::offline_config());
    window.set_data(species_table());
    // set_data() took over the table, so its columns are reached through the workspace from here
    // on.
    const VantricData& data = *window.workspace().data();

    auto enabled = std::make_shared<std::vector<bool>>();
    const auto look_and_cancel = [enabled](QDialog& d) {
        // Button 7 is the phylogenetic one. A shorter button list or a different dialog throws
        // here, through at() or the cast. The state is noted before the dialog is rejected, which
        // ends the command without a run.
        enabled->push_back(dynamic_cast<MetaAnalysisStructureDialog&>(d).buttons.at(7)->isEnabled());
        return int(QDialog::Rejected);
    };
    {
        DialogSeam seam;
        seam.dialog = look_and_cancel;
        ScopedDialogSeam scoped(seam);
        window.meta_analysis();
        window.workspace().set_phylogeny(part_tree());
        window.meta_analysis();
    }
    // The same window gave both answers: off before set_phylogeny(), on after it. The button's
    // state therefore has to be worked out anew when the command opens the dialog.
    EXPECT_EQ(*enabled, (std::vector<bool>{false, true}));

    const auto choose = [](QDialog& d) {
        dynamic_cast<MetaAnalysisStructureDialog&>(d).buttons.at(7)->click();
        return d.result();
    };
    // Sets the choices by entry: 1 is E, 2 is V, 3 is species. It captures the window's table by
    // reference, so the table must not be replaced while the chain is in use.
    const auto arrange = [&data](QDialog& d) {
        auto& dialog = dynamic_cast<AnalysisStructureDialog&>(d);
        dialog.effect_choice.effect_size_box->setCurrentIndex(1);
        dialog.effect_choice.variance_box->setCurrentIndex(2);
        dialog.column_box("tips")->setCurrentIndex(3);
        drag(*dialog.unused_list(), *dialog.column_list("categorical"), {data.col(4)});
        return accept_as_is(d);
    };
    // Ticks both tests but leaves their iteration boxes alone, which is where the 999 iterations
    // in the report come from.
    const auto extra = [](QDialog& d) {
        test::part<QCheckBox>(d, "randomization_check").setChecked(true);
        test::part<QCheckBox>(d, "phylogeny_check").setChecked(true);
        return accept_as_is(d);
    };
    // std::function copies what it holds, and a copied Chain would count its steps separately.
    // Through the shared pointer, copies of the handler advance the same index.
    auto chain = std::make_shared<Chain>(Chain{{choose, arrange, extra}});
    DialogSeam seam;
    seam.dialog = [chain](QDialog& d) { return (*chain)(d); };
    ScopedDialogSeam scoped(seam);
    window.meta_analysis();
    const QString report = test::part<QTextEdit>(window, "output_area").toPlainText();
    // The texts trace choices from the dialogs into the report: the tip column, the requested test
    // and the habitat predictor. All six rows are included, their species being tips of the loaded
    // tree. fromUtf8() is needed for the β in a narrow string.
    for (const char* expected :
         {"Phylogenetic GLM Meta-Analysis", "Phylogeny Tip Names: species",
          "Use randomization to test phylogenetic structure: 999 iterations",
          "The phylogenetic glm meta-analysis is still experimental", "6 studies will be included in this analysis",
          "β1 (habitat)", "P(randomization)", "Lajeunesse et al. (2013)"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(report.contains("Global Results"));
    // The run also leaves its effect column in the workspace, as the column chosen in the dialog.
    EXPECT_EQ(window.workspace().last_effect_columns().effect, data.col(1));
}

}  // namespace
}  // namespace vantric
