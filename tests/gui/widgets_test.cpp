/*
 * Checks the shared dialog widgets without showing a window: lists whose items carry a table
 * column, the effect and variance choice, and the progress bar. The list and choice tests build
 * small tables in memory and compare column pointers as well as labels, since a label alone does
 * not prove which column an item stands for. The progress bar is driven through its ProgressSink
 * interface, in the order start, advance, finish.
 */
#include "gui_test_app.h"

#include "core/data/table.h"
#include "gui/shell/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vantric {
namespace {

QStringList texts(const QListWidget& list) {
    QStringList result;
    for (int i = 0; i < list.count(); ++i) result.append(list.item(i)->text());
    return result;
}

TEST(DragDropList, dropped_items_move_to_the_end_in_selection_order_keeping_their_column) {
    test::gui_test_app();
    VantricData table;
    for (const char* label : {"a", "b", "c"}) table.add_col(label);
    DragDropList source;
    DragDropList target;
    for (VantricCol* col : table.cols()) source.addItem(create_list_item(col));
    // A second item for column 0, so the target ends up with two entries labelled "a"; a move does
    // not merge duplicates.
    target.addItem(create_list_item(table.col(0)));

    source.item(2)->setSelected(true);  // c first, then a
    source.item(0)->setSelected(true);
    move_selected_items(&source, &target);
    EXPECT_EQ(texts(source), QStringList{"b"});
    EXPECT_EQ(texts(target), (QStringList{"a", "c", "a"}));
    // The cast relies on the item having come from create_list_item. The pointer shows that the
    // column travelled with the text.
    EXPECT_EQ(static_cast<CustomListItem*>(target.item(1))->column, table.col(2));

    // Within one list the selected item goes to the end.
    target.item(0)->setSelected(true);
    // Source and target may be the same list: a, c, a with the first item selected becomes c, a,
    // a.
    move_selected_items(&target, &target);
    EXPECT_EQ(texts(target), (QStringList{"c", "a", "a"}));
    EXPECT_EQ(static_cast<CustomListItem*>(target.item(2))->column, table.col(0));
}

class EffectChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::gui_test_app();
        for (const char* label : {"group", "lnRR", "var lnRR"}) table.add_col(label);
        effect = table.col(1);
        // The effect column itself records its kind and, on the next line, its variance column.
        // The preselection tests depend on both.
        effect->effect_size = EffectSizeKind{"ln Response Ratio", true, false};
        effect->effect_var = table.col(2);
    }
    // Members are built before SetUp runs: the application must exist before the dialog, also
    // when this case runs alone in its own process.
    QApplication& app = test::gui_test_app();
    VantricData table;
    // Points into table, and is null until SetUp has added the columns.
    VantricCol* effect = nullptr;
    // Declared last, so it is destroyed first, while the table and the application still exist.
    QDialog dialog;
};

TEST_F(EffectChoiceTest, last_effect_preselects_its_own_variance_and_log_box) {
    const EffectChoice choice = add_effect_choice_to_dialog(&dialog, &table, effect, nullptr);
    // One entry for each of the three columns, "group" included: the box does not filter by kind.
    EXPECT_EQ(choice.effect_size_box->count(), 3);
    EXPECT_EQ(choice.effect_column(), effect);
    EXPECT_EQ(choice.variance_column(), table.col(2));
    ASSERT_NE(choice.log_transform_box, nullptr);
    EXPECT_TRUE(choice.log_transform_box->isChecked());
}

TEST_F(EffectChoiceTest, columns_of_an_earlier_table_select_nothing_but_still_tick_log) {
    VantricData other;
    other.add_col("x");
    other.add_col("y");
    // The effect belongs to the fixture's table, so no column of the other table matches and both
    // boxes stay at their first entry. The log tick comes from the effect itself and needs no
    // match.
    const EffectChoice choice = add_effect_choice_to_dialog(&dialog, &other, effect, nullptr);
    EXPECT_EQ(choice.effect_size_box->currentIndex(), 0);
    EXPECT_EQ(choice.variance_box->currentIndex(), 0);
    EXPECT_TRUE(choice.log_transform_box->isChecked());

    // With false as the last argument no log box is made, so callers must test the pointer before
    // using it.
    const EffectChoice without_log = add_effect_choice_to_dialog(&dialog, &other, nullptr, nullptr, false);
    EXPECT_EQ(without_log.log_transform_box, nullptr);
}

TEST_F(EffectChoiceTest, a_table_without_columns_leaves_both_boxes_empty) {
    VantricData empty;
    // A last effect is passed even here, yet with no entries to choose from the accessors return
    // null rather than that column.
    const EffectChoice choice = add_effect_choice_to_dialog(&dialog, &empty, effect, nullptr);
    EXPECT_EQ(choice.effect_size_box->count(), 0);
    EXPECT_EQ(choice.effect_column(), nullptr);
    EXPECT_EQ(choice.variance_column(), nullptr);
}

TEST(ProgressBar, follows_the_loop_and_has_no_cancel_button) {
    test::gui_test_app();
    QWidget parent;
    auto bar = progress_bar(&parent, "Resampling Progress", "", 0);
    EXPECT_EQ(bar->windowModality(), Qt::WindowModal);
    ProgressSink& sink = *bar;
    // start() replaces the maximum of 0 given at creation with the loop's 10 steps, and the label
    // with its own text.
    sink.start("Resampling Progress", "Conducting Bootstrap Analysis", 10);
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->labelText(), "Conducting Bootstrap Analysis");
    // The argument is the position reached, so the bar stands at 4 of 10.
    sink.advance(4);
    EXPECT_EQ(bar->value(), 4);
    EXPECT_EQ(bar->findChild<QPushButton*>(), nullptr);
    sink.finish();
}

}  // namespace
}  // namespace vantric
