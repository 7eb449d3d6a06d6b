/*
 * Drives MultilevelDialog through its widgets and checks what its choices become in a
 * MetaAnalysisOptions record, in DialogMemory and in a run of meta_analysis(). The tests start
 * from the four-row table of studies(); some add the two-tip tree, without which the dialog offers
 * no phylogenetic term. Widget changes go in through list selections, buttons and check boxes, and
 * set_options() reads them back out. Where a message box or a nested dialog could open, a
 * DialogSeam answers in its place, so the seam must be installed before the call that would open
 * one. Table and tree are declared ahead of the dialog that gets pointers to them, so they are
 * destroyed after it.
 */
#include "gui_test_app.h"

#include "core/analysis/analysis_descriptors.h"
#include "core/data/table.h"
#include "core/phylogeny/newick.h"
#include "core/settings/dialog_memory.h"
#include "gui/analysis/meta_analysis.h"
#include "gui/analysis/multilevel_dialog.h"
#include "gui/analysis/structure_dialogs.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vantric {
namespace {

// The enumerators double as column indexes, so their order must match the add_col() calls in
// studies(). Column choices in combo boxes build on them too, as in 1 + STUDY.
enum Col { LABEL, E, V, STUDY, SPECIES, DOSE };

// label, E, V, study, species, dose: three studies' effects on two species.
std::unique_ptr<VantricData> studies() {
    auto data = std::make_unique<VantricData>();
    for (const char* label : {"label", "E", "V", "study", "species", "dose"}) data->add_col(label);
    const double e[] = {0.1, 0.5, 0.9, 0.3};
    const char* study[] = {"s1", "s1", "s2", "s3"};
    const char* species[] = {"A", "B", "A", "B"};
    // A row has to exist before its values are set. Study s1 holds rows 0 and 1 with species A and
    // B, while species A spans s1 and s2, so neither grouping is nested in the other.
    for (int i = 0; i < 4; ++i) {
        data->add_row();
        data->add_value(i, E, e[i]);
        data->add_value(i, V, 0.04);
        data->add_value(i, STUDY, study[i]);
        data->add_value(i, SPECIES, species[i]);
        data->add_value(i, DOSE, double(i));
    }
    return data;
}

// The tips A and B are the values of the species column. A failed parse throws, so no test goes on
// with a tree that is not there.
std::unique_ptr<Node> tree() {
    auto read = read_newick_tree("(A:1,B:1);");
    if (!read) throw std::logic_error("test tree");
    return std::move(*read);
}

// Texts come in row order, so comparing the result checks the arrangement of a list as well as its
// contents.
QStringList items(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
    return out;
}

// Clears first, because a selection left from an earlier step would be moved along with the new
// one. A text that no item has is passed over silently.
void select_only(QListWidget& list, const QStringList& texts) {
    list.clearSelection();
    for (int i = 0; i < list.count(); ++i)
        if (texts.contains(list.item(i)->text())) list.item(i)->setSelected(true);
}

struct Message {
    QString title;
    QString text;
};

// Records every message box instead of showing it.
struct MessageLog {
    // Members are initialized in the order of their declaration, so seen already points to a
    // vector when seam_for() copies the pointer. Declaring seam first would hand over an unset
    // pointer.
    MessageLog() : seam(seam_for(seen)) {}
    std::shared_ptr<std::vector<Message>> seen = std::make_shared<std::vector<Message>>();
    ScopedDialogSeam seam;

private:
    static DialogSeam seam_for(std::shared_ptr<std::vector<Message>> seen) {
        DialogSeam s;
        // The handler holds its own share of the vector, so recording works however long a copy of
        // the seam lives. The kind of message is dropped, and a question is answered with yes.
        s.message = [seen](MessageKind, const QString& title, const QString& text) {
            seen->push_back({title, text});
            return VANTRIC_YES;
        };
        return s;
    }
};

// The record keeps independent terms and the phylogenetic term in separate lists, so the order
// shown on screen survives only through phylo_term_position. The test rearranges one dialog step
// by step and compares the record after each move; every step starts from the arrangement the
// previous one left.
TEST(MultilevelDialog, terms_fill_the_record_in_their_order_with_the_phylogenetic_place) {
    test::gui_test_app();
    auto data = studies();
    auto phylogeny = tree();
    MultilevelDialog dialog(*data, data->col(E), data->col(V), phylogeny.get());
    // Dragged from "Unused": study, then species; species a second time becomes the phylogenetic term.
    select_only(*dialog.unused_terms, {"study", "species"});
    // Row -1 names no place in the target, and the dropped terms land at its end. With a tree
    // present, species is still listed in "Unused" after this first drop, which the second drop
    // depends on.
    dialog.drop_selected(dialog.unused_terms, dialog.terms, -1);
    EXPECT_EQ(items(*dialog.terms), (QStringList{"study", "species"}));
    select_only(*dialog.unused_terms, {"species"});
    dialog.drop_selected(dialog.unused_terms, dialog.terms, -1);
    // Must stop the test on failure, since item(2) is null when the list is shorter.
    ASSERT_EQ(dialog.terms->count(), 3);
    EXPECT_EQ(dialog.terms->item(2)->checkState(), Qt::Checked);
    // With the one phylogenetic term in place, a column used once no longer waits in "Unused".
    EXPECT_EQ(items(*dialog.unused_terms), (QStringList{"label", "E", "V", "dose"}));

    // The position counts the independent terms in front of the phylogenetic one: study,
    // phylogeny, species gives 1. When it comes last after other terms, the position is empty, not
    // the count.
    struct Case {
        const char* arrangement;
        std::vector<VantricCol*> independent;
        std::optional<std::size_t> position;  // of the phylogenetic term among the independent ones
    };
    // Starts from a fresh record at each call, so a value seen in a check cannot be left over from
    // an earlier arrangement.
    const auto record = [&] {
        MetaAnalysisOptions options;
        dialog.set_options(options);
        return options;
    };
    auto* study = data->col(STUDY);
    auto* species = data->col(SPECIES);
    const auto check = [&](const Case& c) {
        const MetaAnalysisOptions o = record();
        EXPECT_EQ(o.random_terms, c.independent) << c.arrangement;
        EXPECT_EQ(o.phylo_terms, std::vector<VantricCol*>{species}) << c.arrangement;
        EXPECT_EQ(o.phylo_term_position, c.position) << c.arrangement;
    };
    check({"study, species, phylogeny", {study, species}, std::nullopt});
    // Dropped within the list before its second item.
    dialog.terms->clearSelection();
    dialog.terms->item(2)->setSelected(true);
    // Source and target are the same list, which makes the drop a reordering: row 2 goes in before
    // row 1, turning study, species, phylogeny into study, phylogeny, species. The button click
    // that follows names no row, so it relies on the moved term still being the one the button
    // acts on.
    dialog.drop_selected(dialog.terms, dialog.terms, 1);
    check({"study, phylogeny, species", {study, species}, 1});
    // Up once more, with the button.
    dialog.up_button->click();
    check({"phylogeny, study, species", {study, species}, 0});
    // study down past species: the phylogenetic term keeps its place in front.
    dialog.terms->setCurrentRow(1);
    dialog.down_button->click();
    check({"phylogeny, species, study", {species, study}, 0});
    // Dragged back to "Unused", a term leaves the model and its column can come back.
    select_only(*dialog.terms, {"study"});
    dialog.drop_selected(dialog.terms, dialog.unused_terms, -1);
    // The position stays 0 because species still follows the phylogenetic term.
    check({"phylogeny, species", {species}, 0});
    EXPECT_TRUE(items(*dialog.unused_terms).contains("study"));
    // Delete does the same from the keyboard.
    select_only(*dialog.terms, {"species"});
    QTest::keyClick(dialog.terms, Qt::Key_Delete);
    // Deleting by the text "species" leaves "species (phylogeny)" alone: select_only() compares
    // whole texts, and the two entries of one column differ by the suffix.
    EXPECT_EQ(items(*dialog.terms), QStringList{"species (phylogeny)"});
    EXPECT_EQ(record().random_terms, std::vector<VantricCol*>{});
    // The phylogenetic place is taken, so the column returns as an independent term, appended
    // behind it.
    dialog.add_term(species);
    EXPECT_EQ(items(*dialog.terms), (QStringList{"species (phylogeny)", "species"}));

    // The other choices, as ticked.
    dialog.observation_box->setChecked(true);
    dialog.method_box->setCurrentIndex(1);
    dialog.t_tests_box->setChecked(true);
    dialog.prediction_box->setChecked(true);
    dialog.graph_box->setChecked(true);
    dialog.unused_moderators->clearSelection();
    select_only(*dialog.unused_moderators, {"dose"});
    move_selected_items(dialog.unused_moderators, dialog.continuous_list);
    const MetaAnalysisOptions o = record();
    EXPECT_EQ(o.effect_data, data->col(E));
    EXPECT_EQ(o.effect_vars, data->col(V));
    EXPECT_TRUE(o.observation_term);
    EXPECT_EQ(o.multilevel_method, MultilevelMethod::ml);
    EXPECT_TRUE(o.t_tests);
    EXPECT_TRUE(o.prediction_interval);
    EXPECT_TRUE(o.create_graph);
    EXPECT_EQ(o.continuous_vars, std::vector<VantricCol*>{data->col(DOSE)});
    EXPECT_TRUE(o.categorical_vars.empty());
    // These fields of the shared record stay unset by this dialog: random terms are listed in
    // random_terms and do not switch on random_effects.
    EXPECT_FALSE(o.random_effects);
    EXPECT_FALSE(o.bootstrap_mean);
    // REML, the default, stays unnamed.
    dialog.method_box->setCurrentIndex(0);
    EXPECT_FALSE(record().multilevel_method);
}

// Covers both reasons for a refusal, first in a dialog without a tree, then in one whose single
// phylogenetic place is taken. A refusal shows in the return value or the unchanged marker, and
// term_note carries a text for the user.
TEST(MultilevelDialog, phylogenetic_marking_is_refused_without_a_tree_and_beyond_one_term) {
    test::gui_test_app();
    auto data = studies();
    {
        MultilevelDialog dialog(*data, data->col(E), data->col(V));
        ASSERT_TRUE(dialog.add_term(data->col(SPECIES)));
        // The marker is not offered at all here, and the direct call below is refused as well, so
        // neither way leads to a phylogenetic term.
        EXPECT_FALSE(dialog.terms->item(0)->flags() & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(dialog.set_phylogenetic(0, true));
        EXPECT_FALSE(dialog.term_note->text().isEmpty());
        // Without a tree a column stands once: a second drop is not a phylogenetic term.
        EXPECT_FALSE(dialog.add_term(data->col(SPECIES)));
        // Without a phylogenetic place to fill, one use is enough to take the column out of
        // "Unused".
        EXPECT_FALSE(items(*dialog.unused_terms).contains("species"));
        MetaAnalysisOptions o;
        dialog.set_options(o);
        EXPECT_EQ(o.random_terms, std::vector<VantricCol*>{data->col(SPECIES)});
        EXPECT_TRUE(o.phylo_terms.empty());
        EXPECT_FALSE(o.phylo_term_position);
    }
    auto phylogeny = tree();
    MultilevelDialog dialog(*data, data->col(E), data->col(V), phylogeny.get());
    ASSERT_TRUE(dialog.add_term(data->col(STUDY)));
    ASSERT_TRUE(dialog.add_term(data->col(SPECIES)));
    // A click on the marker makes species phylogenetic ...
    dialog.terms->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(dialog.terms->item(1)->text(), "species (phylogeny)");
    EXPECT_TRUE(dialog.term_note->text().isEmpty());
    // ... and then no other term can be.
    dialog.terms->item(0)->setCheckState(Qt::Checked);
    // The refused mark is taken back on the item itself, so the list never shows two phylogenetic
    // terms while the record holds one.
    EXPECT_EQ(dialog.terms->item(0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(dialog.term_note->text().isEmpty());
    // species as an independent term too; then its phylogenetic one cannot become a second
    // independent species.
    ASSERT_TRUE(dialog.add_term(data->col(SPECIES)));
    // Row 1 is the phylogenetic species and row 2 the independent one. Clearing the marker would
    // leave species twice among the independent terms.
    EXPECT_FALSE(dialog.set_phylogenetic(1, false));
    EXPECT_EQ(dialog.terms->item(1)->checkState(), Qt::Checked);
    EXPECT_FALSE(dialog.add_term(data->col(STUDY))) << "study stands, and the phylogenetic place is taken";
    MetaAnalysisOptions o;
    dialog.set_options(o);
    EXPECT_EQ(o.random_terms, (std::vector<VantricCol*>{data->col(STUDY), data->col(SPECIES)}));
    EXPECT_EQ(o.phylo_terms, std::vector<VantricCol*>{data->col(SPECIES)});
    // The rows are study, species (phylogeny), species, so one independent term stands in front.
    EXPECT_EQ(o.phylo_term_position, 1u);
}

TEST(MultilevelDialog, rho_is_asked_for_only_with_a_cluster) {
    test::gui_test_app();
    MessageLog log;
    auto data = studies();
    MultilevelDialog dialog(*data, data->col(E), data->col(V));
    ASSERT_TRUE(dialog.add_term(data->col(STUDY)));
    EXPECT_EQ(dialog.cluster_box->currentIndex(), 0);
    EXPECT_FALSE(dialog.rho->box->isEnabled());
    MetaAnalysisOptions o;
    dialog.set_options(o);
    EXPECT_EQ(o.cluster, nullptr);
    EXPECT_FALSE(o.rho);

    // Entry 0 is "(none)", which shifts the columns by one: STUDY is 3, its entry 4.
    dialog.cluster_box->setCurrentIndex(1 + STUDY);  // after "(none)"
    EXPECT_TRUE(dialog.rho->box->isEnabled());
    EXPECT_TRUE(dialog.rho->label->isEnabled());
    dialog.rho->box->setText("0.25");
    dialog.set_options(o);
    EXPECT_EQ(o.cluster, data->col(STUDY));
    EXPECT_EQ(o.rho, 0.25);

    // An entry the box cannot take is refused on OK: marked, no message, the dialog stays.
    dialog.rho->box->setText("1.5");
    dialog.accept();
    // A new QDialog has the result Rejected, so anything but Accepted here means accept() did not
    // go through.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(log.seen->empty());

    // Back to no cluster: the box is off and what it holds is not read.
    dialog.cluster_box->setCurrentIndex(0);
    EXPECT_FALSE(dialog.rho->box->isEnabled());
    // The same record still holds the cluster and 0.25 from before, so set_options() has to clear
    // both fields, not just skip them.
    dialog.set_options(o);
    EXPECT_EQ(o.cluster, nullptr);
    EXPECT_FALSE(o.rho);
}

TEST(MultilevelDialog, ok_with_an_invalid_choice_warns_and_stays_open) {
    test::gui_test_app();
    MessageLog log;
    auto data = studies();
    MultilevelDialog dialog(*data, data->col(E), data->col(V));
    ASSERT_TRUE(dialog.add_term(data->col(STUDY)));
    // The effect column is listed among the unused moderators like any other; the conflict is
    // found on OK, not while moving it.
    select_only(*dialog.unused_moderators, {"E"});
    move_selected_items(dialog.unused_moderators, dialog.categorical_list);
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // front() on an empty vector is undefined, so a missing message has to end the test here.
    ASSERT_EQ(log.seen->size(), 1u);
    EXPECT_EQ(log.seen->front().title, "Invalid Choices");
    EXPECT_EQ(log.seen->front().text, "The effect size cannot also be designated as an independent variable.");
    EXPECT_EQ(items(*dialog.categorical_list), QStringList{"E"}) << "everything stays as it was";

    // Moved back, OK accepts.
    select_only(*dialog.categorical_list, {"E"});
    move_selected_items(dialog.categorical_list, dialog.unused_moderators);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Still the one message from the first attempt: the accepted OK added none.
    EXPECT_EQ(log.seen->size(), 1u);
}

TEST(MultilevelDialog, remembers_its_choices_and_restores_them_by_label) {
    test::gui_test_app();
    auto data = studies();
    auto phylogeny = tree();
    DialogMemory memory;
    MetaAnalysisOptions chosen;
    {
        MultilevelDialog dialog(*data, data->col(E), data->col(V), phylogeny.get());
        dialog.add_term(data->col(STUDY));
        dialog.add_term(data->col(SPECIES));
        dialog.add_term(data->col(SPECIES));  // phylogenetic, then moved to the front
        // Row 2 is the phylogenetic term. Two clicks take it to row 0, which needs the button to
        // keep the moved row current between them.
        dialog.terms->setCurrentRow(2);
        dialog.up_button->click();
        dialog.up_button->click();
        dialog.observation_box->setChecked(true);
        dialog.cluster_box->setCurrentIndex(1 + STUDY);
        dialog.rho->box->setText("0.3");
        dialog.method_box->setCurrentIndex(1);
        dialog.t_tests_box->setChecked(true);
        select_only(*dialog.unused_moderators, {"dose"});
        move_selected_items(dialog.unused_moderators, dialog.categorical_list);
        // Both the record and the memory are taken while the dialog lives; after the block, memory
        // is what carries its choices on.
        dialog.set_options(chosen);
        dialog.remember(memory);
    }
    EXPECT_EQ(memory.texts("analysis multilevel", "term"), (std::vector<std::string>{"study", "species"}));
    EXPECT_EQ(memory.text("analysis multilevel", "phylo-term"), "species");

    // A fresh table with the same labels: the columns are found again by label.
    auto again_data = studies();
    // Null columns mean the caller presets neither effect nor variance. Expected pointers below
    // belong to again_data, so a pointer kept from the first table would fail.
    MultilevelDialog again(*again_data, nullptr, nullptr, phylogeny.get());
    again.restore(memory);
    MetaAnalysisOptions restored;
    again.set_options(restored);
    EXPECT_EQ(restored.effect_data, again_data->col(E));
    EXPECT_EQ(restored.random_terms, (std::vector<VantricCol*>{again_data->col(STUDY), again_data->col(SPECIES)}));
    EXPECT_EQ(restored.phylo_terms, std::vector<VantricCol*>{again_data->col(SPECIES)});
    EXPECT_EQ(restored.phylo_term_position, chosen.phylo_term_position);
    // The literal is checked too, since two empty positions would also compare equal.
    EXPECT_EQ(restored.phylo_term_position, 0u);
    EXPECT_TRUE(restored.observation_term);
    EXPECT_EQ(restored.cluster, again_data->col(STUDY));
    EXPECT_EQ(restored.rho, 0.3);
    EXPECT_EQ(restored.multilevel_method, MultilevelMethod::ml);
    EXPECT_TRUE(restored.t_tests);
    EXPECT_EQ(restored.categorical_vars, std::vector<VantricCol*>{again_data->col(DOSE)});

    // Without a tree the phylogenetic term is left out, the rest comes back.
    MultilevelDialog no_tree(*again_data, nullptr, nullptr);
    no_tree.restore(memory);
    MetaAnalysisOptions plain;
    no_tree.set_options(plain);
    EXPECT_EQ(plain.random_terms, restored.random_terms);
    EXPECT_TRUE(plain.phylo_terms.empty());
    EXPECT_FALSE(plain.phylo_term_position);
}

// The Analysis command opens this one dialog for the multilevel button; a run goes ahead with its
// choices and is remembered, a cancel leaves nothing behind.
TEST(MultilevelDialog, the_analysis_command_runs_the_dialogs_choices) {
    test::gui_test_app();
    auto data = studies();
    DialogMemory memory;
    int shown = 0;
    bool cancel = true;
    DialogSeam seam;
    seam.message = [](MessageKind, const QString&, const QString&) { return VANTRIC_YES; };
    // Stands in for showing a dialog: it works the widgets, then returns the result code. Locals
    // are captured by reference, so flipping cancel changes the second run without a new seam;
    // scoped is declared after them and is gone before they are.
    seam.dialog = [&](QDialog& d) {
        ++shown;
        if (auto* choice = dynamic_cast<MetaAnalysisStructureDialog*>(&d)) {
            const auto& rows = analysis_descriptors();
            // Buttons run parallel to the descriptor rows, so the row's index finds the button.
            // Its click has to finish the dialog, because result() is returned right after.
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i].structure == MULTILEVEL_MA) choice->buttons[i]->click();
            return d.result();
        }
        // The cast to a reference throws if some other dialog opens, so an unexpected one cannot
        // be answered by accident.
        auto& dialog = dynamic_cast<MultilevelDialog&>(d);
        dialog.add_term(data->col(STUDY));
        dialog.observation_box->setChecked(true);
        if (cancel) {
            d.reject();
        } else {
            d.accept();
        }
        return d.result();
    };
    ScopedDialogSeam scoped(seam);
    const LastEffectColumns last{data->col(E), data->col(V)};
    EXPECT_FALSE(meta_analysis(nullptr, *data, last, 4, 0.05, nullptr, IntervalDistribution::normal, &memory));
    // Two dialogs per pass: the structure choice and the multilevel dialog. The second pass brings
    // the count to 4.
    EXPECT_EQ(shown, 2) << "no extra dialog";
    EXPECT_TRUE(memory.entries.empty());

    cancel = false;
    const auto run = meta_analysis(nullptr, *data, last, 4, 0.05, nullptr, IntervalDistribution::normal, &memory);
    ASSERT_TRUE(run);
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(run->result.choices.structure, MULTILEVEL_MA);
    // The result names its terms by label, whereas the record used in the dialog holds column
    // pointers.
    EXPECT_EQ(run->result.choices.random_terms, std::vector<std::string>{"study"});
    EXPECT_TRUE(run->result.choices.observation_term);
    EXPECT_EQ(run->effect_data, data->col(E));
    EXPECT_FALSE(run->report.empty());
    EXPECT_EQ(memory.texts("analysis multilevel", "term"), std::vector<std::string>{"study"});
}

}  // namespace
}  // namespace vantric
