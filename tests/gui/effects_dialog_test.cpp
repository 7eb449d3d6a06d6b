/*
 * Checks the dialog that chooses a data type, a measure and table columns for effect sizes, and
 * calculate_effect_sizes, which opens it and appends the results to the table. The first three
 * tests drive the dialog's widgets directly and read back labels, visibility and returned options.
 * The last answers the dialog through a ScopedDialogSeam, first as a cancel and then as an OK with
 * chosen columns. The fixture provides the application that widgets need, and each test builds its
 * own table, since a successful run adds columns to it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include <memory>

#include "core/data/table.h"
#include "gui/effects/effect_sizes_dialog.h"
#include "gui/shell/message_boxes.h"

namespace vantric {
namespace {

// Qt allows one application object per process, so an existing one is kept.
void ensure_app() {
    if (QApplication::instance() != nullptr) return;
    // Static because QApplication keeps a reference to argc and uses argv for its whole life;
    // locals would dangle once this function returns.
    static int argc = 1;
    static char name[] = "effects_dialog_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

// Columns A..F; one study with a worked Hedges' d case in A (control mean) .. F (treatment n):
// 10, 12, 2, 2, 10, 10 gives d = 68/71.
std::unique_ptr<VantricData> make_table() {
    auto data = std::make_unique<VantricData>();
    data->add_row("s1");
    const long long values[] = {10, 12, 2, 2, 10, 10};
    const char* labels[] = {"A", "B", "C", "D", "E", "F"};
    for (int c = 0; c < 6; ++c) {
        data->add_col(labels[c]);
        data->add_value(0, c, CellContent{values[c]});
    }
    return data;
}

class EffectSizesDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ensure_app(); }
};

TEST_F(EffectSizesDialogTest, StartsOnPairsOfMeansWithHedgesD) {
    auto data = make_table();
    EffectSizesDialog dialog(*data);
    EXPECT_EQ(dialog.windowTitle(), "Calculate Effect Sizes");
    EXPECT_TRUE(dialog.data_type_buttons[0]->isChecked());
    EXPECT_TRUE(dialog.effect_buttons[0]->isChecked());
    EXPECT_EQ(dialog.effect_buttons[0]->text(), "Hedges' d");
    EXPECT_EQ(dialog.effect_buttons[1]->text(), "ln Response Ratio");
    // The dialog is never shown, so isVisible() would be false for everything. isVisibleTo() asks
    // whether the widget would appear along with the dialog.
    EXPECT_FALSE(dialog.effect_buttons[2]->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.row_labels[2]->text(), "Sample Size");
    EXPECT_EQ(dialog.location_boxes[0][0]->count(), 6);
    EXPECT_FALSE(dialog.polarity_box->isEnabled());
    dialog.polarity_check->setChecked(true);
    EXPECT_TRUE(dialog.polarity_box->isEnabled());
}

TEST_F(EffectSizesDialogTest, SwitchingDataTypeAndBackRestoresRowsAndFirstMeasure) {
    auto data = make_table();
    EffectSizesDialog dialog(*data);
    // Leaves the first measure on purpose, so that the return to this data type has to reset the
    // choice.
    dialog.effect_buttons[1]->setChecked(true);  // ln response ratio
    dialog.data_type_buttons[2]->setChecked(true);
    EXPECT_EQ(dialog.effect_buttons[0]->text(), "Fisher's Z-transform");
    EXPECT_FALSE(dialog.effect_buttons[1]->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.column_heads[0]->text(), "Correlation");
    EXPECT_EQ(dialog.column_heads[1]->text(), "Sample Size");
    EXPECT_FALSE(dialog.row_labels[0]->isVisibleTo(&dialog));
    // Correlations use only the first row: the correlation in [0][0] and the sample size in
    // [0][1], named by the column heads, so the row label is hidden.
    EXPECT_TRUE(dialog.location_boxes[0][1]->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.location_boxes[1][0]->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.location_boxes[2][1]->isVisibleTo(&dialog));

    dialog.data_type_buttons[0]->setChecked(true);
    for (const auto& row : dialog.location_boxes)
        for (const QComboBox* box : row) EXPECT_TRUE(box->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.row_labels[0]->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.row_labels[0]->text(), "Mean");
    EXPECT_TRUE(dialog.effect_buttons[0]->isChecked());
    EXPECT_EQ(dialog.return_options().effect_size->name, "Hedges' d");
}

TEST_F(EffectSizesDialogTest, TwoByTwoCountsComeFromTheirGroupAndRow) {
    auto data = make_table();
    EffectSizesDialog dialog(*data);
    dialog.data_type_buttons[1]->setChecked(true);
    // A two by two table needs two rows of counts, so the third is hidden.
    EXPECT_FALSE(dialog.location_boxes[2][0]->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.row_labels[1]->text(), "No Response");
    dialog.effect_buttons[2]->setChecked(true);
    // Boxes are indexed [row][side], side 0 for control and 1 for treatment. Four different
    // columns make any swap show up below.
    dialog.location_boxes[0][0]->setCurrentIndex(0);  // Response, Control: A
    dialog.location_boxes[0][1]->setCurrentIndex(1);  // Response, Treatment: B
    dialog.location_boxes[1][0]->setCurrentIndex(2);  // No Response, Control: C
    dialog.location_boxes[1][1]->setCurrentIndex(3);  // No Response, Treatment: D
    dialog.polarity_check->setChecked(true);
    dialog.polarity_box->setCurrentIndex(5);
    const EffectSizeOptions o = dialog.return_options();
    EXPECT_EQ(o.effect_size->name, "ln Relative Rate");
    EXPECT_EQ(o.control_response, data->col(0));
    EXPECT_EQ(o.treatment_response, data->col(1));
    EXPECT_EQ(o.control_no_response, data->col(2));
    EXPECT_EQ(o.treatment_no_response, data->col(3));
    EXPECT_EQ(o.polarity, data->col(5));
    EXPECT_EQ(o.control_means, nullptr);  // only the chosen data type's columns are set
}

TEST_F(EffectSizesDialogTest, CancelChangesNothingAndOkAddsTheColumns) {
    auto data = make_table();
    {
        // The inner block removes the cancelling seam before the accepting one is installed.
        DialogSeam cancel;
        cancel.dialog = [](QDialog& d) {
            d.reject();
            return int(QDialog::Rejected);
        };
        ScopedDialogSeam seam(cancel);
        EXPECT_FALSE(calculate_effect_sizes(nullptr, *data, 4).has_value());
        EXPECT_EQ(data->ncols(), 6);
    }
    DialogSeam ok;
    ok.dialog = [](QDialog& d) {
        auto& dialog = dynamic_cast<EffectSizesDialog&>(d);
        // The index 2 * row + side gives A, B to the first row, C, D to the second and E, F to the
        // third: row 1, side 1 is 3, column D.
        for (int row = 0; row < 3; ++row)
            for (int side = 0; side < 2; ++side) dialog.location_boxes[row][side]->setCurrentIndex(2 * row + side);
        d.accept();
        return int(QDialog::Accepted);
    };
    ScopedDialogSeam seam(ok);
    const auto result = calculate_effect_sizes(nullptr, *data, 2);
    ASSERT_TRUE(result.has_value());
    // Six input columns plus effect and variance; the new ones sit at 6 and 7.
    ASSERT_EQ(data->ncols(), 8);
    EXPECT_EQ(result->effect_column, data->col(6));
    EXPECT_EQ(result->variance_column, data->col(7));
    EXPECT_EQ(data->col(6)->label(), "Hedges' d");
    // hand-derived: J = 1 - 3/71, S = 2, d = J
    ASSERT_TRUE(data->check_number(0, 6).has_value());
    // S is 2 and the means differ by 12 - 10 = 2, so d before correction is 1 and J = 68/71, about
    // 0.958, remains.
    EXPECT_NEAR(*data->check_number(0, 6), 68.0 / 71.0, 1e-14);
    // the report with the window's decimals: d = 0.96, v = 0.2 + d^2/40 = 0.22; widths 5, 9
    // and 14 with three spaces between
    ASSERT_EQ(result->blocks.size(), 6u);
    // "s1" is padded to 5, then 3 + 9 characters end in 0.96 and 3 + 14 in 0.22. The closing tags
    // follow because the only study is also the last line.
    EXPECT_EQ(result->blocks[3][2], "s1           0.96             0.22</pre></code>");
}

}  // namespace
}  // namespace vantric
