// The phylogenetic GLM: the generalized least-squares fit against metafor given the same
// covariance matrix, which studies count, the report's sections, and the failures. The tree is
// ((A:1,B:1):1,F:2); throughout (root length not given, so 1; D = 3).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis_test_data.h"
#include "core/analysis/dispatch.h"
#include "core/analysis/model_report.h"
#include "core/analysis/phylogenetic.h"
#include "core/data/import.h"
#include "core/effects/effect_calculations.h"
#include "core/effects/effect_function.h"
#include "core/phylogeny/newick.h"
#include "core/phylogeny/phylogeny_import.h"
#include "core/report/json_writer.h"
#include "core/report/tables.h"
#include "core/text/number_text.h"

namespace vantric {
namespace {

using testing::joined;

// Like a plain read, but a failure names the Newick text that was refused. The caller then gets a
// null tree, since a fatal assertion cannot be used in a function that returns a value.
std::unique_ptr<Node> tree_of(std::string_view newick) {
    auto tree = read_newick_tree(newick);
    EXPECT_TRUE(tree) << newick;
    return tree ? std::move(*tree) : nullptr;
}

// A and B lie 1 + 1 = 2 below the root and F lies 2 below it, so the tips are level. The assumed
// root length of 1 brings this to the D of 3.
const std::string PART_TREE = "((A:1,B:1):1,F:2);";

struct Study {
    std::string label;
    double e;
    double v;
    // An unset value leaves the species cell empty. The type is a general cell and not a string
    // because a test below has to tell the whole number 12 from the real 12.0.
    std::optional<CellContent> species;
    // One value for each label handed to phylo_table, in the same order. The values are placed by
    // position, so a list out of step with the labels ends up in the wrong columns.
    std::vector<CellContent> predictors;
};

// Columns "e", "v", "species", then the predictor columns `labels`.
std::unique_ptr<VantricData> phylo_table(const std::vector<Study>& studies, const std::vector<std::string>& labels) {
    // The columns are added before any row and in a fixed order, which phylo_options depends on:
    // it finds them by position, not by name. The caller owns the table and has to keep it alive
    // while options made from it are in use.
    auto data = std::make_unique<VantricData>();
    for (const char* c : {"e", "v", "species"}) data->add_col(c);
    for (const std::string& l : labels) data->add_col(l);
    for (const Study& s : studies) {
        const int r = data->add_row(s.label)->position();
        data->add_value(r, 0, s.e);
        data->add_value(r, 1, s.v);
        // Without a species nothing is stored, so the cell is truly empty rather than holding an
        // empty text.
        if (s.species) data->add_value(r, 2, *s.species);
        for (std::size_t k = 0; k < s.predictors.size(); ++k)
            data->add_value(r, 3 + static_cast<int>(k), s.predictors[k]);
    }
    return data;
}

// Predictor columns from position 3 on: `continuous` of them first, the rest categorical.
MetaAnalysisOptions phylo_options(const VantricData& data, int continuous, bool random_effects = false) {
    // The options hold pointers to columns of data and do not own them.
    MetaAnalysisOptions o;
    o.structure = PHYLOGENETIC_MA;
    o.effect_data = data.col(0);
    o.effect_vars = data.col(1);
    o.tip_names = data.col(2);
    // Sorts the predictor columns by position. With continuous = 1 and the columns x and g, column
    // 3 has 3 - 3 = 0 < 1 and is continuous, while column 4 has 1 < 1, false, and is categorical.
    // With no predictor columns the loop does nothing, whatever the count says.
    for (int c = 3; c < data.ncols(); ++c)
        (c - 3 < continuous ? o.continuous_vars : o.categorical_vars).push_back(data.col(c));
    o.random_effects = random_effects;
    return o;
}

const std::string S_A = "A", S_B = "B", S_F = "F";

// tests/data/reference/phylogenetic.R: six studies of A, B and F with a continuous x and a
// two-level g (a is the reference level, coded -1).
std::vector<Study> six_studies() {
    using S = std::string;
    // Each tip carries two studies, so the covariance has to handle rows that share a species. The
    // levels of g alternate and have three studies each, enough for the check on group sizes. The
    // x values are whole numbers, hence the LL suffix.
    return {{"s1", 0.30, 0.04, S_A, {1LL, S("a")}}, {"s2", 0.95, 0.09, S_B, {2LL, S("b")}},
            {"s3", 0.10, 0.05, S_F, {3LL, S("a")}}, {"s4", -0.20, 0.06, S_A, {4LL, S("b")}},
            {"s5", 0.45, 0.08, S_F, {5LL, S("a")}}, {"s6", 0.61, 0.03, S_B, {6LL, S("b")}}};
}

// Takes its argument by value and empties the copy. The table built from it has just the first
// three columns, which makes the model an intercept alone.
std::vector<Study> without_predictors(std::vector<Study> studies) {
    for (Study& s : studies) s.predictors.clear();
    return studies;
}

// Four runs cross two choices: with or without predictors, and fixed or random effects. All use
// the same six studies and tree, so a difference between the cases comes from the model and not
// from the data.
TEST(Phylogenetic, generalized_least_squares_matches_metafor_given_the_covariance) {
    struct Case {
        const char* name;
        bool predictors;
        bool random;
        // One entry per coefficient in the model's order: intercept, x, then g. Their length also
        // sets how many predictors the result must have.
        std::vector<double> beta, se;
        // The pooled variance depends on the predictors but not on the effects model: both mean
        // rows expect 0.1072 and both model rows 0.2046. It is therefore checked for the fixed
        // runs too, where it does not enter the weights.
        double qm, qe, tau2;
    };
    // tests/data/reference/phylogenetic.R (rma.mv(yi, V, mods, method = "FE"); tau² from its
    // formula with explicit matrices; the random-effects rows refit with V built from v + tau²).
    const std::vector<Case> cases{
        {"mean_fixed",
         false,
         false,
         {0.337987225743398},
         {0.112541677094484},
         0.0,
         18.1469756261904,
         0.107201590103116},
        {"mean_random", false, true, {0.327933303508955}, {0.2025034790796}, 0.0, 6.57233447812168, 0.107201590103116},
        {"model_fixed",
         true,
         false,
         {0.328692836714406, 0.00640411512657511, 0.0797437186477887},
         {0.263491450260832, 0.0566729411750809, 0.117569881410685},
         1.13727593799145,
         17.009699688199,
         0.204597780485232},
        {"model_random",
         true,
         true,
         {0.454698782202259, -0.0260676328864474, 0.102913895710677},
         {0.524785617031504, 0.116216528993661, 0.226553007278654},
         0.206369037974735,
         4.00934758247598,
         0.204597780485232},
    };
    auto tree = tree_of(PART_TREE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data =
            c.predictors ? phylo_table(six_studies(), {"x", "g"}) : phylo_table(without_predictors(six_studies()), {});
        // The count of 1 for continuous predictors also goes to the tables without any, where
        // there is no column for it to apply to.
        const PhylogeneticMetaAnalysisResult r =
            phylogenetic_meta_analysis(*data, phylo_options(*data, 1, c.random), tree.get());
        // Fatal, because the coefficients and tests read below have no meaning after a failed fit.
        ASSERT_EQ(r.failure, ModelFailure::none);
        ASSERT_EQ(r.values.predictors.size(), c.beta.size());
        for (std::size_t b = 0; b < c.beta.size(); ++b) {
            EXPECT_NEAR(r.values.predictors[b].value, c.beta[b], 1e-12) << b;
            EXPECT_NEAR(r.values.predictors[b].se, c.se[b], 1e-12) << b;
        }
        ASSERT_TRUE(r.pooled_var);
        EXPECT_NEAR(*r.pooled_var, c.tau2, 1e-12);
        ASSERT_TRUE(r.total);
        // The total is the sum of the model and error parts. With an intercept alone the model
        // part is 0 and the total equals the error Q. The tolerance is wider than for the
        // coefficients because Q is a larger number.
        EXPECT_NEAR(r.total->q, c.qm + c.qe, 1e-10);
        // Six studies less one. With predictors this splits into the 2 and 3 degrees of freedom
        // checked below.
        EXPECT_EQ(r.total->df, 5);
        EXPECT_EQ(r.has_predictors, c.predictors);
        if (c.predictors) {
            EXPECT_NEAR(r.values.model_het_values->q, c.qm, 1e-10);
            EXPECT_EQ(r.values.model_het_values->df, 2);
            EXPECT_NEAR(r.values.error_het_values->q, c.qe, 1e-10);
            EXPECT_EQ(r.values.error_het_values->df, 3);
            // The continuous predictor is numbered before the categorical one.
            EXPECT_EQ(r.values.predictors[1].predictor, "β1 (x)");
            EXPECT_EQ(r.values.predictors[2].predictor, "β2 (g)");
            // With predictors there is no single overall mean, so the global values are left
            // unset. The other branch requires them.
            EXPECT_FALSE(r.values.global_values);
        } else {
            // The global mean is the model's, with its variance; the average variance is the plain
            // mean of the v (0.35 / 6).
            ASSERT_TRUE(r.values.global_values);
            const mean_data_tuple& g = r.values.global_values->mean_data;
            EXPECT_EQ(r.values.predictors[0].predictor, "β0 (mean)");
            EXPECT_NEAR(g.mean, c.beta[0], 1e-12);
            // The variance of the mean is the square of its standard error, so both have to come
            // from the same fit.
            EXPECT_NEAR(g.variance, c.se[0] * c.se[0], 1e-12);
            EXPECT_NEAR(*g.avg_var, 0.35 / 6, 1e-15);
            // A median is not defined by this model, and the field has to stay unset rather than
            // hold a zero.
            EXPECT_FALSE(g.median);
            // The limit is the mean less the two-sided 95% quantile of the standard normal
            // distribution times the standard error.
            EXPECT_NEAR(g.lower_ci, c.beta[0] - 1.959963984540054 * c.se[0], 1e-9);
        }
    }
}

TEST(Phylogenetic, tips_match_the_cells_text_form_and_other_rows_are_invalid) {
    // A cell holding the whole number 12 reads "12" and names the tip; the real 12.0 reads "12.0"
    // and does not; "Q" is no tip, an empty cell names nothing, and tip names are case-sensitive.
    auto tree = tree_of("((12:1,B:1):1,F:2);");
    using S = std::string;
    // The three usable rows, whole, b and f, are spread among the others, so keeping the right
    // ones cannot be a matter of taking the first few.
    auto data = phylo_table({{"whole", 0.1, 0.1, CellContent{12LL}, {}},
                             {"real", 0.2, 0.1, CellContent{12.0}, {}},
                             {"b", 0.3, 0.1, CellContent{S("B")}, {}},
                             {"missing", 0.4, 0.1, CellContent{S("Q")}, {}},
                             {"empty", 0.5, 0.1, std::nullopt, {}},
                             {"lower", 0.5, 0.1, CellContent{S("f")}, {}},
                             {"f", 0.6, 0.1, CellContent{S("F")}, {}}},
                            {});
    const PhylogeneticMetaAnalysisResult r = phylogenetic_meta_analysis(*data, phylo_options(*data, 0), tree.get());
    // The excluded rows are listed in table order. Each fails for a different reason, but the
    // result puts them in one list.
    EXPECT_EQ(r.invalid_studies, (std::vector<std::string>{"real", "missing", "empty", "lower"}));
    EXPECT_EQ(r.n, 3);
    EXPECT_EQ(r.failure, ModelFailure::none);
    // Without a tree no row names a tip.
    const PhylogeneticMetaAnalysisResult none = phylogenetic_meta_analysis(*data, phylo_options(*data, 0), nullptr);
    // A null tree is accepted and does not crash: every one of the seven rows becomes invalid, the
    // same outcome as a name that is missing from the tree.
    EXPECT_EQ(none.n, 0);
    EXPECT_EQ(none.invalid_studies.size(), 7u);
}

// In each case a check ends the run before a model is fitted. The general warning about this
// analysis must still be printed, and directly before the message that says why the run ended.
TEST(Phylogenetic, warning_follows_the_excluded_studies_even_when_a_check_stops_the_analysis) {
    auto tree = tree_of(PART_TREE);
    using S = std::string;
    struct Case {
        const char* name;
        std::vector<Study> studies;
        std::string message;
    };
    // The cases fail at successive checks: too few studies once Z is found not to be a tip, a
    // predictor with the single level a, and a level b that has one study where two are needed.
    const std::vector<Case> cases{
        {"one_valid_study",
         {{"s1", 0.1, 0.1, S_A, {S("a")}}, {"s2", 0.2, 0.1, CellContent{S("Z")}, {S("a")}}},
         "Fewer than two studies were valid for analysis"},
        {"one_level",
         {{"s1", 0.1, 0.1, S_A, {S("a")}}, {"s2", 0.2, 0.1, S_B, {S("a")}}, {"s3", 0.2, 0.1, S_F, {S("a")}}},
         "Fewer than two valid groups were identified in column g"},
        {"lonely_level",
         {{"s1", 0.1, 0.1, S_A, {S("a")}}, {"s2", 0.2, 0.1, S_B, {S("a")}}, {"s3", 0.2, 0.1, S_F, {S("b")}}},
         "Fewer than two valid studies were identified for group b of column g."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = phylo_table(c.studies, {"g"});
        const MetaAnalysisResult run = do_meta_analysis(*data, phylo_options(*data, 0), {}, tree.get());
        // Refers into run, which therefore has to stay alive for the rest of the pass.
        const auto& r = *run.get<PhylogeneticMetaAnalysisResult>();
        const std::vector<OutputBlock> blocks = report(r, ReportSettings{4});
        // Needed before the next line: size() is unsigned, so with fewer than two blocks size() -
        // 2 would wrap around to a huge index.
        ASSERT_GE(blocks.size(), 2u);
        EXPECT_EQ(blocks[blocks.size() - 2], OutputBlock{PHYLOGENETIC_WARNING});
        EXPECT_EQ(blocks.back(), OutputBlock{c.message});
        // The exact comparison also shows that the warning is part of the printed report and not
        // one of the result's messages.
        EXPECT_EQ(message_texts(r), std::vector<std::string>{c.message});
    }
    // The warning comes after the list of invalid studies.
    auto data = phylo_table(cases[0].studies, {"g"});
    const std::vector<OutputBlock> blocks =
        report(phylogenetic_meta_analysis(*data, phylo_options(*data, 0), tree.get()), ReportSettings{4});
    // The report of the bare analysis has the list of invalid studies, the warning and the
    // message, without the opening lines that a run through the dispatcher adds. This makes the
    // fixed positions below possible.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_NE(joined({blocks[0]}).find("s2"), std::string::npos);
    EXPECT_EQ(blocks[1], OutputBlock{PHYLOGENETIC_WARNING});
}

TEST(Phylogenetic, report_has_model_tables_with_predictors_and_global_results_without) {
    auto tree = tree_of(PART_TREE);
    auto data = phylo_table(six_studies(), {"x", "g"});
    MetaAnalysisOptions o = phylo_options(*data, 1, true);
    // The two randomization tests get different counts, 999 and 99, so that a mix-up between them
    // shows in the replicates checked below.
    o.randomize_model = 999;
    o.randomize_phylogeny = 99;
    const MetaAnalysisResult run = do_meta_analysis(*data, o, {}, tree.get());
    EXPECT_FALSE(run.chart());
    const std::string text = joined(report(run, ReportSettings{4}));
    for (const char* expected :
         {"Phylogenetic GLM Meta-Analysis", "Phylogeny Tip Names: species", "Lajeunesse (2009)",
          "Use randomization to test phylogenetic structure: 99 iterations", "6 studies will be included",
          "Estimate of pooled variance: 0.2046", "<h3>Model Results</h3>", "β2 (g)", "P(randomization)"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // The model tables take the place of the global section; the run without predictors further
    // down checks the opposite.
    EXPECT_EQ(text.find("Global Results"), std::string::npos);
    // Both tests ran: the model row ends with its randomization p, and the phylogeny row below the
    // total holds only its own.
    const auto& r = *run.get<PhylogeneticMetaAnalysisResult>();
    // Both optionals are required before their values are formatted below. The model test's p and
    // the phylogeny test's p are stored in separate rows.
    ASSERT_TRUE(r.values.model_het_values->p_rand);
    ASSERT_TRUE(r.phylogeny_het && r.phylogeny_het->p_rand);
    EXPECT_EQ(r.phylogeny_het->p_rand->replicates, 99);
    std::string model_line, phylogeny_line;
    for (const OutputBlock& block : report(r, ReportSettings{4}))
        for (const std::string& line : block) {
            // Headings are passed over, so that what is kept is a row of a table. Where several
            // lines have the same start the last one wins.
            if (line.find("<h") != std::string::npos) continue;
            if (line.starts_with("Model")) model_line = line;
            if (line.starts_with("Phylogeny ")) phylogeny_line = line;
        }
    // Formatted by the same function and with the same 4 decimals as the report, so the texts can
    // be compared exactly although the p depends on random draws.
    const std::string p = randomization_p_text(*r.values.model_het_values->p_rand, 4);
    // Keeps the subtraction on the next line from wrapping below zero when no model row was found
    // and the line is empty.
    ASSERT_GE(model_line.size(), p.size());
    // Cuts out as many characters as p has, ending at the last one that is not a blank. For "Model
    // 0.5  " and a p of "0.5" the last such index is 9, so the cut starts at 9 + 1 - 3 = 7 and
    // ignores the padding.
    EXPECT_EQ(model_line.substr(model_line.find_last_not_of(' ') + 1 - p.size(), p.size()), p) << model_line;
    // The label Phylogeny has 9 characters, which is the 9 in the check below. If the p starts at
    // index 50, exactly 50 - 9 = 41 blanks must stand before it, so any number in between fails.
    const std::string phylo_p = randomization_p_text(*r.phylogeny_het->p_rand, 4);
    // Nothing in the Q, df and P(chi²) columns: the p follows the label after blanks only.
    EXPECT_TRUE(phylogeny_line.substr(9).starts_with(std::string(phylogeny_line.find(phylo_p) - 9, ' ') + phylo_p))
        << phylogeny_line;
    // The comparison covers the order of the citations as well as their presence.
    EXPECT_EQ(run.citations, (std::vector<std::string>{"Lajeunesse_2009", "Lajeunesse_et_2013", "Adams_et_1997"}));

    // Without predictors: the global section, its mean-effect table without a median column.
    auto plain = phylo_table(without_predictors(six_studies()), {});
    // Effects are fixed by default in phylo_options, so this run has no estimate line for the
    // pooled variance, though its square root is still shown with the mean.
    const MetaAnalysisResult mean_run = do_meta_analysis(*plain, phylo_options(*plain, 0), {}, tree.get());
    const std::string mean_text = joined(report(mean_run, ReportSettings{4}));
    EXPECT_NE(mean_text.find("<h3>Global Results</h3>"), std::string::npos);
    EXPECT_NE(mean_text.find("β0 (mean)"), std::string::npos);
    EXPECT_EQ(mean_text.find("Median"), std::string::npos);
    EXPECT_EQ(mean_text.find("Estimate of pooled variance"), std::string::npos);    // fixed effects
    EXPECT_NE(mean_text.find("Sqrt Pooled Variance = 0.3274"), std::string::npos);  // sqrt(0.1072016)
    EXPECT_NE(mean_text.find("Higgins and Thompson (2002)"), std::string::npos);
}

TEST(Phylogenetic, singular_design_or_covariance_and_undefined_depth_stop_with_the_error_block) {
    const std::string singular =
        "The design matrix was singular and could not be inverted. This is most likely caused by two or more "
        "categorical variables lacking independence, for example if two data columns have identical values or "
        "perfectly reversed values.";
    const std::string unknown =
        "An unexpected linear algebra error was encountered and the analysis could not be completed. There is "
        "likely a problem with the data structure.";
    // Besides the tree, a case names its predictor columns. An empty list means a model of the
    // mean alone, so the failure can come only from the tree.
    struct Case {
        const char* name;
        std::string tree;
        std::vector<std::string> predictors;
        std::string text;
    };
    const std::vector<Case> cases{
        // g and h hold the same levels: X'WX cannot be inverted.
        {"identical_columns", PART_TREE, {"g", "h"}, singular},
        // A branch of -5 gives A and B the correlation -5/3: no covariance matrix. The reader
        // refuses negative lengths, so the tree is made with 5 and the sign set below.
        {"negative_branch", "((A:1,B:1):5,F:2);", {}, singular},
        // Every length 0: D = 0 and the correlation is undefined.
        {"no_length", "((A:0,B:0):0,F:0):0;", {}, unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = tree_of(c.tree);
        // The first child of the root is the node joining A and B. The change has to come after
        // reading, since the reader accepts no such length.
        if (std::string_view(c.name) == "negative_branch") tree->descendants()[0]->set_branch_length(-5.0);
        std::vector<Study> studies = six_studies();
        for (Study& s : studies) {
            // Copied, not referenced, because the assign on the next line overwrites the vector it
            // comes from. Every listed column then gets the study's level of g: two labels give
            // two identical columns, and an empty list clears the predictors.
            const CellContent level = s.predictors[1];
            s.predictors.assign(c.predictors.size(), level);
        }
        auto data = phylo_table(studies, c.predictors);
        // Both effects models have to end in the same way, with the same text, whichever weights
        // they would have used.
        for (const bool random : {false, true}) {
            const MetaAnalysisResult run = do_meta_analysis(*data, phylo_options(*data, 0, random), {}, tree.get());
            const auto& r = *run.get<PhylogeneticMetaAnalysisResult>();
            EXPECT_NE(r.failure, ModelFailure::none);
            // Only the failure, after the note on the root's length where the root has none.
            ASSERT_FALSE(message_texts(r).empty());
            EXPECT_EQ(message_texts(r).back(), c.text);
            // The note on the assumed root length and the failure are the two possible messages.
            // The tree of the no_length case gives its root a length of 0, so nothing is assumed
            // there and the failure stands alone.
            EXPECT_EQ(r.has(AnalysisMessage::tree_root_length_assumed), message_texts(r).size() == 2);
            const std::vector<OutputBlock> blocks = report(run, ReportSettings{4});
            std::size_t count = 0;
            // Finds the line with the study count and measures from there, because the number of
            // blocks before it depends on the options.
            while (count < blocks.size() && blocks[count] != OutputBlock{"6 studies will be included in this analysis"})
                ++count;
            // Steps over the note on the root, when there is one, so that count + 1 is the block
            // of the failure in every case.
            if (r.has(AnalysisMessage::tree_root_length_assumed)) ++count;
            ASSERT_LT(count + 1, blocks.size());
            // Nothing was estimated before the failure, so no pooled-variance line either.
            EXPECT_EQ(blocks[count + 1], (OutputBlock{"<strong>Analysis Error Encountered</strong>", c.text}));
            // The references close the report even when the analysis failed.
            EXPECT_NE(joined(blocks).find("<h4>References</h4>"), std::string::npos);
        }
    }
}

TEST(Phylogenetic, json_lists_predictor_and_heterogeneity_rows_and_the_pooled_variance) {
    auto tree = tree_of(PART_TREE);
    auto data = phylo_table(six_studies(), {"x", "g"});
    // Fixed effects, yet the pooled variance is expected in the JSON. It is the same 0.2046 as in
    // the comparison with metafor, matched by its first digits so that the last ones may vary.
    const MetaAnalysisResult run = do_meta_analysis(*data, phylo_options(*data, 1), {}, tree.get());
    JsonWriter json;
    to_json(json, run);
    const std::string s = json.str();
    // Each piece is searched for on its own, so their order is not checked. With predictors the
    // global entry is null and the list for i2 is empty, but both keys are still written.
    for (const char* expected :
         {"\"structure\": \"phylogenetic\"", "\"global\": null", "\"source\": \"Model\"", "\"source\": \"Error\"",
          "\"predictor\": \"β1 (x)\"", "\"pooled_var\": 0.2045977", "\"i2\": []", "\"Lajeunesse_et_2013\""})
        EXPECT_NE(s.find(expected), std::string::npos) << expected << "\n" << s;
}

// A published data set on the tree path (1,828 studies, 341 species, a tree with polytomies):
// Moura et al. (2021), imported as the desktop program does, Fisher's z from the Effect Sizes
// command; tests/data/reference/phylogenetic_moura2021.R.
TEST(Phylogenetic, published_data_set_matches_metafor_given_the_trees_covariance) {
    const std::filesystem::path data_dir = VANTRIC_TEST_DATA_DIR;
    ImportTextOptions import;
    import.col_headers = true;
    import.row_labels = true;
    auto imported = import_file(data_dir / "moura2021_assortative_mating.txt", import);
    ASSERT_TRUE(imported && imported->data);
    // A reference into the imported file's table, which has to outlive the effect columns and
    // options below.
    VantricData& data = *imported->data;
    EffectSizeOptions effects;
    effects.effect_size = fishers_z_function();
    effects.correlation = data.find_col("ri");
    effects.correlation_n = data.find_col("ni");
    // Has to run before the options are filled in, because the effect and variance columns used
    // there are the ones this result points to.
    const EffectCalculationResult z = do_effect_calculations(data, effects);
    auto tree = import_phylogeny_file(data_dir / "moura2021_tree.nwk");
    ASSERT_TRUE(tree);
    MetaAnalysisOptions o;
    o.effect_data = z.effect_column;
    o.effect_vars = z.variance_column;
    o.tip_names = data.find_col("species");
    o.categorical_vars = {data.find_col("field_collection")};
    o.continuous_vars = {data.find_col("year")};
    // As in the small data set, the coefficients are the intercept, the continuous year and then
    // the categorical field_collection, although the options name the categorical one first.
    struct Case {
        bool random;
        std::vector<double> beta, se;
        double qm, qe;
    };
    const Case cases[] = {
        {false,
         {-0.435014725213129, 0.000310737859384476, 0.0249450196361552},
         {0.122499993566378, 6.09657224009645e-05, 0.00534394760711876},
         47.6709218690301,
         15647.1661807946},
        {true,
         {-0.577759140064018, 0.000389025842670257, 0.0385754572906984},
         {0.419971080004744, 0.000209938401201378, 0.00781315431721549},
         27.7252401404002,
         5768.71268941133},
    };
    // The reference values run from about 6e-05 to 15647, so one absolute tolerance would be too
    // loose for some and too strict for others. The divisor is the reference value, which must not
    // be zero.
    const auto relative = [](double a, double b) { return std::abs(a - b) / std::abs(b); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.random ? "random" : "fixed");
        o.random_effects = c.random;
        // The tree is passed as a plain pointer and stays owned by the import result, so both
        // passes use the same one.
        const PhylogeneticMetaAnalysisResult r = phylogenetic_meta_analysis(data, o, tree->root.get());
        ASSERT_EQ(r.failure, ModelFailure::none);
        // Every study has to find its species among the tips. A change in how names are read or
        // matched would show here before it showed in the estimates.
        EXPECT_EQ(r.n, 1828);
        ASSERT_EQ(r.values.predictors.size(), 3u);
        // R solves the 1,828 x 1,828 system directly, with a year column near 2000 beside the
        // intercept: its own rounding is near 1e-10.
        for (std::size_t b = 0; b < 3; ++b) {
            EXPECT_LT(relative(r.values.predictors[b].value, c.beta[b]), 1e-9) << b;
            EXPECT_LT(relative(r.values.predictors[b].se, c.se[b]), 1e-9) << b;
        }
        EXPECT_LT(relative(r.values.model_het_values->q, c.qm), 1e-9);
        EXPECT_LT(relative(r.values.error_het_values->q, c.qe), 1e-9);
        // One reference value serves both passes, since the pooled variance does not depend on
        // whether it is then used in the weights.
        EXPECT_LT(relative(*r.pooled_var, 0.0199968810938061), 1e-9);
    }
}

}  // namespace
}  // namespace vantric
