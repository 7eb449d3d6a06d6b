/*
 * Drives the analysis dialogs without a user and checks both what they show and what they write
 * into a MetaAnalysisOptions record. Most tests build a small table, construct a dialog from a
 * descriptor row, set its widgets directly, call accept() and read the choices back with
 * set_options(). Message boxes go to a log, and the whole command is run through a seam that
 * answers its dialogs in turn, so nothing waits for input. Each test calls gui_test_app() before
 * anything else, since Qt needs an application object before a widget is constructed. The options
 * hold pointers to the table's columns, so the table must outlive them and columns are compared by
 * address.
 */
#include "gui_test_app.h"

#include "core/analysis/analysis_descriptors.h"
#include "core/data/table.h"
#include "core/phylogeny/newick.h"
#include "core/text/text.h"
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

#include <algorithm>
#include <functional>
#include <vector>

namespace vantric {
namespace {

// Three studies with columns 0 label, 1 E and 2 V; the label cells get no value. The tests refer
// to columns by these positions, so a new column belongs at the end. The variance is 0.04 in each
// row, which gives the studies equal weights and makes the expected mean simply (0.1 + 0.5 + 0.9)
// / 3 = 0.5.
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

// label, E, V and two descriptors: the columns the moderator dialogs arrange.
std::unique_ptr<VantricData> moderator_table() {
    // Builds on table(), so positions 0 to 2 stay the same and the descriptors become taxon = 3
    // and dose = 4. They are added after the rows and are given no values; the tests need them as
    // columns to choose, not for their contents.
    auto data = table();
    data->add_col("taxon");
    data->add_col("dose");
    return data;
}

const AnalysisDescriptor& row(Structure structure) {
    return analysis_descriptor(structure);
}

// With translated false the key itself is the expected text, for rows whose text is shown as it
// stands. The size is passed explicitly because a string_view need not end in a null character.
QString qtext(std::string_view key, bool translated = true) {
    return translated ? QString::fromStdString(get_text(key)) : QString::fromUtf8(key.data(), qsizetype(key.size()));
}

// The texts of the labels, group boxes and check boxes of a dialog, as shown.
QStringList shown_texts(const QDialog& dialog) {
    // findChildren searches the whole widget tree, so texts inside group boxes are found too. They
    // come out by widget type, not by position on screen, so callers should only ask whether a
    // text is contained. Push buttons and combo box entries are not collected.
    QStringList out;
    for (const QLabel* l : dialog.findChildren<QLabel*>()) out << l->text();
    for (const QGroupBox* g : dialog.findChildren<QGroupBox*>()) out << g->title();
    for (const QCheckBox* c : dialog.findChildren<QCheckBox*>()) out << c->text();
    return out;
}

// One call of the message seam. The strings are held by value because the seam gets them by
// reference and the test reads them after the call has returned.
struct Message {
    MessageKind kind;
    QString title;
    QString text;
};

// Records every message box instead of showing it.
struct MessageLog {
    // Members are initialized in the order they are declared, so seen already exists when seam_for
    // reads it here. Declaring seam before seen would hand the handler a pointer that has not been
    // constructed yet.
    MessageLog() : seam(seam_for(seen)) {}
    // Shared with the handler, which holds its own copy of the pointer, so the vector stays valid
    // for as long as either of them is alive.
    std::shared_ptr<std::vector<Message>> seen = std::make_shared<std::vector<Message>>();
    ScopedDialogSeam seam;

private:
    // Static because it runs while the object is still being constructed: it can use only what it
    // is given, not other members. Only the message handler is set; the dialog handler keeps its
    // default.
    static DialogSeam seam_for(std::shared_ptr<std::vector<Message>> seen) {
        DialogSeam s;
        s.message = [seen](MessageKind kind, const QString& title, const QString& text) {
            seen->push_back({kind, title, text});
            // Each message is answered with VANTRIC_YES at once, so accept() runs on to its end
            // and the test can look at the dialog afterwards.
            return VANTRIC_YES;
        };
        return s;
    }
};

// Moves the items of `columns` (in this order) from one list to the end of another, as a drop does.
void drag(QListWidget& from, QListWidget& to, const std::vector<VantricCol*>& columns) {
    // Whatever an earlier drag left selected must not travel along, so the selection starts empty.
    from.clearSelection();
    // Items are matched by the column pointer they carry, not by their text. The cast requires
    // that both lists hold only CustomListItem entries. A column that is not in the source list is
    // passed over without an error, so a wrong setup shows up only in the later checks.
    for (VantricCol* column : columns)
        for (int i = 0; i < from.count(); ++i)
            if (static_cast<CustomListItem*>(from.item(i))->column == column) from.item(i)->setSelected(true);
    move_selected_items(&from, &to);
}

// The warnings are compared with the shown text character for character, and several tests share
// them, so a change of wording in the choice rules has to be repeated here.
const QString invalid_choices = QStringLiteral("Invalid Choices");
const QString effect_error = QStringLiteral("The effect size cannot also be designated as an independent variable.");
const QString nest_error = QStringLiteral("You must choose at least two variable to indicate nesting structure.");

TEST(AnalysisDialogs, structure_choice_offers_every_structure_and_needs_a_tree_for_phylogenetic) {
    test::gui_test_app();
    struct Button {
        const char* text;
        Structure structure;
    };
    // The order is part of the check: buttons[i] is compared with entry i. Other tests click by
    // position as well, choose_basic with 0 and the command test with 3 to 6, so inserting a
    // structure in the middle shifts those too.
    const Button expected[] = {
        {"Basic Meta-Analysis", SIMPLE_MA},          {"Jackknife Meta-Analysis", JACKKNIFE},
        {"Cumulative Meta-Analysis", CUMULATIVE_MA}, {"Grouped Meta-Analysis", GROUPED_MA},
        {"Nested Group Meta-Analysis", NESTED_MA},   {"Linear Meta-Regression Analysis", REGRESSION_MA},
        {"Complex/GLM Meta-Analysis", COMPLEX_MA},   {"Phylogenetic GLM Meta-Analysis", PHYLOGENETIC_MA},
        {"Multilevel Meta-Analysis", MULTILEVEL_MA},
    };
    // The dialog is only asked whether a tree is there, so two leaves are enough.
    auto tree = read_newick_tree("(A:1,B:1);");
    ASSERT_TRUE(tree);
    // Runs once without a tree and once with one. The casts give both entries the type const
    // Node*, which the braced list needs to deduce a single element type. Without a tree just the
    // phylogenetic button must be disabled; with one, all must be enabled.
    for (const Node* loaded : {static_cast<const Node*>(nullptr), static_cast<const Node*>(tree->get())}) {
        MetaAnalysisOptions probe;
        MetaAnalysisStructureDialog dialog(probe, loaded);
        EXPECT_EQ(dialog.windowTitle(), "Meta-Analysis");
        EXPECT_EQ(dialog.help_topic(), "analyses");
        ASSERT_EQ(dialog.buttons.size(), std::size(expected));
        // Nine structure buttons and two others make 11. An OK button would raise the count to 12,
        // and a choice is made by clicking a structure instead.
        EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), qsizetype(std::size(expected)) + 2)
            << "Cancel and Help besides, no OK";
        for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
            EXPECT_EQ(dialog.buttons[i]->text(), expected[i].text);
            const bool needs_tree = expected[i].structure == PHYLOGENETIC_MA;
            EXPECT_EQ(dialog.buttons[i]->isEnabled(), loaded || !needs_tree) << expected[i].text;
        }
    }
    // A click ends the dialog, so each button gets a fresh dialog and a fresh record. The choice
    // is written straight into the options given to the constructor; there is no set_options()
    // step here.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        MetaAnalysisOptions options;
        MetaAnalysisStructureDialog dialog(options, tree->get());
        dialog.buttons[i]->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(options.structure, expected[i].structure) << expected[i].text;
    }
}

// The widgets of a dialog top to bottom, then left to right, as laid out.
template <class W>
std::vector<W*> in_reading_order(QDialog& dialog) {
    // Child positions mean nothing until the layout has run, so the dialog is sized and shown
    // before any position is read.
    dialog.adjustSize();
    dialog.show();
    std::vector<W*> widgets;
    for (W* w : dialog.findChildren<W*>()) widgets.push_back(w);
    // A widget's own position is relative to its parent, and boxes inside different group boxes
    // have different parents. Mapping each origin to the dialog makes them comparable.
    const auto at = [&dialog](const QWidget* w) { return w->mapTo(&dialog, QPoint(0, 0)); };
    // Compares the top edge first and the left edge on a tie: (10, 40), (200, 40), (10, 70) is
    // already in order. The tops are compared exactly, so two widgets in one visual row count as
    // such only if their top edges are equal.
    std::stable_sort(widgets.begin(), widgets.end(), [&](const QWidget* a, const QWidget* b) {
        return at(a).y() != at(b).y() ? at(a).y() < at(b).y() : at(a).x() < at(b).x();
    });
    return widgets;
}

// Takes both the QList that findChildren returns and the vector from in_reading_order. The widgets
// need a text() method; group boxes have title() instead, which is why their titles are gathered
// in separate loops.
template <class Widgets>
QStringList texts_of(const Widgets& widgets) {
    QStringList out;
    for (const auto* w : widgets) out << w->text();
    return out;
}

// Sorts a copy, so that two lists can be compared regardless of order. Duplicates are kept, so a
// label shown once too often still makes the comparison fail.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Every dialog holds exactly what its row says: the structure dialog the columns it reads and
// the model it takes, the extra dialog the other choices in the rows' order, then the graph box.
TEST(AnalysisDialogs, every_row_gives_exactly_its_controls) {
    test::gui_test_app();
    auto data = moderator_table();
    const int columns = data->ncols();
    for (const AnalysisDescriptor& r : analysis_descriptors()) {
        if (r.custom_dialog) continue;  // its window is its own, tested with it
        const std::string name(r.name);
        const QString title = qtext(r.title);
        AnalysisStructureDialog dialog(r, *data, nullptr, nullptr);
        EXPECT_EQ(dialog.windowTitle(), title) << name;
        EXPECT_EQ(dialog.help_topic(), qtext(r.help_topic, false)) << name;

        // The expected controls are gathered from the descriptor row and then compared with the
        // dialog's real widgets. The title is among the labels because the dialog also shows it as
        // a heading.
        QStringList labels{title, "Effect Size", "Effect Size Variance"};
        QStringList group_titles;
        QStringList checks{"Log Transformed Measure"};
        // The effect size and variance boxes are in each of these dialogs. Every further
        // single-column slot or method choice adds one more.
        int combos = 2;
        int lists = 0;
        std::vector<std::string_view> groups_seen;
        for (const ColumnSlot& slot : r.columns) {
            if (!slot.is_list()) {
                labels << qtext(slot.dialog_text);
                ++combos;
                QComboBox* box = dialog.column_box(slot.option);
                ASSERT_NE(box, nullptr) << name << " " << slot.option;
                // The box has one entry for each column, here 5, and no blank entry. Its index is
                // therefore the column's position, which is what lets other tests choose a column
                // with setCurrentIndex.
                EXPECT_EQ(box->count(), columns) << name;
                EXPECT_EQ(box->currentIndex(), 0) << name;
                continue;
            }
            labels << qtext(slot.dialog_text);
            ++lists;
            DragDropList* list = dialog.column_list(slot.option);
            ASSERT_NE(list, nullptr) << name << " " << slot.option;
            EXPECT_EQ(list->count(), 0) << name;
            // Slots in the same list group share one group box, one hint and one list of unused
            // columns, so these are counted only at the group's first slot. A group with two list
            // slots gives 2 + 1 = 3 lists but a single "Unused" label.
            if (std::find(groups_seen.begin(), groups_seen.end(), slot.list_group) != groups_seen.end()) continue;
            groups_seen.push_back(slot.list_group);
            labels << "Unused" << qtext(slot.hint);
            group_titles << (slot.list_group_title.empty() ? QString() : qtext(slot.list_group_title));
            ++lists;
        }
        // The unused list starts with all the columns, the effect and variance columns included.
        // Keeping those out of the predictors is left to the check made on accept().
        if (!groups_seen.empty()) {
            EXPECT_EQ(dialog.unused_list()->count(), columns) << name;
        }
        // The structure_dialog flag divides the options between the two dialogs: this loop takes
        // those that have it, the loop for the extra dialog below takes the rest. A method option
        // appears as a labelled combo box, any other kind here as a check box.
        for (const OptionDescriptor& d : analysis_option_descriptors()) {
            if (!d.structure_dialog || !r.takes(d.option)) continue;
            if (d.kind == OptionDescriptor::Kind::method) {
                labels << qtext(d.dialog_text);
                ++combos;
            } else {
                checks << qtext(d.dialog_text, d.translated);
            }
        }
        // The labels were gathered slot by slot, which is not how they are laid out, so only the
        // set and the number of each are compared.
        EXPECT_EQ(sorted(texts_of(dialog.findChildren<QLabel*>())), sorted(labels)) << name;
        QStringList shown_groups;
        for (const QGroupBox* g : dialog.findChildren<QGroupBox*>()) shown_groups << g->title();
        EXPECT_EQ(shown_groups, group_titles) << name;
        // Unlike the labels, the check boxes are compared in their order on screen, so moving one
        // in the layout or reordering the option rows fails here.
        EXPECT_EQ(texts_of(in_reading_order<QCheckBox>(dialog)), checks) << name;
        EXPECT_EQ(dialog.findChildren<QComboBox*>().size(), combos) << name;
        EXPECT_EQ(dialog.findChildren<DragDropList*>().size(), lists) << name;
        EXPECT_TRUE(dialog.findChildren<QLineEdit*>().isEmpty()) << name;
        EXPECT_EQ(dialog.random_effects_box != nullptr, r.takes(AnalysisOption::random_effects)) << name;

        AnalysisExtraDialog extra(r);
        EXPECT_EQ(extra.windowTitle(), title) << name;
        EXPECT_EQ(extra.help_topic(), qtext(r.help_topic, false)) << name;
        QStringList extra_checks, extra_labels{"Additional Options"}, extra_groups, starts;
        for (const OptionDescriptor& d : analysis_option_descriptors()) {
            if (d.structure_dialog || !r.takes(d.option)) continue;
            // The graph option takes its text from the analysis row, since each analysis names its
            // own chart, and it has no number, label or group box. The other options all go
            // through the code below and must have a CheckedNumber.
            if (d.option == AnalysisOption::graph) {
                extra_checks << qtext(r.graph_text);
                continue;
            }
            extra_checks << qtext(d.dialog_text, d.translated);
            extra_labels << qtext(d.number_label, d.number_label_translated);
            starts << qtext(d.start, false);
            if (!extra_groups.contains(qtext(d.dialog_group))) extra_groups << qtext(d.dialog_group);
            ASSERT_NE(extra.number(d.option), nullptr) << name;
        }
        EXPECT_EQ(texts_of(in_reading_order<QCheckBox>(extra)), extra_checks) << name;
        EXPECT_EQ(texts_of(in_reading_order<QLineEdit>(extra)), starts) << name;
        EXPECT_EQ(sorted(texts_of(extra.findChildren<QLabel*>())), sorted(extra_labels)) << name;
        QStringList shown_extra_groups;
        for (const QGroupBox* g : in_reading_order<QGroupBox>(extra)) shown_extra_groups << g->title();
        EXPECT_EQ(shown_extra_groups, extra_groups) << name;
        EXPECT_EQ(extra.graph_box != nullptr, r.takes(AnalysisOption::graph)) << name;
        // No option is ticked yet, so every number box must still be disabled, although it already
        // shows its start text.
        for (const QLineEdit* box : extra.findChildren<QLineEdit*>()) EXPECT_FALSE(box->isEnabled()) << name;
    }
}

TEST(AnalysisDialogs, basic_extra_dialog_lays_out_the_failsafe_grid) {
    test::gui_test_app();
    AnalysisExtraDialog dialog(row(SIMPLE_MA));
    // Showing the dialog makes the layout run; the geometry comparisons below would otherwise read
    // unset positions.
    dialog.show();
    const QGroupBox* failsafe = dialog.group("Failsafe Tests");
    ASSERT_NE(failsafe, nullptr);
    EXPECT_EQ(failsafe->title(), "Failsafe Tests");
    // Finds the same group box in two ways, by its title and by its object name, and compares the
    // addresses.
    EXPECT_EQ(dialog.group("Resampling Procedures"), &test::part<QGroupBox>(dialog, "resampling_group"));
    for (const AnalysisOption o :
         {AnalysisOption::dovrin_failsafe, AnalysisOption::rosenthal_failsafe, AnalysisOption::orwin_failsafe}) {
        const CheckedNumber& n = *dialog.number(o);
        EXPECT_EQ(n.box->parentWidget(), failsafe);
        // label and box side by side under the check box, which spans both
        EXPECT_EQ(n.label->y(), n.box->y()) << n.check->text().toStdString();
        // Since the positions are whole pixels, this means that the label ends at or before the
        // left edge of the box. A label at 10 with width 50 ends at 60: a box at 60 passes and one
        // at 59 fails.
        EXPECT_LT(n.label->x() + n.label->width(), n.box->x() + 1);
        EXPECT_LT(n.check->y(), n.box->y());
        EXPECT_GT(n.check->width(), n.label->width());
    }
    EXPECT_EQ(dialog.number(AnalysisOption::dovrin_failsafe)->label->text(), "alpha");
    EXPECT_EQ(dialog.number(AnalysisOption::orwin_failsafe)->label->text(), "minimal effect size");
    // The resampling boxes stand under their labels.
    const CheckedNumber& bootstrap = *dialog.number(AnalysisOption::bootstrap);
    EXPECT_GT(bootstrap.box->y(), bootstrap.label->y());
    EXPECT_EQ(bootstrap.box->x(), bootstrap.label->x());
}

TEST(AnalysisDialogs, extra_dialog_reads_ticked_boxes_only) {
    test::gui_test_app();
    AnalysisExtraDialog dialog(row(SIMPLE_MA));
    CheckedNumber& dovrin = *dialog.number(AnalysisOption::dovrin_failsafe);
    CheckedNumber& orwin = *dialog.number(AnalysisOption::orwin_failsafe);
    EXPECT_FALSE(dovrin.box->isEnabled());
    // ticking then clearing leaves the field absent whatever the box holds
    dovrin.check->setChecked(true);
    EXPECT_TRUE(dovrin.box->isEnabled());
    dovrin.box->setText("0.01");
    dovrin.check->setChecked(false);
    orwin.check->setChecked(true);
    orwin.box->setText("0");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    MetaAnalysisOptions o;
    dialog.set_options(o);
    // The Dovrin box still holds 0.01, but its check box was cleared, and the check box alone
    // decides whether the field is set.
    EXPECT_FALSE(o.dovrin_failsafe);
    EXPECT_FALSE(o.rosenthal_failsafe);
    EXPECT_FALSE(o.bootstrap_mean);
    // The field is an optional, and an empty one does not equal 0.0. This proves that an entered
    // zero is kept as a value and not taken for "no number".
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
    // The two accepted entries, 99 and 999999, must both reach the options unchanged as whole
    // numbers. The three refused ones must leave the dialog open with the box marked.
    const Case cases[] = {
        {"5", false, std::nullopt},      // below 99: an entry still being typed
        {"", false, std::nullopt},       // empty
        {"1,000", false, std::nullopt},  // digit grouping is not a plain number
        {"99", true, 99},
        {"999999", true, 999999},
    };
    for (const Case& c : cases) {
        AnalysisExtraDialog dialog(row(JACKKNIFE));
        CheckedNumber& bootstrap = *dialog.number(AnalysisOption::bootstrap);
        bootstrap.check->setChecked(true);
        bootstrap.box->setText(c.text);
        MessageLog log;
        dialog.accept();
        // QDialog starts with result 0, which is the value of Rejected. A refused accept() leaves
        // it there, so Rejected here means "not finished", not that somebody cancelled.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.text;
        EXPECT_EQ(bootstrap.box->styleSheet().isEmpty(), c.accepted) << c.text;
        EXPECT_TRUE(log.seen->empty()) << "the box is marked, no message";
        if (c.accepted) {
            MetaAnalysisOptions o;
            dialog.set_options(o);
            EXPECT_EQ(o.bootstrap_mean, c.value);
        }
    }
}

// A number that passes its box but not the choice rules (more decimals than the box takes, as
// a pasted value can hold) is refused by the same check the command line makes.
TEST(AnalysisDialogs, extra_dialog_refuses_what_the_choice_rules_refuse) {
    test::gui_test_app();
    auto data = table();
    // The record carries what was chosen before the extra dialog opens: the structure and the two
    // columns. The choice rules look at a complete set of choices, so the dialog gets these
    // alongside its own.
    MetaAnalysisOptions record;
    record.structure = SIMPLE_MA;
    record.effect_data = data->col(1);
    record.effect_vars = data->col(2);
    AnalysisExtraDialog dialog(row(SIMPLE_MA), &record);
    CheckedNumber& orwin = *dialog.number(AnalysisOption::orwin_failsafe);
    orwin.check->setChecked(true);
    // This has four decimals, one more than the rule allows. Setting the text from code does not
    // go through the checks QLineEdit makes on typed input, so the value gets into the box just as
    // it stands.
    orwin.box->setText("0.2005");
    // The dialog has to be visible beforehand, or the later isVisible() check could not tell a
    // dialog that stayed open from one never shown.
    dialog.show();
    MessageLog log;
    dialog.accept();
    ASSERT_EQ(log.seen->size(), 1u);
    EXPECT_EQ(log.seen->at(0).kind, MessageKind::warning);
    EXPECT_EQ(log.seen->at(0).title, invalid_choices);
    EXPECT_EQ(log.seen->at(0).text, "\"Orwin Failsafe Calculation\" takes at most 3 decimals.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(orwin.box->styleSheet().isEmpty()) << "the box is marked";
    // Three decimals are allowed, so the same dialog must now accept, and the log must still hold
    // only the first message.
    orwin.box->setText("0.205");
    dialog.accept();
    EXPECT_EQ(log.seen->size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(AnalysisDialogs, structure_dialog_preselects_remembered_columns) {
    test::gui_test_app();
    auto data = table();
    AnalysisStructureDialog dialog(row(CUMULATIVE_MA), *data, data->col(1), data->col(2));
    dialog.random_effects_box->setChecked(true);
    // Entry 0 of the box is column 0, label, which is the column expected as the cumulative order
    // below.
    test::part<QComboBox>(dialog, "order_box").setCurrentIndex(0);
    MetaAnalysisOptions o;
    dialog.set_options(o);
    EXPECT_EQ(o.effect_data, data->col(1));
    EXPECT_EQ(o.effect_vars, data->col(2));
    EXPECT_EQ(o.cumulative_order, data->col(0));
    EXPECT_TRUE(o.random_effects);
}

// The rows whose structure dialog offers the estimator choice under its random-effects box.
std::vector<const AnalysisDescriptor*> estimator_rows() {
    // The pointers refer to the elements of the list that analysis_descriptors() gives, so they
    // are valid only as long as that list is.
    std::vector<const AnalysisDescriptor*> out;
    for (const AnalysisDescriptor& r : analysis_descriptors())
        if (r.takes(AnalysisOption::tau2_method)) out.push_back(&r);
    return out;
}

TEST(AnalysisDialogs, estimator_choices_are_usable_only_with_random_effects) {
    test::gui_test_app();
    auto data = table();
    ASSERT_EQ(estimator_rows().size(), 6u) << "all but nested and phylogenetic";
    for (const AnalysisDescriptor* r : estimator_rows()) {
        AnalysisStructureDialog dialog(*r, *data, nullptr, nullptr);
        const std::string title = dialog.windowTitle().toStdString();
        auto& random = test::part<QCheckBox>(dialog, "random_effects_box");
        auto& label = test::part<QLabel>(dialog, "tau2_method_label");
        auto& methods = test::part<QComboBox>(dialog, "tau2_method_box");
        QWidget* parts[] = {&methods, &test::part<QCheckBox>(dialog, "knapp_hartung_box"),
                            &test::part<QCheckBox>(dialog, "prediction_interval_box"), &label};
        EXPECT_EQ(label.buddy(), &methods) << title;
        // The first pass changes nothing, because the box is already clear and setChecked then
        // sends no signal, so it checks the state the constructor left. The second pass checks
        // enabling and the third checks that clearing the box disables the parts again.
        for (bool ticked : {false, true, false}) {
            random.setChecked(ticked);
            for (const QWidget* part : parts) EXPECT_EQ(part->isEnabled(), ticked) << title;
        }
        const QStringList shown = shown_texts(dialog);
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
    // The position in this list is the entry's index in the combo box, so the order must be the
    // same as the dialog's.
    const Entry entries[] = {
        {"DerSimonian–Laird (moment)", std::nullopt}, {"Hedges (HE)", Tau2Method::HE},
        {"Hunter–Schmidt (HS)", Tau2Method::HS},      {"Sidik–Jonkman (SJ)", Tau2Method::SJ},
        {"Maximum likelihood (ML)", Tau2Method::ML},  {"Restricted maximum likelihood (REML)", Tau2Method::REML},
        {"Empirical Bayes (EB)", Tau2Method::EB},     {"Paule–Mandel (PM)", Tau2Method::PM},
    };
    for (const AnalysisDescriptor* r : estimator_rows()) {
        AnalysisStructureDialog dialog(*r, *data, data->col(1), data->col(2));
        const std::string title = dialog.windowTitle().toStdString();
        auto& methods = test::part<QComboBox>(dialog, "tau2_method_box");
        auto& knapp_hartung = test::part<QCheckBox>(dialog, "knapp_hartung_box");
        auto& prediction = test::part<QCheckBox>(dialog, "prediction_interval_box");
        // Asserted rather than expected, because the loop below uses the combo box index to read
        // entries[i] and must not run past the end.
        ASSERT_EQ(methods.count(), static_cast<int>(std::size(entries))) << title;
        EXPECT_EQ(methods.currentIndex(), 0) << title;
        EXPECT_FALSE(knapp_hartung.isChecked());
        EXPECT_FALSE(prediction.isChecked());
        test::part<QCheckBox>(dialog, "random_effects_box").setChecked(true);
        {
            MetaAnalysisOptions o;
            o.tau2_method = Tau2Method::PM;  // stale values from an earlier run are overwritten
            o.knapp_hartung = o.prediction_interval = true;
            dialog.set_options(o);
            EXPECT_TRUE(o.random_effects);
            EXPECT_FALSE(o.tau2_method.has_value()) << title;
            EXPECT_FALSE(o.knapp_hartung);
            EXPECT_FALSE(o.prediction_interval);
        }
        // The two patterns run through all four combinations of the check boxes within the first
        // four entries: neither at 0, both at 1, only the prediction interval at 2 and only the
        // adjustment at 3. A mix-up of the two fields would therefore be noticed. Random effects
        // stays ticked from above throughout.
        for (int i = 0; i < methods.count(); ++i) {
            EXPECT_EQ(methods.itemText(i), QString::fromUtf8(entries[i].text)) << title << " " << i;
            methods.setCurrentIndex(i);
            knapp_hartung.setChecked(i % 2 == 1);
            prediction.setChecked(i % 3 != 0);
            MetaAnalysisOptions o;
            dialog.set_options(o);
            EXPECT_EQ(o.tau2_method, entries[i].method) << title << " " << entries[i].text;
            EXPECT_EQ(o.knapp_hartung, i % 2 == 1) << title << " " << i;
            EXPECT_EQ(o.prediction_interval, i % 3 != 0) << title << " " << i;
        }
        // Fixed effects: whatever the greyed-out parts still hold asks for nothing, and OK passes
        // the choice rules (which refuse the refinements without random effects).
        methods.setCurrentIndex(5);
        knapp_hartung.setChecked(true);
        prediction.setChecked(true);
        // Cleared last on purpose: by now the combo box stands at entry 5, REML, and both check
        // boxes are ticked, so the greyed-out parts hold choices that set_options() has to ignore.
        test::part<QCheckBox>(dialog, "random_effects_box").setChecked(false);
        MetaAnalysisOptions o;
        dialog.set_options(o);
        EXPECT_FALSE(o.random_effects);
        EXPECT_FALSE(o.tau2_method.has_value()) << title;
        EXPECT_FALSE(o.knapp_hartung);
        EXPECT_FALSE(o.prediction_interval);
        MessageLog log;
        dialog.accept();
        EXPECT_TRUE(log.seen->empty()) << title;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << title;
    }
}

TEST(AnalysisDialogs, structures_without_the_estimator_choice_leave_it_absent) {
    test::gui_test_app();
    auto data = table();
    for (const Structure s : {NESTED_MA, PHYLOGENETIC_MA}) {
        AnalysisStructureDialog dialog(row(s), *data, nullptr, nullptr);
        // The pointer is null for the nested structure, which offers no random-effects model.
        // Where the box exists it is ticked, so that the estimator controls are shown to be
        // missing even then.
        if (dialog.random_effects_box) dialog.random_effects_box->setChecked(true);
        const std::string title = dialog.windowTitle().toStdString();
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("tau2_method_box")), nullptr) << title;
        EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("knapp_hartung_box")), nullptr) << title;
        EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("prediction_interval_box")), nullptr) << title;
        MetaAnalysisOptions o;
        // The record starts with leftover refinements. A dialog without the controls must still
        // clear these fields, or choices from an earlier run would carry over into an analysis
        // that cannot use them.
        o.tau2_method = Tau2Method::REML;
        o.knapp_hartung = o.prediction_interval = true;
        dialog.set_options(o);
        EXPECT_FALSE(o.tau2_method.has_value()) << title;
        EXPECT_FALSE(o.knapp_hartung) << title;
        EXPECT_FALSE(o.prediction_interval) << title;
    }
}

// Answers each dialog of the chain in turn; a step returning Rejected cancels there.
struct Chain {
    std::vector<std::function<int(QDialog&)>> steps;
    std::size_t at = 0;
    // The index moves on before the step runs, so every dialog uses up exactly one step. A dialog
    // beyond the last step is rejected, which makes an unexpected extra dialog show up as a
    // cancelled command.
    int operator()(QDialog& d) { return at < steps.size() ? steps[at++](d) : int(QDialog::Rejected); }
};

int choose_basic(QDialog& d) {
    // The click already finishes the dialog, so its result is returned as it stands. The cast to a
    // reference throws if the first dialog is of another type, so the step cannot act on the wrong
    // window.
    dynamic_cast<MetaAnalysisStructureDialog&>(d).buttons[0]->click();
    return d.result();
}
// Returns the dialog's own result instead of a fixed Accepted, so a dialog that refuses its
// contents also ends the chain.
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
    // Cancels at each of the three dialogs in turn: the choice of structure, the columns, and the
    // additional options. The steps before the cancel have to succeed for the later dialogs to be
    // reached.
    for (const Steps& steps : {Steps{cancel}, Steps{choose_basic, cancel}, Steps{choose_basic, accept_as_is, cancel}}) {
        // A std::function copies the lambda it holds. With the chain itself inside the lambda,
        // each copy would have its own position; behind a shared pointer all copies advance the
        // same one.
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
                                                    auto& extra = dynamic_cast<AnalysisExtraDialog&>(d);
                                                    EXPECT_EQ(extra.row().structure, SIMPLE_MA);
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
    // Both tests are needed before the values are read: the result may hold another type of
    // analysis, and the values may be absent.
    ASSERT_TRUE(basic && basic->values);
    EXPECT_NEAR(basic->values->mean_data.mean, 0.5, 1e-14);  // mean of .1 .5 .9, equal weights
    // The chart is there because the last step of the chain ticked the graph box; accepting that
    // dialog untouched asks for none.
    EXPECT_TRUE(run->result.chart());
    EXPECT_EQ(run->report.front(), (OutputBlock{"<h2>Analysis</h2>"}));
}

TEST(ModeratorDialogs, glm_refuses_the_effect_column_as_a_predictor_until_it_is_moved_back) {
    test::gui_test_app();
    auto data = moderator_table();
    VantricCol* effect = data->col(1);
    // The effect column must be refused in either list, so each is tried with its own dialog.
    for (const char* list_name : {"categorical_list", "continuous_list"}) {
        AnalysisStructureDialog dialog(row(COMPLEX_MA), *data, effect, data->col(2));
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
        // Accepts the same dialog again without rebuilding it: a refusal must leave it in a state
        // that can be corrected and accepted.
        dialog.accept();
        EXPECT_EQ(log.seen->size(), 1u);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << list_name;
    }
}

// The command line always refused the effect column as the regression's predictor; the dialog
// now asks the same rules.
TEST(ModeratorDialogs, regression_refuses_the_effect_column_as_its_predictor) {
    test::gui_test_app();
    auto data = moderator_table();
    AnalysisStructureDialog dialog(row(REGRESSION_MA), *data, data->col(1), data->col(2));
    auto& predictor = test::part<QComboBox>(dialog, "independent_variable_box");
    // Index 1 is column E, the one already chosen as the effect size.
    predictor.setCurrentIndex(1);
    dialog.show();
    MessageLog log;
    dialog.accept();
    ASSERT_EQ(log.seen->size(), 1u);
    EXPECT_EQ(log.seen->at(0).title, invalid_choices);
    EXPECT_EQ(log.seen->at(0).text, effect_error);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(predictor.currentIndex(), 1) << "left as it was";
    // The variance column may serve as the predictor: only the effect column is refused.
    predictor.setCurrentIndex(2);
    dialog.accept();
    EXPECT_EQ(log.seen->size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ModeratorDialogs, glm_writes_predictors_in_the_order_they_were_arranged) {
    test::gui_test_app();
    auto data = moderator_table();
    AnalysisStructureDialog dialog(row(COMPLEX_MA), *data, data->col(1), data->col(2));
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
    // The expected order is that of the drops, dose (column 4) before taxon (column 3). A dialog
    // that gathered its predictors in table order would give the reverse and fail.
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
    // The single effect column breaks both rules, and the count must win: 1 is below 2, so the
    // nesting message appears. With taxon and effect the count of 2 passes and the effect rule
    // speaks. The accepted case puts dose (column 4) before taxon (column 3), so that returning
    // the levels in table order would be noticed.
    const Case cases[] = {
        {{}, nest_error},
        {{effect}, nest_error},  // one level is a nesting problem even when it is the effect
                                 // column
        {{taxon}, nest_error},
        {{taxon, effect}, effect_error},
        {{dose, taxon}, std::nullopt},
    };
    for (const Case& c : cases) {
        AnalysisStructureDialog dialog(row(NESTED_MA), *data, effect, data->col(2));
        drag(test::part<DragDropList>(dialog, "unused_list"), test::part<DragDropList>(dialog, "nested_list"),
             c.nested);
        MessageLog log;
        dialog.accept();
        // Printed with a failure to tell the cases apart; two of them have one column, so it
        // narrows the case down without always naming it.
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
        // Set beforehand to show that set_options() actively clears the field; a fresh record
        // could not tell that from leaving it alone.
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
        AnalysisStructureDialog dialog(row(GROUPED_MA), *data, data->col(1), data->col(2));
        auto& groups = test::part<QComboBox>(dialog, "groups_box");
        // The lookup by option name has to return the same widget that has this object name.
        EXPECT_EQ(dialog.column_box("groups"), &groups);
        groups.setCurrentIndex(3);
        test::part<QCheckBox>(dialog, "random_effects_box").setChecked(true);
        MetaAnalysisOptions o;
        dialog.set_options(o);
        EXPECT_EQ(o.groups, data->col(3));
        EXPECT_EQ(o.effect_data, data->col(1));
        EXPECT_TRUE(o.random_effects);
    }
    {
        AnalysisStructureDialog dialog(row(REGRESSION_MA), *data, data->col(1), data->col(2));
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
    // The dialogs come from two classes, and their common base HelpDialog lets one table hold
    // both. This lambda refers to the local table, so the table must stay alive as long as the
    // dialogs.
    const auto structure = [&](Structure s) {
        return std::make_unique<AnalysisStructureDialog>(row(s), *data, nullptr, nullptr);
    };
    const auto extra = [](Structure s) { return std::make_unique<AnalysisExtraDialog>(row(s)); };
    // The listed texts are only a selection of what each dialog shows, so further labels do not
    // fail here. The exact set of controls is checked against the rows in
    // every_row_gives_exactly_its_controls.
    Case cases[] = {
        {structure(GROUPED_MA),
         "Grouped Meta-Analysis",
         "grouped_analysis",
         {"Grouped Meta-Analysis", "Effect Size", "Groups", "Include Random Effects Variance?"}},
        {structure(REGRESSION_MA),
         "Linear Meta-Regression Analysis",
         "linear_analysis",
         {"Independent Variable", "Include Random Effects Variance?"}},
        {structure(COMPLEX_MA),
         "Complex/GLM Meta-Analysis",
         "glm_analysis",
         {"Independent Variables", "Unused", "Categorical Variables", "Continuous Variables",
          "Drag and drop variables to indicate desired structure", "Include Random Effects Variance?"}},
        {structure(NESTED_MA),
         "Nested Group Meta-Analysis",
         "nested_analysis",
         {"Independent Variables", "Unused", "Nested Variables",
          "Drag and drop variables to indicate desired nested structure, from top to bottom."}},
        {extra(GROUPED_MA),
         "Grouped Meta-Analysis",
         "grouped_analysis",
         {"Additional Options", "Resampling Procedures", "Bootstrap Mean Effect Size(s)",
          "Randomization Test for Model Structure", "Number of Iterations", "Graph Mean Effect Sizes (Forest Plot)"}},
        {extra(REGRESSION_MA),
         "Linear Meta-Regression Analysis",
         "linear_analysis",
         {"Randomization Test for Model Structure", "Graph Regression"}},
        {extra(COMPLEX_MA),
         "Complex/GLM Meta-Analysis",
         "glm_analysis",
         {"Additional Options", "Randomization Test for Model Structure"}},
        {extra(NESTED_MA),
         "Nested Group Meta-Analysis",
         "nested_analysis",
         {"Randomization Test for Model Structure", "Graph Mean Effect Sizes (Forest Plot)"}},
        {extra(SIMPLE_MA),
         "Basic Meta-Analysis",
         "basic_analysis",
         {"Failsafe Tests", "Dovrin Failsafe Calculation", "Rosenthal Failsafe Calculation",
          "Orwin Failsafe Calculation", "alpha", "minimal effect size", "Graph Effect Sizes and Mean (Forest Plot)"}},
        {extra(CUMULATIVE_MA),
         "Cumulative Meta-Analysis",
         "cumulative_analysis",
         {"Bootstrap Mean Effect Size(s)", "Graph Cumulative Mean Effect (Forest Plot)"}},
        {extra(JACKKNIFE),
         "Jackknife Meta-Analysis",
         "jackknife_analysis",
         {"Bootstrap Mean Effect Size(s)", "Graph Jackknife Means (Forest Plot)"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.dialog->windowTitle(), c.title);
        EXPECT_EQ(c.dialog->help_topic(), c.help) << c.title;
        const QStringList shown = shown_texts(*c.dialog);
        for (const QString& t : c.texts) EXPECT_TRUE(shown.contains(t)) << c.title << ": " << t.toStdString();
    }
    // The nested structure takes no random-effects model, so its dialog offers none; only the
    // basic analysis has fail-safe tests, and the GLM draws no chart.
    AnalysisStructureDialog nested(row(NESTED_MA), *data, nullptr, nullptr);
    EXPECT_EQ(nested.findChild<QCheckBox*>(QStringLiteral("random_effects_box")), nullptr);
    // The temporary dialog lives until the end of the statement, long enough for the comparison. A
    // pointer taken from it must not be kept for later lines.
    EXPECT_EQ(AnalysisExtraDialog(row(GROUPED_MA)).group("Failsafe Tests"), nullptr);
    EXPECT_EQ(AnalysisExtraDialog(row(COMPLEX_MA)).findChild<QCheckBox*>(QStringLiteral("graph_box")), nullptr);
}

TEST(ModeratorDialogs, extra_dialogs_accepted_untouched_ask_for_nothing) {
    test::gui_test_app();
    // Goes through all the rows, including those with a custom structure dialog, which the test of
    // the controls leaves out.
    for (const AnalysisDescriptor& r : analysis_descriptors()) {
        AnalysisExtraDialog dialog(r);
        const std::string title = dialog.windowTitle().toStdString();
        MessageLog log;
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << title;
        EXPECT_TRUE(log.seen->empty()) << title;
        MetaAnalysisOptions o;  // stale values from elsewhere must be overwritten
        o.bootstrap_mean = 5;
        o.randomize_model = 7;
        o.randomize_phylogeny = 9;
        o.dovrin_failsafe = o.rosenthal_failsafe = o.orwin_failsafe = 0.1;
        o.create_graph = true;
        o.random_effects = true;  // the structure dialog's, left alone
        // Each field of this dialog is overwritten even though nothing is ticked. The
        // random-effects field belongs to the structure dialog, which fills the same record
        // earlier, so clearing it here would lose that choice.
        dialog.set_options(o);
        EXPECT_FALSE(o.bootstrap_mean) << title;
        EXPECT_FALSE(o.randomize_model) << title;
        EXPECT_FALSE(o.randomize_phylogeny) << title;
        EXPECT_FALSE(o.dovrin_failsafe || o.rosenthal_failsafe || o.orwin_failsafe) << title;
        EXPECT_FALSE(o.create_graph) << title;
        EXPECT_TRUE(o.random_effects) << title;
    }
}

TEST(ModeratorDialogs, randomization_box_enables_its_own_number_and_is_checked_on_ok) {
    test::gui_test_app();
    for (const Structure s : {GROUPED_MA, REGRESSION_MA, COMPLEX_MA, NESTED_MA}) {
        AnalysisExtraDialog dialog(row(s));
        const std::string title = dialog.windowTitle().toStdString();
        auto& check = test::part<QCheckBox>(dialog, "randomization_check");
        auto& label = test::part<QLabel>(dialog, "randomization_label");
        auto& box = test::part<QLineEdit>(dialog, "randomization_iterations");
        auto& bootstrap_box = test::part<QLineEdit>(dialog, "bootstrap_iterations");
        EXPECT_EQ(box.text(), "999");
        EXPECT_FALSE(box.isEnabled()) << title;
        EXPECT_FALSE(label.isEnabled()) << title;
        check.setChecked(true);
        EXPECT_TRUE(box.isEnabled()) << title;
        EXPECT_TRUE(label.isEnabled()) << title;
        EXPECT_FALSE(bootstrap_box.isEnabled()) << "the bootstrap box follows its own check box";

        box.setText("5");  // below 99: refused, the box marked
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << title;
        EXPECT_FALSE(box.styleSheet().isEmpty()) << title;

        // The randomization gets 1999 while the bootstrap keeps its start value of 999. The
        // different numbers show that each box is written to its own field.
        box.setText("1999");
        test::part<QCheckBox>(dialog, "bootstrap_check").setChecked(true);
        // The GLM structure has no graph box, so the pointer may be null. The final check expects
        // a chart request exactly where the box exists.
        if (auto* graph = dialog.findChild<QCheckBox*>(QStringLiteral("graph_box"))) graph->setChecked(true);
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << title;
        MetaAnalysisOptions o;
        dialog.set_options(o);
        EXPECT_EQ(o.randomize_model, 1999) << title;
        EXPECT_EQ(o.bootstrap_mean, 999) << title;
        EXPECT_EQ(o.create_graph, dialog.graph_box != nullptr) << title;
    }
}

TEST(ModeratorDialogs, analysis_command_builds_each_moderator_pair_and_fills_the_record) {
    test::gui_test_app();
    auto data = moderator_table();
    VantricCol* taxon = data->col(3);
    VantricCol* dose = data->col(4);
    struct Case {
        // Position among the buttons of the structure choice dialog, counted from 0 in the order
        // of the first test's list.
        std::size_t button;
        Structure structure;
        const char* title;
    };
    const Case cases[] = {{3, GROUPED_MA, "Grouped Meta-Analysis"},
                          {4, NESTED_MA, "Nested Group Meta-Analysis"},
                          {5, REGRESSION_MA, "Linear Meta-Regression Analysis"},
                          {6, COMPLEX_MA, "Complex/GLM Meta-Analysis"}};
    for (const Case& c : cases) {
        // Shared between the two lambdas that fill it and the test that reads it. The lambdas are
        // copied into the chain, and copies of a plain list would leave this one empty.
        auto titles = std::make_shared<QStringList>();
        const auto choose = [&c](QDialog& d) {
            dynamic_cast<MetaAnalysisStructureDialog&>(d).buttons[c.button]->click();
            return d.result();
        };
        // One step serves all four structures. The lookups by option name give null for a slot the
        // structure does not have, so only the matching branches act. In the boxes, index 3 is
        // taxon and index 4 is dose, the names expected in the record below.
        const auto arrange = [&, titles](QDialog& d) {
            *titles << d.windowTitle();
            auto& dialog = dynamic_cast<AnalysisStructureDialog&>(d);
            if (auto* nested = dialog.column_list("nested")) drag(*dialog.unused_list(), *nested, {taxon, dose});
            if (auto* categorical = dialog.column_list("categorical"))
                drag(*dialog.unused_list(), *categorical, {taxon});
            if (auto* groups = dialog.column_box("groups")) groups->setCurrentIndex(3);
            if (auto* predictor = dialog.column_box("predictor")) predictor->setCurrentIndex(4);
            return accept_as_is(d);
        };
        const auto extra = [titles](QDialog& d) {
            *titles << d.windowTitle();
            // Only the check box is ticked; the iterations come from the start text of the number
            // box, which is why 999 is expected below.
            test::part<QCheckBox>(d, "randomization_check").setChecked(true);
            return accept_as_is(d);
        };
        auto chain = std::make_shared<Chain>(Chain{{choose, arrange, extra}});
        DialogSeam seam;
        seam.dialog = [chain](QDialog& d) { return (*chain)(d); };
        ScopedDialogSeam scoped(seam);
        const auto run = meta_analysis(nullptr, *data, {data->col(1), data->col(2)});
        ASSERT_TRUE(run.has_value()) << c.title;
        // Two titles, since the step that chooses the structure records none: the first comes from
        // the column dialog and the second from the additional options, and both must name the
        // same analysis.
        EXPECT_EQ(*titles, (QStringList{c.title, c.title}));
        // The record in the result names columns by their text, unlike the options, which point to
        // them, so the checks compare strings.
        const Choices& choices = run->result.choices;
        EXPECT_EQ(choices.structure, c.structure);
        EXPECT_EQ(choices.effect_data, "E");
        EXPECT_EQ(choices.randomize_model, 999) << c.title;
        switch (c.structure) {
            case GROUPED_MA: EXPECT_EQ(choices.groups, "taxon"); break;
            case NESTED_MA: EXPECT_EQ(choices.nested_vars, (std::vector<std::string>{"taxon", "dose"})); break;
            case REGRESSION_MA: EXPECT_EQ(choices.independent_variable, "dose"); break;
            case COMPLEX_MA: EXPECT_EQ(choices.categorical_vars, (std::vector<std::string>{"taxon"})); break;
            default: break;
        }
    }
}

}  // namespace
}  // namespace vantric
