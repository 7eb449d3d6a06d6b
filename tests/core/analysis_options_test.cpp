/*
 * Checks the wording that report_choices derives from the options alone, without running an
 * analysis. The tables hold no studies, because the column labels are what the text needs. The
 * result is a list of blocks, each a list of lines, plus the citation keys. Block 0 names the
 * structure, block 1 lists the chosen columns and closes with the model line, and the interval and
 * randomization choices follow. Whole blocks are compared in most cases, so line order and HTML
 * escapes count as well as the words.
 */
#include <gtest/gtest.h>

#include "analysis_test_data.h"
#include "core/analysis/analysis_options.h"

namespace vantric {
namespace {

using testing::study_table;

TEST(AnalysisReportChoices, basic_defaults_give_three_blocks_and_one_key) {
    auto data = study_table({});
    MetaAnalysisOptions o = testing::options_for(*data, SIMPLE_MA);
    const ChoicesReport r = report_choices(o);
    ASSERT_EQ(r.blocks.size(), 3u);
    EXPECT_EQ(r.blocks[0], (OutputBlock{"Structure: None", "\u2192 Citation: Hedges and Olkin (1985)"}));
    EXPECT_EQ(r.blocks[1],
              (OutputBlock{"\u2192 Effect Sizes: e", "\u2192 Effect Size Variances: v", "\u2192 Fixed Effects Model"}));
    EXPECT_EQ(r.blocks[2],
              (OutputBlock{"\u2192 Standard confidence intervals around means based on Normal distribution"}));
    EXPECT_EQ(r.citations, (std::vector<std::string>{"Hedges_Olkin_1985"}));
}

// Default options carry no structure. The result must be empty, not a block with a blank heading,
// so a caller can append it unconditionally.
TEST(AnalysisReportChoices, absent_structure_reports_nothing) {
    MetaAnalysisOptions o;
    const ChoicesReport r = report_choices(o);
    EXPECT_TRUE(r.blocks.empty());
    EXPECT_TRUE(r.citations.empty());
}

TEST(AnalysisReportChoices, model_line_and_structure_line_by_structure) {
    auto data = study_table({});
    struct Case {
        Structure structure;
        bool random;
        std::string first_line;
        std::string model_line;
    };
    // Only the grouped case reads "Random (Mixed)", and jackknife and cumulative stand without the
    // "Structure: " prefix. The table pins both exceptions beside a regular case.
    const Case cases[] = {
        {GROUPED_MA, true, "Structure: Grouped", "\u2192 Random (Mixed) Effects Model"},
        {JACKKNIFE, true, "Jackknife Meta-Analysis", "\u2192 Random Effects Model"},
        {CUMULATIVE_MA, false, "Cumulative Meta-Analysis", "\u2192 Fixed Effects Model"},
        {NESTED_MA, false, "Structure: Nested Groups", "\u2192 Fixed Effects Model"},
    };
    for (const Case& c : cases) {
        MetaAnalysisOptions o = testing::options_for(*data, c.structure);
        o.random_effects = c.random;
        o.groups = data->col(2);
        // Both fields are filled in for every case so that the grouped and nested ones have their
        // columns. Lines this adds do not matter, since the checks read just the first line of
        // block 0 and the last of block 1.
        o.nested_vars = {data->col(2), data->col(0)};
        const ChoicesReport r = report_choices(o);
        EXPECT_EQ(r.blocks[0][0], c.first_line) << c.first_line;
        // The number of column lines differs by structure, so the model line is found from the end
        // and not by a fixed index.
        EXPECT_EQ(r.blocks[1].back(), c.model_line) << c.first_line;
    }
}

TEST(AnalysisReportChoices, jackknife_has_no_citation_and_cumulative_cites_chalmers_with_order_column) {
    auto data = study_table({});
    const ChoicesReport jack = report_choices(testing::options_for(*data, JACKKNIFE));
    EXPECT_EQ(jack.blocks[0], (OutputBlock{"Jackknife Meta-Analysis"}));
    EXPECT_TRUE(jack.citations.empty());
    const ChoicesReport cum = report_choices(testing::options_for(*data, CUMULATIVE_MA));
    EXPECT_EQ(cum.blocks[0], (OutputBlock{"Cumulative Meta-Analysis", "\u2192 Citation: Chalmers (1991)"}));
    // The order column takes index 2, right after effect sizes and variances, where the basic
    // report has its model line.
    EXPECT_EQ(cum.blocks[1][2], "\u2192 Cumulative Order: order");
    EXPECT_EQ(cum.citations, (std::vector<std::string>{"Chalmers_1991"}));
}

TEST(AnalysisReportChoices, resampling_lines_count_without_grouping_and_repeat_adams) {
    auto data = study_table({});
    MetaAnalysisOptions o = testing::options_for(*data, GROUPED_MA);
    o.groups = data->col(2);
    o.bootstrap_mean = 100000;
    o.randomize_model = 999;
    // The distribution is an argument of its own, not part of the options. Leaving it out gives
    // the Normal wording seen in the first case.
    const ChoicesReport r = report_choices(o, IntervalDistribution::student_t);
    ASSERT_EQ(r.blocks.size(), 4u);
    EXPECT_EQ(r.blocks[2],
              (OutputBlock{"\u2192 Standard confidence intervals around means based on Student's t distribution",
                           "\u2192 Use bootstrap for confidence intervals around means: 100000 iterations",
                           "\u2192 Citations: Adams <em>et al.</em> (1997), Dixon (1993)"}));
    EXPECT_EQ(r.blocks[3], (OutputBlock{"\u2192 Use randomization to test model structure: 999 iterations",
                                        "\u2192 Citation: Adams <em>et al.</em> (1997)"}));
    // Keys follow the order of the blocks and are not made unique: the bootstrap and the
    // randomization each add the Adams key.
    EXPECT_EQ(r.citations,
              (std::vector<std::string>{"Hedges_Olkin_1985", "Adams_et_1997", "Dixon_1993", "Adams_et_1997"}));
}

TEST(AnalysisReportChoices, glm_with_continuous_predictors_only_and_escaped_labels) {
    VantricData data;
    data.add_col("e");
    data.add_col("v");
    data.add_col("dose <mg>");
    MetaAnalysisOptions o;
    o.structure = COMPLEX_MA;
    o.effect_data = data.col(0);
    o.effect_vars = data.col(1);
    // Labels are listed in the order of this vector, not of the table, so column 2 precedes column
    // 0. With no categorical columns chosen, their line is left out altogether.
    o.continuous_vars = {data.col(2), data.col(0)};
    const ChoicesReport r = report_choices(o);
    EXPECT_EQ(r.blocks[1], (OutputBlock{"\u2192 Effect Sizes: e", "\u2192 Effect Size Variances: v",
                                        "\u2192 Continuous Independent Variable(s): dose &lt;mg&gt;, e",
                                        "\u2192 Fixed Effects Model"}));
}

}  // namespace
}  // namespace vantric
