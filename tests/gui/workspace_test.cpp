/*
 * Checks which table a Workspace owns, which effect and variance columns it still reports after a
 * change of table, and how settings pass between it and a Config. The table tests install a table
 * with replace_data, which hands the previous one back to the caller, then call
 * remember_effect_columns and read the result through last_effect_columns. Columns resolve only
 * while their own table is the current one, but the log flag outlasts it. The settings test goes
 * in through the constructor and out through store_settings.
 */
#include "gui/shell/workspace.h"

#include "core/data/table.h"
#include "core/settings/config.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantric {
namespace {

// A table with a log-transformed effect column and its variance column, as the Effect Sizes
// command leaves it.
std::unique_ptr<VantricData> studies() {
    auto table = std::make_unique<VantricData>();
    for (const char* label : {"group", "lnRR", "Var(lnRR)"}) table->add_col(label);
    // Only this column gets an effect size kind, so remembering it sets the log flag, while
    // remembering "group" clears it.
    table->col(1)->effect_size = EffectSizeKind{"ln Response Ratio", true, false};
    table->col(1)->effect_var = table->col(2);
    return table;
}

TEST(Workspace, remembered_columns_follow_their_table_and_outlive_it_only_as_a_log_flag) {
    Workspace workspace;
    EXPECT_EQ(workspace.replace_data(studies()), nullptr);
    // The reference stays usable after the next replace_data, because the returned pointer then
    // owns this table.
    VantricData& first = *workspace.data();
    workspace.remember_effect_columns(first.col(1), first.col(2));
    // Columns appended later (a second Effect Sizes run) leave the remembered ones where they are.
    first.add_col("more");
    LastEffectColumns last = workspace.last_effect_columns();
    EXPECT_EQ(last.effect, first.col(1));
    EXPECT_EQ(last.variance, first.col(2));
    EXPECT_TRUE(last.log_transformed);

    // A table with the very same labels is still another table: nothing resolves into it.
    const std::unique_ptr<VantricData> old = workspace.replace_data(studies());
    EXPECT_EQ(old.get(), &first);
    last = workspace.last_effect_columns();
    EXPECT_EQ(last.effect, nullptr);
    EXPECT_EQ(last.variance, nullptr);
    EXPECT_TRUE(last.log_transformed);

    // Clearing keeps the flag too; remembering anew replaces it.
    EXPECT_NE(workspace.replace_data(nullptr), nullptr);
    EXPECT_TRUE(workspace.last_effect_columns().log_transformed);
    EXPECT_EQ(workspace.replace_data(studies()), nullptr);
    // Column 0 has no effect size kind, so the flag turns from true to false; a null variance is
    // accepted and read back as null.
    workspace.remember_effect_columns(workspace.data()->col(0), nullptr);
    last = workspace.last_effect_columns();
    EXPECT_EQ(last.effect, workspace.data()->col(0));
    EXPECT_EQ(last.variance, nullptr);
    EXPECT_FALSE(last.log_transformed);
}

TEST(Workspace, a_column_of_another_table_is_remembered_as_absent) {
    Workspace workspace;
    EXPECT_EQ(workspace.replace_data(studies()), nullptr);
    const std::unique_ptr<VantricData> other = studies();
    // The other table is still alive and has equal labels, so the nulls below come from its not
    // being the current one.
    workspace.remember_effect_columns(other->col(1), other->col(2));
    const LastEffectColumns last = workspace.last_effect_columns();
    EXPECT_EQ(last.effect, nullptr);
    EXPECT_EQ(last.variance, nullptr);
}

TEST(Workspace, settings_come_from_the_settings_file_and_go_back_with_its_texts) {
    Config config = default_config();
    config.set(CONFIG_CI_DISTRIBUTION, std::string("Students t"));
    config.set(CONFIG_OUTPUT_DECIMALS, 6);
    config.set(CONFIG_FILTERED_ROW_COLOR, std::string("#123456"));
    Workspace workspace(config);
    EXPECT_EQ(workspace.settings.interval_distribution, IntervalDistribution::student_t);
    EXPECT_EQ(workspace.settings.output_decimals, 6);
    EXPECT_EQ(workspace.settings.filtered_row_color, "#123456");
    EXPECT_EQ(workspace.settings.filtered_col_color, "red");  // the default

    workspace.settings.interval_distribution = IntervalDistribution::normal;
    workspace.settings.alpha = 0.1;
    // Starts apart from config, so the decimals and colour read below must have come through
    // workspace.settings.
    Config back;
    store_settings(workspace.settings, back);
    EXPECT_EQ(back.text(CONFIG_CI_DISTRIBUTION), "Normal");
    EXPECT_EQ(back.real(CONFIG_ALPHA), 0.1);
    EXPECT_EQ(back.integer(CONFIG_OUTPUT_DECIMALS), 6);
    EXPECT_EQ(back.text(CONFIG_FILTERED_ROW_COLOR), "#123456");
}

}  // namespace
}  // namespace vantric
