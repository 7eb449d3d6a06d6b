// The grouped and nested analyses on small tables whose numbers are derived by hand, and on a
// published data set against metafor (tests/data/reference/grouped_nested.R).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_test_data.h"
#include "core/analysis/grouped.h"
#include "core/analysis/nested.h"
#include "core/analysis/parallel_blocks.h"
#include "core/data/import.h"

namespace vantric {
namespace {

using testing::joined;

// Checks the grouped and nested meta-analyses from input table to result rows, plots and report
// text. The small tests turn Study rows into a table with group_table, point the options at its
// fixed column positions and compare the result with numbers worked out by hand. The reference
// tests load a published table and a list of expected values instead, and compare with a relative
// tolerance. Tests of resampling pass a fixed seed with the run, so their bootstrap limits and
// randomization counts can be compared exactly. The last test also sets two thread controls that
// live outside the run, and puts them back to 0 after each pair of analyses.
struct Study {
    double e;
    double v;
    std::optional<CellContent> g1;
    std::optional<CellContent> g2 = std::nullopt;
    std::optional<CellContent> g3 = std::nullopt;
};

// Columns "e", "v", "g1", "g2", "g3"; rows labelled s1, s2, ...
std::unique_ptr<VantricData> group_table(const std::vector<Study>& rows) {
    // The columns go in before the rows and in this order, because the add_value calls below and
    // both option builders address them by position: 0 and 1 for effect and variance, 2 to 4 for
    // the groups.
    auto data = std::make_unique<VantricData>();
    for (const char* label : {"e", "v", "g1", "g2", "g3"}) data->add_col(label);
    for (const Study& s : rows) {
        // The label is built from the row count before the new row is added, so the first row is
        // s1. The returned position is then the row index for every value of this study.
        const int i = data->add_row("s" + std::to_string(data->rows().size() + 1))->position();
        data->add_value(i, 0, s.e);
        data->add_value(i, 1, s.v);
        // A group left as nullopt writes no value at all, so the row exists but lacks its group.
        // The case "one valid study" below depends on this.
        if (s.g1) data->add_value(i, 2, *s.g1);
        if (s.g2) data->add_value(i, 3, *s.g2);
        if (s.g3) data->add_value(i, 4, *s.g3);
    }
    return data;
}

// Leaves random_effects, the bootstrap and the randomization at their defaults. A test that wants
// one of them sets it on the returned options.
MetaAnalysisOptions grouped_options(const VantricData& data) {
    MetaAnalysisOptions o;
    o.structure = GROUPED_MA;
    o.effect_data = data.col(0);
    o.effect_vars = data.col(1);
    o.groups = data.col(2);
    return o;
}

// Takes the first columns from g1 onwards as levels, outermost first. levels may be at most 3,
// since group_table creates no column after g3.
MetaAnalysisOptions nested_options(const VantricData& data, int levels = 2) {
    MetaAnalysisOptions o;
    o.structure = NESTED_MA;
    o.effect_data = data.col(0);
    o.effect_vars = data.col(1);
    for (int k = 0; k < levels; ++k) o.nested_vars.push_back(data.col(2 + k));
    return o;
}

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the names.
std::vector<std::string> names_of(const std::vector<mean_data_tuple>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name);
    return out;
}

// ---- grouped -------------------------------------------------------------------------------

TEST(AnalysisGrouped, numeric_group_codes_sort_as_text) {
    // Codes 1, 10 and 2 become the names "1", "10", "2": "10" sorts before "2".
    auto data = group_table(
        {{0.1, 0.1, 2LL}, {0.2, 0.1, 10LL}, {0.3, 0.1, 1LL}, {0.4, 0.1, 2LL}, {0.5, 0.1, 10LL}, {0.6, 0.1, 1LL}});
    MetaAnalysisOptions o = grouped_options(*data);
    // The chart is built on request; without this the caption check below would have no chart to
    // read.
    o.create_graph = true;
    const GroupedMetaAnalysisResult r = grouped_meta_analysis(*data, o);
    ASSERT_TRUE(r.values);
    EXPECT_EQ(names_of(r.values->group_mean_values), (std::vector<std::string>{"1", "10", "2"}));
    ASSERT_TRUE(r.chart);
    EXPECT_NE(r.chart->caption_text().find("subgroups of studies designated by g1."), std::string::npos);
    // forest rows: the global mean at 0, a blank row, then the groups in that order
    std::vector<int> orders;
    for (const auto& m : r.forest_data) orders.push_back(m.order);
    EXPECT_EQ(orders, (std::vector<int>{0, 2, 3, 4}));
    EXPECT_EQ(r.forest_data[0].name, "Global");
    // hand-derived: group "1" holds .3 and .6, mean .45
    EXPECT_NEAR(r.values->group_mean_values[0].mean, 0.45, 1e-15);
    // The heterogeneity rows run parallel to the mean rows, so index 1 is again group "10" and not
    // "2".
    EXPECT_EQ(r.values->group_het_values[1].source, "10 (within)");
}

TEST(AnalysisGrouped, groups_without_within_heterogeneity_put_all_of_q_in_the_model) {
    // hand-derived: w = 10 for every study; group A at .2, group B at .6, global mean .4,
    // Q_T = 6 * 10 * .04 = 2.4; Q_E = 0; Q_M = 2.4 on 1 df; error df 6 - 2 = 4; the grouped
    // tau^2 = (0 - 4) / ... is negative, so 0.
    auto data = group_table(
        {{0.2, 0.1, "A"}, {0.6, 0.1, "B"}, {0.2, 0.1, "A"}, {0.6, 0.1, "B"}, {0.2, 0.1, "A"}, {0.6, 0.1, "B"}});
    const GroupedMetaAnalysisResult r = grouped_meta_analysis(*data, grouped_options(*data));
    ASSERT_TRUE(r.values);
    const group_ma_values& v = *r.values;
    ASSERT_EQ(v.model_het_values.size(), 1u);
    EXPECT_EQ(v.model_het_values[0].source, "Model (Between)");
    EXPECT_NEAR(v.model_het_values[0].q, 2.4, 1e-12);
    EXPECT_EQ(v.model_het_values[0].df, 1);
    EXPECT_EQ(v.error_het_values.source, "Error (Within)");
    EXPECT_NEAR(v.error_het_values.q, 0.0, 1e-12);
    EXPECT_EQ(v.error_het_values.df, 4);
    EXPECT_NEAR(v.global_values.qt, 2.4, 1e-12);
    EXPECT_EQ(v.global_values.df, 5);
    EXPECT_EQ(v.global_values.pooled_var, 0.0);
    EXPECT_NEAR(v.global_values.mean_data.mean, 0.4, 1e-15);
    // The average variance is optional: filled for the global row, where six variances of .1
    // average to .1, and empty for the group rows checked below.
    EXPECT_NEAR(*v.global_values.mean_data.avg_var, 0.1, 1e-15);
    // I² is the share of Q in excess of its degrees of freedom, with a floor at 0. A group's Q
    // near 0 on 2 df falls under that floor, so the result is exactly 0 and needs no tolerance.
    for (const i2_values& i2 : r.group_i2) EXPECT_EQ(i2.i2, 0.0);
    for (const mean_data_tuple& m : v.group_mean_values) {
        EXPECT_EQ(m.n, 3);
        // The variance of a fixed effects mean is 1 over the sum of the weights: three studies of
        // weight 10 give 1 / 30.
        EXPECT_NEAR(m.variance, 1.0 / 30.0, 1e-15);
        EXPECT_FALSE(m.avg_var);  // not computed for group rows
    }
    // the report's order of sections
    const std::string text = testing::report_text(r);
    // Each search starts where the last piece was found, so a piece that occurs only earlier in
    // the report fails. The position is the start of the match, not its end, which works because
    // no piece in the list could match again at its predecessor's start.
    std::size_t at = 0;
    for (const char* piece :
         {"6 studies will be included", "<h3>Group Results</h3>", "A (within)", "Model (Between)", "Error (Within)",
          "Total", "<h4>Mean Effect Sizes</h4>", "<h3>Global Results</h3>", "Global e"}) {
        const std::size_t found = text.find(piece, at);
        // Must be fatal: npos carried into the next search would make every later piece fail too
        // and hide the first one that is out of place.
        ASSERT_NE(found, std::string::npos) << piece << "\n" << text;
        at = found;
    }
    EXPECT_EQ(text.find("Estimate of pooled variance"), std::string::npos);  // fixed effects
    EXPECT_EQ(text.find("randomization"), std::string::npos);                // no test asked for
}

TEST(AnalysisGrouped, random_effects_weights_use_the_grouped_fixed_effects_tau2) {
    // hand-derived: v = .5 (w = 2). A: 0, 2 (mean 1, Q_W = 2 (1 + 1) = 4); B: 2, 4 (Q_W = 4).
    // Q_E = 8 on n - g = 2; each group's sum_w - sum_w2 / sum_w = 4 - 8/4 = 2, so
    // tau^2 = (8 - 2) / 4 = 1.5 (DerSimonian-Laird over all studies would give 13/6).
    // Weights 1 / (.5 + 1.5) = .5: group means 1 and 3 with variance 1 and Q_W* = 1 each;
    // global mean 2, variance .5, Q_T* = .5 (4 + 0 + 0 + 4) = 4, Q_E* = 2, Q_M* = 2.
    auto data = group_table({{0.0, 0.5, "A"}, {2.0, 0.5, "A"}, {2.0, 0.5, "B"}, {4.0, 0.5, "B"}});
    MetaAnalysisOptions o = grouped_options(*data);
    // The two steps depend on each other: tau^2 comes from the fixed weights 1 / v, and the means
    // and Q values are then computed again with weights 1 / (v + tau^2).
    o.random_effects = true;
    const GroupedMetaAnalysisResult r = grouped_meta_analysis(*data, o);
    ASSERT_TRUE(r.values);
    const group_ma_values& v = *r.values;
    EXPECT_NEAR(v.global_values.pooled_var, 1.5, 1e-14);
    EXPECT_NEAR(v.global_values.mean_data.variance, 0.5, 1e-14);
    // With the fixed weights of 2 the total, model and error Q would be 16, 8 and 8. The values 4,
    // 2 and 2 show that tau^2 really entered the weights.
    EXPECT_NEAR(v.global_values.qt, 4.0, 1e-12);
    EXPECT_NEAR(v.model_het_values[0].q, 2.0, 1e-12);
    EXPECT_NEAR(v.error_het_values.q, 2.0, 1e-12);
    EXPECT_NEAR(v.group_mean_values[1].mean, 3.0, 1e-14);
    EXPECT_NEAR(v.group_mean_values[1].variance, 1.0, 1e-14);
    EXPECT_NEAR(v.group_het_values[0].q, 1.0, 1e-12);
    EXPECT_NE(testing::report_text(r).find("Estimate of pooled variance: 1.5000"), std::string::npos);
}

TEST(AnalysisGrouped, failed_checks_stop_with_their_messages) {
    struct Case {
        const char* what;
        std::vector<Study> rows;
        std::vector<std::string> lines;  // of the last block, the one that stopped the run
    };
    // In the first case A and D are valid and would be enough for an analysis, yet the run must
    // stop because of B and C. Both are named in one block, so the user sees all the problem
    // groups at once.
    const std::vector<Case> cases{
        {"a group with one study",
         {{0.1, 0.1, "A"}, {0.2, 0.1, "A"}, {0.3, 0.1, "B"}, {0.4, 0.1, "C"}, {0.5, 0.1, "D"}, {0.6, 0.1, "D"}},
         {"Fewer than two valid studies were identified for group B of column g1.",
          "Fewer than two valid studies were identified for group C of column g1.",
          "Please filter problematic data to continue"}},
        {"all studies in one group",
         {{0.1, 0.1, "A"}, {0.2, 0.1, "A"}, {0.3, 0.1, "A"}},
         {"Fewer than two valid groups were identified in column g1"}},
        {"one valid study (the others lack a group)",
         {{0.1, 0.1, "A"}, {0.2, 0.1, std::nullopt}},
         {"Fewer than two studies were valid for analysis"}},
    };
    for (const Case& c : cases) {
        auto data = group_table(c.rows);
        MetaAnalysisOptions o = grouped_options(*data);
        // Asks for a chart so that its absence below is the result of the failed check and not of
        // the option being off.
        o.create_graph = true;
        const GroupedMetaAnalysisResult r = grouped_meta_analysis(*data, o);
        EXPECT_FALSE(r.values) << c.what;
        EXPECT_FALSE(r.chart) << c.what;
        EXPECT_TRUE(r.citations.empty()) << c.what;
        const std::vector<OutputBlock> blocks = testing::blocks_of(r);
        // Fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(blocks.empty()) << c.what;
        // Compares the whole last block, so an extra or missing line fails as well as a wrong one.
        EXPECT_EQ(blocks.back(), c.lines) << c.what;
        // The sentence that counts the included studies belongs to a run that goes ahead; a
        // stopped run must not have written it in any block.
        EXPECT_EQ(joined(blocks).find("will be included"), std::string::npos) << c.what;
    }
}

TEST(AnalysisGrouped, randomization_of_a_maximal_arrangement_gives_one_over_r_plus_one) {
    // Two groups of 15, every effect of A below every effect of B, equal weights: only the 2 of
    // C(30, 15) ways to split the effects reach the observed between-groups Q, so with 999
    // replicates nothing else reaches it (chance about 1e-5) and p = 1 / 1000.
    std::vector<Study> rows;
    // A runs from 0 to .14 and B from 1.0 to 1.14, so the ranges do not overlap and the observed
    // split is the most extreme one. Only its mirror image, with the two groups exchanged, gives
    // the same Q.
    for (int i = 0; i < 15; ++i) {
        rows.push_back({0.01 * i, 0.1, "A"});
        rows.push_back({1.0 + 0.01 * i, 0.1, "B"});
    }
    auto data = group_table(rows);
    MetaAnalysisOptions o = grouped_options(*data);
    o.randomize_model = 999;
    for (const bool random_effects : {false, true}) {
        o.random_effects = random_effects;
        // The third field of the run is the progress sink, here none, and the fourth is the seed.
        // The fixed seed keeps the tiny chance of a second hit from making the test fail now and
        // then.
        const GroupedMetaAnalysisResult r =
            grouped_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, nullptr, 7});
        ASSERT_TRUE(r.values);
        const auto& p = r.values->model_het_values[0].p_rand;
        ASSERT_TRUE(p);
        // The count includes the observed arrangement itself, so it starts at 1 and p can never be
        // 0: p = 1 / (999 + 1) = .001, which the report prints as 0.0010.
        EXPECT_EQ(p->count, 1);
        EXPECT_EQ(p->replicates, 999);
        // The randomization tests the differences between groups, so the error row carries no p
        // value.
        EXPECT_FALSE(r.values->error_het_values.p_rand);
        EXPECT_NE(testing::report_text(r).find("0.0010"), std::string::npos);
    }
}

TEST(AnalysisGrouped, a_seed_repeats_bootstrap_and_randomization_exactly) {
    std::vector<Study> rows;
    // Every third study goes to A, which gives 4 studies in A and 8 in B. The uneven effects and
    // variances make the resampled values depend on which studies are drawn.
    for (int i = 0; i < 12; ++i) rows.push_back({std::sin(i * 1.7), 0.05 + 0.01 * i, i % 3 == 0 ? "A" : "B"});
    auto data = group_table(rows);
    MetaAnalysisOptions o = grouped_options(*data);
    o.bootstrap_mean = 199;
    o.randomize_model = 199;
    // Returns one value from each kind of resampling: limits of both groups, a limit of the global
    // mean and the randomization p. The optionals are read directly, which relies on both
    // replicate counts being set above.
    const auto run = [&](std::uint64_t seed) {
        const GroupedMetaAnalysisResult r =
            grouped_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, nullptr, seed});
        return std::vector<double>{
            *r.values->group_mean_values[0].lower_bs_ci, *r.values->group_mean_values[1].upper_bias_ci,
            *r.values->global_values.mean_data.lower_bs_ci, r.values->model_het_values[0].p_rand->p()};
    };
    // The vectors are compared for exact equality, with no tolerance: the same seed must give the
    // same draws in the same order.
    EXPECT_EQ(run(11), run(11));
    // One differing element is enough here, so the test still holds if two seeds happen to give
    // the same p.
    EXPECT_NE(run(11), run(12));
}

TEST(AnalysisGrouped, one_progress_bar_runs_over_bootstrap_and_randomization_and_ends_full) {
    struct Sink : ProgressSink {
        std::vector<std::string> labels;
        std::vector<int> maxima;
        int last = 0, finishes = 0;
        // Records every call, so the length of the lists also tells how often the bar was started
        // or given a new label.
        void start(const std::string&, const std::string& label, int maximum) override {
            labels.push_back(label);
            maxima.push_back(maximum);
        }
        // Keeps just the latest value, which after the run must equal the maximum.
        void advance(int value) override { last = value; }
        void finish() override { ++finishes; }
    };
    auto data = group_table(
        {{0.1, 0.1, "A"}, {0.2, 0.1, "A"}, {0.3, 0.1, "B"}, {0.5, 0.1, "B"}, {0.4, 0.2, "C"}, {0.9, 0.1, "C"}});
    MetaAnalysisOptions o = grouped_options(*data);
    o.bootstrap_mean = 99;
    o.randomize_model = 199;
    Sink sink;
    grouped_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, &sink, 1});
    // R + (g + 1) B = 199 + 4 * 99; the label changes when the randomization starts
    EXPECT_EQ(sink.labels,
              (std::vector<std::string>{"Conducting Bootstrap Analysis", "Conducting Randomization Analysis"}));
    // Both calls carry the maximum of the whole job, 199 + 396 = 595. A second call with 199 would
    // mean that the randomization had a bar of its own.
    EXPECT_EQ(sink.maxima, (std::vector<int>{595, 595}));
    EXPECT_EQ(sink.last, 595);
    // One finish for two start calls: the change of label must not close the bar.
    EXPECT_EQ(sink.finishes, 1);
}

// dat.curtis1998 grouped by functional group, against tests/data/reference/grouped_nested.R.
class CurtisReference : public ::testing::Test {
protected:
    void SetUp() override {
        ImportTextOptions import;
        import.col_headers = true;
        auto imported = import_file(std::filesystem::path(VANTRIC_TEST_DATA_DIR) / "curtis1998_co2.txt", import);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use data
        // without checking it again.
        ASSERT_TRUE(imported && imported->data);
        // The fixture takes over the table, since the import result that held it ends with SetUp.
        data = std::move(imported->data);
        std::ifstream in(std::filesystem::path(VANTRIC_TEST_DATA_DIR) / "reference" / "grouped_nested_values.csv");
        ASSERT_TRUE(in);
        std::string line;
        while (std::getline(in, line)) {
            // Skips empty lines, comment lines and the header. rfind with position 0 can match
            // only at the start of the line, so it is a test for the prefix "model,".
            if (line.empty() || line[0] == '#' || line.rfind("model,", 0) == 0) continue;
            std::stringstream s(line);
            std::string model, quantity, value;
            std::getline(s, model, ',');
            std::getline(s, quantity, ',');
            std::getline(s, value, ',');
            // Joins the first two fields to a key such as "grouped_fixed/qt". If a key occurs
            // twice, the later line wins; a value that does not start with a number makes
            // std::stod throw.
            expected[model + "/" + quantity] = std::stod(value);
        }
    }
    // Fills both the grouping column and the nested levels, so one set of options serves the two
    // analyses; each test calls the analysis it wants directly.
    MetaAnalysisOptions options() const {
        MetaAnalysisOptions o;
        o.effect_data = data->find_col("yi");
        o.effect_vars = data->find_col("vi");
        o.groups = data->find_col("fungrp");
        o.nested_vars = {data->find_col("fungrp"), data->find_col("method")};
        return o;
    }
    double ref(const std::string& key) const {
        const auto it = expected.find(key);
        EXPECT_NE(it, expected.end()) << key;
        // NAN makes the comparison in EXPECT_RELATIVE false, so a missing key can never pass as a
        // match. A fallback of 0 could hide it where the actual value is 0.
        return it == expected.end() ? NAN : it->second;
    }
    std::unique_ptr<VantricData> data;
    std::map<std::string, double> expected;
};

// The error allowed grows with the expected value, so an expected 0 demands an exact 0. The macro
// evaluates expected twice, and it ends without a semicolon so that a caller can append a message
// with <<.
#define EXPECT_RELATIVE(actual, expected, tolerance) \
    EXPECT_LE(std::fabs((actual) - (expected)), (tolerance)*std::fabs(expected)) << #actual

TEST_F(CurtisReference, grouped_fixed_and_random_effects_match_metafor) {
    for (const char* model : {"grouped_fixed", "grouped_random"}) {
        const std::string m = model;
        MetaAnalysisOptions o = options();
        // The model name doubles as the prefix of the reference keys and as the switch for random
        // effects.
        o.random_effects = m == "grouped_random";
        const GroupedMetaAnalysisResult r = grouped_meta_analysis(*data, o);
        ASSERT_TRUE(r.values) << model;
        const group_ma_values& v = *r.values;
        EXPECT_EQ(r.n, 102);
        EXPECT_RELATIVE(v.global_values.qt, ref(m + "/qt"), 1e-10);
        EXPECT_RELATIVE(v.model_het_values[0].q, ref(m + "/qm"), 1e-8);
        EXPECT_RELATIVE(v.error_het_values.q, ref(m + "/qe"), 1e-10);
        EXPECT_RELATIVE(v.global_values.mean_data.mean, ref(m + "/global_mean"), 1e-12);
        // Fatal, because the loops below index three groups and build the reference keys from
        // these names.
        ASSERT_EQ(names_of(v.group_mean_values), (std::vector<std::string>{"ANGIO", "GYMNO", "N2FIX"}));
        for (const mean_data_tuple& g : v.group_mean_values)
            EXPECT_RELATIVE(g.mean, ref(m + "/mean_" + g.name), 1e-12) << g.name;
        // The tau^2 is compared for the random model, and the variances and Q of the single groups
        // for the fixed one.
        if (o.random_effects) {
            EXPECT_RELATIVE(v.global_values.pooled_var, ref(m + "/tau2"), 1e-10);
        } else {
            for (std::size_t j = 0; j < 3; ++j) {
                const std::string name = v.group_mean_values[j].name;
                EXPECT_RELATIVE(v.group_mean_values[j].variance, ref(m + "/var_" + name), 1e-10);
                EXPECT_RELATIVE(v.group_het_values[j].q, ref(m + "/qw_" + name), 1e-10);
            }
        }
    }
}

TEST_F(CurtisReference, nested_levels_match_metafor) {
    // The options leave random effects off, so the values are looked up under "nested_fixed".
    // Level 0 is fungrp, and level 1 is method within each fungrp.
    const NestedMetaAnalysisResult r = nested_meta_analysis(*data, options());
    ASSERT_TRUE(r.values);
    const group_ma_values& v = *r.values;
    ASSERT_EQ(v.model_het_values.size(), 2u);
    EXPECT_EQ(v.model_het_values[0].source, "Qm (fungrp)");
    EXPECT_EQ(v.model_het_values[1].source, "Qm (method)");
    EXPECT_RELATIVE(v.model_het_values[0].q, ref("nested_fixed/qm_0"), 1e-8);
    EXPECT_RELATIVE(v.model_het_values[1].q, ref("nested_fixed/qm_1"), 1e-8);
    EXPECT_RELATIVE(v.error_het_values.q, ref("nested_fixed/qe"), 1e-10);
    EXPECT_RELATIVE(v.global_values.qt, ref("nested_fixed/qt"), 1e-10);
    // 3 functional groups, 6 (group, method) cells: df 2 and 3, residual 102 - 6
    EXPECT_EQ(v.model_het_values[0].df, 2);
    EXPECT_EQ(v.model_het_values[1].df, 3);
    EXPECT_EQ(v.error_het_values.df, 96);
}

// ---- nested --------------------------------------------------------------------------------

// hand-derived, v = .5 (w = 2) throughout: A1 {1, 1}, A2 {3, 3}, B1 {5, 5}, B2 {5, 5}, B3 {4, 6}.
// A's mean 2 (sum_w 8), B's 5 (sum_w 12), global 38 / 10 = 3.8.
// Q_M(0) = 8 (2 - 3.8)^2 + 12 (5 - 3.8)^2 = 25.92 + 17.28 = 43.2 on 2 - 1 = 1 df;
// Q_M(1) = 4 (1 - 2)^2 + 4 (3 - 2)^2 + 0 + 0 + 0 = 8 on 5 - 2 = 3 df;
// Q_E = Q_W(B3) = 2 (1 + 1) = 4 on 10 - 5 = 5 df; Q_T = 55.2 = 43.2 + 8 + 4.
std::vector<Study> two_level_rows() {
    // The rows of A and B are interleaved on purpose of the data: the two A1 studies are not
    // neighbours, so a grouping that relied on adjacent rows would split A1 and change the degrees
    // of freedom.
    return {{1, 0.5, "A", "A1"}, {5, 0.5, "B", "B1"}, {1, 0.5, "A", "A1"}, {3, 0.5, "A", "A2"}, {3, 0.5, "A", "A2"},
            {5, 0.5, "B", "B1"}, {5, 0.5, "B", "B2"}, {5, 0.5, "B", "B2"}, {4, 0.5, "B", "B3"}, {6, 0.5, "B", "B3"}};
}

TEST(AnalysisNested, two_levels_partition_q_by_level) {
    auto data = group_table(two_level_rows());
    MetaAnalysisOptions o = nested_options(*data);
    o.create_graph = true;
    const NestedMetaAnalysisResult r = nested_meta_analysis(*data, o);
    ASSERT_TRUE(r.values);
    const group_ma_values& v = *r.values;
    struct Row {
        const char* source;
        double q;
        int df;
    };
    const Row expected[] = {{"Qm (g1)", 43.2, 1}, {"Qm (g2)", 8.0, 3}, {"Qe", 4.0, 5}};
    // Copies the level rows and appends the error row, so that one loop checks all the parts into
    // which Q_T is divided, in the order of the levels.
    std::vector<heterogeneity_test_tuple> rows = v.model_het_values;
    rows.push_back(v.error_het_values);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(rows[k].source, expected[k].source);
        EXPECT_NEAR(rows[k].q, expected[k].q, 1e-12) << expected[k].source;
        EXPECT_EQ(rows[k].df, expected[k].df) << expected[k].source;
    }
    EXPECT_NEAR(v.global_values.qt, 55.2, 1e-12);
    EXPECT_EQ(v.global_values.pooled_var, 0.0);

    // depth first, each parent before its children, a blank plot row after each parent's block
    const std::vector<std::string> names{"A",           "  \u2192 A1", "  \u2192 A2", "B",
                                         "  \u2192 B1", "  \u2192 B2", "  \u2192 B3"};
    EXPECT_EQ(names_of(v.group_mean_values), names);
    std::vector<int> orders;
    for (const auto& m : r.forest_data) orders.push_back(m.order);
    // The global mean is at 0 with a blank at 1; A and its children take 2 to 4, 5 is the blank
    // after A's block, and B with its three children takes 6 to 9.
    EXPECT_EQ(orders, (std::vector<int>{0, 2, 3, 4, 6, 7, 8, 9}));
    // Depth first, the seven rows are A, A1, A2, B, B1, B2, B3, so index 3 is B and index 6 is B3.
    EXPECT_EQ(v.group_het_values[6].source, "  \u2192 B3 (within)");
    EXPECT_NEAR(v.group_het_values[6].q, 4.0, 1e-12);
    EXPECT_NEAR(v.group_mean_values[3].mean, 5.0, 1e-14);
    // B pools all six studies of its children: six weights of 2 give 1 / 12.
    EXPECT_NEAR(v.group_mean_values[3].variance, 1.0 / 12.0, 1e-15);
    ASSERT_TRUE(r.chart);
    EXPECT_NE(r.chart->caption_text().find("as well as nested subgroups"), std::string::npos);
    const std::string text = testing::report_text(r);
    EXPECT_EQ(text.find("I<sup>2</sup>"), text.rfind("I<sup>2</sup>"));  // only the global I² table
    EXPECT_NE(text.find("Sqrt Pooled Variance = 0.0000"), std::string::npos);
}

TEST(AnalysisNested, three_levels_write_the_arrow_twice) {
    std::vector<Study> rows;
    // Two top groups with two middle groups each and two studies per cell, 8 studies in all. The
    // name "leaf" is the same everywhere, but under each parent it is a group of its own, so four
    // leaf rows come out.
    for (const char* top : {"P", "Q"})
        for (const char* mid : {"m", "n"})
            for (int i = 0; i < 2; ++i) rows.push_back({i + 0.5, 0.2, top, mid, "leaf"});
    auto data = group_table(rows);
    const NestedMetaAnalysisResult r = nested_meta_analysis(*data, nested_options(*data, 3));
    ASSERT_TRUE(r.values);
    EXPECT_EQ(r.values->group_mean_values[2].name, "  \u2192 \u2192 leaf");
    // P 2, m 3, leaf 4, (blank after m: 5), n 6, leaf 7, (blank after n: 8, after P: 9), Q 10 ...
    std::vector<int> orders;
    for (const auto& m : r.values->group_mean_values) orders.push_back(m.order);
    EXPECT_EQ(orders, (std::vector<int>{2, 3, 4, 6, 7, 10, 11, 12, 14, 15}));
    // a level whose groups each hold one child adds no degrees of freedom
    EXPECT_EQ(r.values->model_het_values[2].df, 0);
}

TEST(AnalysisNested, a_sub_group_with_one_study_stops_the_run) {
    // A2 has one study; B has one study, so its child B1 is not visited.
    auto data = group_table({{1, 0.5, "A", "A1"},
                             {1, 0.5, "A", "A1"},
                             {3, 0.5, "A", "A2"},
                             {5, 0.5, "B", "B1"},
                             {5, 0.5, "C", "C1"},
                             {6, 0.5, "C", "C1"}});
    const NestedMetaAnalysisResult r = nested_meta_analysis(*data, nested_options(*data));
    EXPECT_FALSE(r.values);
    const std::vector<OutputBlock> blocks = testing::blocks_of(r);
    // The list is in depth first order, with A's child before B. C has two studies and so has its
    // one child C1, so neither gets a message.
    const std::vector<OutputBlock> expected{
        {"Fewer than two valid studies were identified for group A2 of column g2, based on specified nested "
         "structure."},
        {"Fewer than two valid studies were identified for group B of column g1, based on specified nested "
         "structure."}};
    // Compares all the blocks, so a message about B1 or any other extra output would fail.
    EXPECT_EQ(blocks, expected);

    // Here A and A1 both have two studies and pass the check for small groups. What stops the run
    // is the number of top groups, reported in the same words as in the grouped analysis.
    auto one_top = group_table({{1, 0.5, "A", "A1"}, {1, 0.5, "A", "A1"}});
    const NestedMetaAnalysisResult top = nested_meta_analysis(*one_top, nested_options(*one_top));
    EXPECT_EQ(testing::blocks_of(top).back(),
              (OutputBlock{"Fewer than two valid groups were identified in column g1"}));
}

TEST(AnalysisNested, randomization_counts_each_level) {
    // The top groups split the effects at their extremes: as in the grouped case, level 0 reaches
    // its observed Q_M only in 2 of C(24, 12) ways to split them, so p = 1 / (R + 1). With all
    // effects equal every level's Q_M is 0 in every arrangement: each replicate counts, p = 1.
    std::vector<Study> rows;
    // Each top group has six studies in x and six in y, alternating along the effects, so every
    // nested cell is large enough to be analysed.
    for (int i = 0; i < 12; ++i) {
        rows.push_back({0.01 * i, 0.1, "A", i % 2 ? "x" : "y"});
        rows.push_back({1.0 + 0.01 * i, 0.1, "B", i % 2 ? "x" : "y"});
    }
    auto data = group_table(rows);
    MetaAnalysisOptions o = nested_options(*data);
    o.randomize_model = 999;
    const NestedMetaAnalysisResult r = nested_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, nullptr, 3});
    ASSERT_TRUE(r.values);
    ASSERT_TRUE(r.values->model_het_values[0].p_rand);
    // Level 1 is checked only for having a result: x and y are not at the extremes within their
    // parents, so its count is not known in advance.
    ASSERT_TRUE(r.values->model_het_values[1].p_rand);
    EXPECT_EQ(r.values->model_het_values[0].p_rand->count, 1);
    EXPECT_FALSE(r.values->error_het_values.p_rand);

    std::vector<Study> flat;
    // The variances run from .10 to .17, but with equal effects every weighted mean is .3 whatever
    // the weights, and Q stays 0 apart from rounding. The four cells hold two studies each, the
    // smallest number accepted.
    for (int i = 0; i < 8; ++i) flat.push_back({0.3, 0.1 + 0.01 * i, i < 4 ? "A" : "B", i % 2 ? "x" : "y"});
    auto equal = group_table(flat);
    MetaAnalysisOptions oe = nested_options(*equal);
    oe.randomize_model = 99;
    const NestedMetaAnalysisResult re =
        nested_meta_analysis(*equal, oe, {0.05, IntervalDistribution::normal, nullptr, 3});
    ASSERT_TRUE(re.values);
    // The 99 replicates plus the observed arrangement give 100. An arrangement whose Q only equals
    // the observed one must therefore count as reaching it.
    for (const auto& row : re.values->model_het_values) EXPECT_EQ(row.p_rand->count, 100) << row.source;
}

// Threads that cannot start leave their blocks to the others: a seeded grouped or nested run gives
// the same bootstrap limits and randomization counts on one thread, on four, and on four of which
// one start fails (the first: the calling thread alone; the third: three threads).
TEST(AnalysisGrouped, seeded_resampling_is_the_same_when_threads_cannot_start) {
    std::vector<Study> rows;
    // The shift of .4 for A is small beside the sine's range from -1 to 1, so many random
    // arrangements reach the observed Q and many do not. That puts the counts between the bounds
    // checked below.
    for (int i = 0; i < 24; ++i)
        rows.push_back(
            {std::sin(i * 1.3) + (i % 2 ? 0.4 : 0.0), 0.05 + 0.01 * (i % 5), i % 2 ? "A" : "B", i % 3 ? "x" : "y"});
    auto data = group_table(rows);
    MetaAnalysisOptions grouped = grouped_options(*data);
    grouped.bootstrap_mean = 1999;
    grouped.randomize_model = 1999;
    MetaAnalysisOptions nested = nested_options(*data);
    nested.randomize_model = 1999;
    const auto run = [&](int threads, int failing) {
        // Both settings apply to the two analyses that follow and outlast this call, so they are
        // set back to 0 before returning; otherwise later tests would run with them.
        resampling_thread_limit() = threads;
        resampling_failing_thread_start() = failing;
        // Every call uses the same seed, which leaves the thread settings as the only difference
        // between the runs.
        const AnalysisRun seeded{0.05, IntervalDistribution::normal, nullptr, 5};
        const GroupedMetaAnalysisResult g = grouped_meta_analysis(*data, grouped, seeded);
        const NestedMetaAnalysisResult n = nested_meta_analysis(*data, nested, seeded);
        resampling_thread_limit() = 0;
        resampling_failing_thread_start() = 0;
        // The first three values are bootstrap limits and the last three are counts, which is why
        // the range check below starts at index 3.
        return std::vector<double>{*g.values->group_mean_values[0].lower_bs_ci,
                                   *g.values->group_mean_values[1].upper_bias_ci,
                                   *g.values->global_values.mean_data.lower_bs_ci,
                                   static_cast<double>(g.values->model_het_values[0].p_rand->count),
                                   static_cast<double>(n.values->model_het_values[0].p_rand->count),
                                   static_cast<double>(n.values->model_het_values[1].p_rand->count)};
    };
    // The run on one thread with no failing start is the baseline; the others must equal it
    // exactly, limits included, and not just within a tolerance.
    const std::vector<double> one = run(1, 0);
    // Counts off their floor and ceiling, so a block run twice or not at all would show.
    for (std::size_t k = 3; k < one.size(); ++k) {
        EXPECT_GT(one[k], 5.0) << k;
        EXPECT_LT(one[k], 1995.0) << k;
    }
    EXPECT_EQ(run(4, 0), one);
    EXPECT_EQ(run(4, 1), one);
    EXPECT_EQ(run(4, 3), one);
}

}  // namespace
}  // namespace vantric
