// The multilevel meta-analysis from the table's side: which rows count, the terms' levels and
// order, the checks that stop or fail a run, and the JSON's keys. The fitted numbers are checked
// against the reference package in the solver's own tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis_test_data.h"
#include "core/analysis/analysis_report.h"
#include "core/analysis/dispatch.h"
#include "core/analysis/multilevel.h"
#include "core/analysis/multilevel_views.h"
#include "core/phylogeny/newick.h"
#include "core/report/json_writer.h"

namespace vantric {
namespace {

// Columns e, v, study, species, cluster, x, g; an empty text leaves the cell empty.
struct Row {
    // The row's name in the table; the tests compare it with the result's list of invalid studies.
    std::string label;
    // Plain doubles have no empty form, so each row gets an effect and a variance. A row is made
    // invalid through its text fields instead.
    double e, v;
    std::string study, species, cluster;
    double x;
    std::string g;
};

// The columns are created by member initializers, which run in declaration order after data. That
// order fixes their positions, e at 0 through g at 6, which the constructor uses as bare numbers.
// Moving a member would put values in the wrong column. The pointers name columns of this object's
// own data, so options made from them have to be run against that same data.
struct Table {
    VantricData data;
    VantricCol* e = data.add_col("e");
    VantricCol* v = data.add_col("v");
    VantricCol* study = data.add_col("study");
    VantricCol* species = data.add_col("species");
    VantricCol* cluster = data.add_col("cluster");
    VantricCol* x = data.add_col("x");
    VantricCol* g = data.add_col("g");

    // The columns already exist when this body runs, because member initializers come first. A row
    // is added before its cells, since its position is needed to address them.
    explicit Table(const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            const int i = data.add_row(r.label)->position();
            data.add_value(i, 0, r.e);
            data.add_value(i, 1, r.v);
            const std::string* texts[] = {&r.study, &r.species, &r.cluster};
            // The three text columns sit side by side at positions 2, 3 and 4, so 2 + c picks
            // study, species or cluster. An empty text adds no value at all, which differs from
            // storing an empty string, and is how a test makes a row with a missing cell.
            for (int c = 0; c < 3; ++c)
                if (!texts[c]->empty()) data.add_value(i, 2 + c, *texts[c]);
            data.add_value(i, 5, r.x);
            if (!r.g.empty()) data.add_value(i, 6, r.g);
        }
    }

    // Sets just the structure and the two effect columns. No term is chosen here, so running these
    // options unchanged stops with no_random_term, which one of the cases below relies on.
    MetaAnalysisOptions options() const {
        MetaAnalysisOptions o;
        o.structure = MULTILEVEL_MA;
        o.effect_data = e;
        o.effect_vars = v;
        return o;
    }
};

// Eight effects in four studies on three species of ((A:1,B:1):1,C:2); "D" is no tip.
const std::vector<Row> ROWS = {
    {"r1", 0.10, 0.04, "s1", "A", "c1", 1.0, "p"},  {"r2", 0.35, 0.05, "s1", "A", "c1", 2.0, "q"},
    {"r3", 0.52, 0.03, "s2", "B", "c2", 3.0, "p"},  {"r4", 0.20, 0.06, "s2", "B", "c2", 4.0, "q"},
    {"r5", -0.10, 0.05, "s3", "C", "c3", 5.0, "p"}, {"r6", 0.60, 0.04, "s3", "C", "c3", 6.0, "q"},
    {"r7", 0.15, 0.05, "s4", "A", "c4", 7.0, "p"},  {"r8", 0.42, 0.07, "s4", "C", "c4", 8.0, "q"},
};

// The check is EXPECT and not ASSERT because a fatal assertion can be used only in functions
// returning void. After a failed read the test is marked as failed and the caller gets a null
// tree.
std::unique_ptr<Node> tree() {
    auto t = read_newick_tree("((A:1,B:1):1,C:2);");
    EXPECT_TRUE(t);
    return t ? std::move(*t) : nullptr;
}

// Puts each component into one text, term:kind:levels, with the kind as its enum number, so that
// one vector comparison checks names, kinds, level counts and order together. An independent study
// term with four levels reads "study:0:4". Renumbering the kind enum would change the expected
// texts.
std::vector<std::string> terms_of(const MultilevelMetaAnalysisResult& r) {
    std::vector<std::string> out;
    for (const MultilevelComponent& c : r.components)
        out.push_back(c.term + ":" + std::to_string(static_cast<int>(c.kind)) + ":" + std::to_string(c.levels));
    return out;
}

// Twelve rows go in and each of the last four lacks something different: a tip in the tree, a
// random-term cell, a cluster cell or a moderator level. Every one of those columns is in use in
// the options below, which is what makes its gap count.
TEST(MultilevelTable, rows_without_a_usable_cell_or_tip_are_invalid_and_the_terms_keep_their_order) {
    std::vector<Row> rows = ROWS;
    // The species cell is filled, but D is not in the tree, so the row fails on the phylogenetic
    // term and not on a missing cell.
    rows.push_back({"no_tip", 0.3, 0.05, "s5", "D", "c5", 9.0, "p"});
    rows.push_back({"no_study", 0.3, 0.05, "", "A", "c5", 9.0, "p"});
    rows.push_back({"no_cluster", 0.3, 0.05, "s5", "A", "", 9.0, "p"});
    rows.push_back({"no_level", 0.3, 0.05, "s5", "A", "c5", 9.0, ""});
    const Table t(rows);
    const auto phylogeny = tree();
    MetaAnalysisOptions o = t.options();
    o.random_terms = {t.study, t.species};
    o.phylo_terms = {t.species};
    // The position counts places in the final term order. With study and species as independent
    // terms, 1 puts the phylogenetic species between them, and the observation term follows at the
    // end.
    o.phylo_term_position = 1;  // before the second independent term
    o.observation_term = true;
    o.cluster = t.cluster;
    // Each cluster left after the exclusions has two rows, for which a correlation of 0.5 gives a
    // positive-definite block.
    o.rho = 0.5;
    o.categorical_vars = {t.g};
    const MultilevelMetaAnalysisResult r = multilevel_meta_analysis(t.data, o, phylogeny.get());
    // The names come in table order, and the exact comparison also shows that no usable row was
    // dropped with them.
    EXPECT_EQ(r.invalid_studies, (std::vector<std::string>{"no_tip", "no_study", "no_cluster", "no_level"}));
    EXPECT_EQ(r.n, 8);
    // Fatal, because the lines below index into the components and predictors, which an unfitted
    // result need not have filled.
    ASSERT_TRUE(r.fitted) << testing::report_text(r);
    // independent 0, phylogenetic 1, observation 2; four studies, three tips, eight rows.
    EXPECT_EQ(terms_of(r), (std::vector<std::string>{"study:0:4", "species:1:3", "species:0:3", "observation:2:8"}));
    // Levels sorted as text, as the BLUPs are listed.
    EXPECT_EQ(r.components[0].level_names, (std::vector<std::string>{"s1", "s2", "s3", "s4"}));
    // D is absent although a row named it: the levels come from the rows that were kept.
    EXPECT_EQ(r.components[1].level_names, (std::vector<std::string>{"A", "B", "C"}));
    // The intercept and one coefficient for g, since a factor with two levels needs 2 - 1 = 1.
    ASSERT_EQ(r.predictors.size(), 2u);
    EXPECT_EQ(r.predictors[1].predictor, "β1 (g)");
    ASSERT_TRUE(r.qm);
    EXPECT_EQ(r.qm->df, 1);
    // Eight rows less two coefficients leaves 6 residual degrees of freedom, while the test of the
    // moderators above has the single degree of freedom of g.
    EXPECT_EQ(r.qe.df, 6);
}

// An unset position and position 0 have to stay distinct: the first puts the phylogenetic term
// after study, the second before it. Code that treated the optional as a plain number with default
// 0 would fail the first pair.
TEST(MultilevelTable, the_phylogenetic_term_goes_last_without_a_position_and_first_at_zero) {
    const Table t(ROWS);
    const auto phylogeny = tree();
    for (const auto& [position, expected] :
         std::vector<std::pair<std::optional<std::size_t>, std::vector<std::string>>>{
             {std::nullopt, {"study:0:4", "species:1:3"}}, {0, {"species:1:3", "study:0:4"}}}) {
        // The options are built afresh on each pass, so nothing carries over from the previous
        // position.
        MetaAnalysisOptions o = t.options();
        o.random_terms = {t.study};
        o.phylo_terms = {t.species};
        o.phylo_term_position = position;
        EXPECT_EQ(terms_of(multilevel_meta_analysis(t.data, o, phylogeny.get())), expected);
    }
}

// Each check stops (a structure problem) or fails (a message) the run with its own code.
TEST(MultilevelTable, bad_terms_sampling_correlations_and_designs_are_said_plainly) {
    const Table t(ROWS);
    // With study set to s1 in every row the term has a single level, which leaves no differences
    // between levels to estimate a variance from.
    std::vector<Row> one_study = ROWS;
    for (Row& r : one_study) r.study = "s1";
    const Table single(one_study);
    // A moderator equal to 2 in every row is twice the intercept column, so the design matrix has
    // two dependent columns and cannot be inverted.
    std::vector<Row> constant_x = ROWS;
    for (Row& r : constant_x) r.x = 2.0;
    const Table flat(constant_x);
    const auto phylogeny = tree();
    struct Case {
        const char* name;
        const Table* table;
        // The table is passed in as an argument so that a lambda can take its column pointers
        // without capturing anything. It has to be the case's own table, because the columns of
        // another one do not belong to the data being analysed.
        std::function<void(MetaAnalysisOptions&, const Table&)> choose;
        std::string code;
        RunStatus status;
    };
    const Case cases[] = {
        {"no term", &t, [](MetaAnalysisOptions&, const Table&) {}, "no_random_term", RunStatus::stopped},
        {"one level", &single, [](MetaAnalysisOptions& o, const Table& d) { o.random_terms = {d.study}; },
         "term_one_level", RunStatus::stopped},
        {"a level per row beside the observation term", &t,
         [](MetaAnalysisOptions& o, const Table& d) {
             // The x values run from 1 to 8, one level per row. Such a term groups the rows
             // exactly as the observation term does, so the two variances could not be told apart.
             o.random_terms = {d.x};
             o.observation_term = true;
         },
         "term_levels_as_rows", RunStatus::stopped},
        {"phylogenetic term without a tree", &t,
         [](MetaAnalysisOptions& o, const Table& d) { o.phylo_terms = {d.species}; }, "phylo_term_without_tree",
         RunStatus::stopped},
        // Two clusters of four rows (g): rho must stay above -1/3.
        {"rho below -1/(m - 1)", &t,
         [](MetaAnalysisOptions& o, const Table& d) {
             // Column g serves as the cluster here, with four rows under p and four under q. The
             // smallest eigenvalue of a block of m equally correlated values is 1 + (m - 1) rho,
             // here 1 + 3 * -0.34 = -0.02, so the matrix is just short of positive definite. The
             // limit itself is -1/3, about -0.333.
             o.random_terms = {d.study};
             o.cluster = d.g;
             o.rho = -0.34;
         },
         "sampling_not_positive_definite", RunStatus::failed},
        {"singular design", &flat,
         [](MetaAnalysisOptions& o, const Table& d) {
             o.random_terms = {d.study};
             o.continuous_vars = {d.x};
         },
         "model_singular", RunStatus::failed},
    };
    for (const Case& c : cases) {
        MetaAnalysisOptions o = c.table->options();
        c.choose(o, *c.table);
        // The tree is withheld from one case, which is found by its name, so renaming that case
        // means changing the text here too. The conversion to std::string makes this a comparison
        // of characters; two const char pointers would be compared by address.
        const MultilevelMetaAnalysisResult r = multilevel_meta_analysis(
            c.table->data, o, c.name == std::string("phylogenetic term without a tree") ? nullptr : phylogeny.get());
        // The whole list is compared, so a second message beside the expected one fails the case
        // as well.
        EXPECT_EQ(message_codes(r), std::vector<std::string>{c.code}) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
        // Whether stopped or failed, the result must not claim a fit, since callers read the
        // estimates on the strength of this flag.
        EXPECT_FALSE(r.fitted) << c.name;
    }
    // The singular design prints the GLM's error block.
    MetaAnalysisOptions o = flat.options();
    o.random_terms = {flat.study};
    o.continuous_vars = {flat.x};
    // No phylogenetic term is chosen, so a null tree is a valid argument here.
    const std::string text = testing::report_text(multilevel_meta_analysis(flat.data, o, nullptr));
    EXPECT_NE(text.find("Analysis Error Encountered"), std::string::npos) << text;
}

// A column with a level per row is an ordinary term without the observation term; four clusters
// of two rows take rho = -0.9 (their positive-definite limit is -1).
TEST(MultilevelTable, what_the_checks_let_through) {
    const Table t(ROWS);
    MetaAnalysisOptions o = t.options();
    // The same column is refused in the test above when the observation term stands beside it.
    // Alone it is accepted and simply has eight levels.
    o.random_terms = {t.x};
    o.cluster = t.study;
    // For two rows the smallest eigenvalue is 1 + rho = 0.1, still positive. The same value would
    // be refused for clusters of four, where 1 + 3 * -0.9 = -1.7, so the check has to depend on
    // the cluster size.
    o.rho = -0.9;
    const MultilevelMetaAnalysisResult r = multilevel_meta_analysis(t.data, o, nullptr);
    EXPECT_TRUE(r.fitted) << testing::report_text(r);
    EXPECT_EQ(terms_of(r), std::vector<std::string>{"x:0:8"});
}

// Equal effects leave no variance among the studies: REML puts it at 0, which the report and the
// messages say.
TEST(MultilevelTable, a_component_on_its_boundary_is_reported) {
    std::vector<Row> equal = ROWS;
    // Only the effects are made equal. The sampling variances still differ, so the rows keep
    // unequal weights.
    for (Row& r : equal) r.e = 0.3;
    const Table t(equal);
    MetaAnalysisOptions o = t.options();
    o.random_terms = {t.study};
    const MultilevelMetaAnalysisResult r = multilevel_meta_analysis(t.data, o, nullptr);
    ASSERT_TRUE(r.fitted);
    ASSERT_EQ(r.components.size(), 1u);
    EXPECT_TRUE(r.components[0].on_boundary);
    // A variance at zero is a valid estimate. The run keeps the status of a normal one and the
    // boundary is told through a message.
    EXPECT_EQ(r.status, RunStatus::ran);
    const std::vector<std::string> codes = message_codes(r);
    // This looks for the code anywhere in the list, so other messages may stand beside it.
    EXPECT_NE(std::find(codes.begin(), codes.end(), "component_on_boundary"), codes.end());
    EXPECT_NE(testing::report_text(r).find("The variance of study is estimated at its boundary, 0"), std::string::npos);
}

// One effect fifteen orders of magnitude off the others (an input the fuzzer found): the fit runs
// away and says so, and a refit without a term that cannot be fitted leaves that term without a
// likelihood-ratio test instead of ending the run with an error.
TEST(MultilevelTable, a_runaway_fit_is_said_and_a_failed_refit_gives_no_test) {
    // The cluster and g texts are empty and x is 0 throughout. That drops no row, because the
    // options below use none of these columns. The species are in lower case to match the tree
    // made for this test.
    const Table t({{"r1", -5523972197883336.0, 5.0, "s0", "a", "", 0.0, ""},
                   {"r2", -0.6024, 0.0519, "s1", "d", "", 0.0, ""},
                   {"r3", 0.8425, 0.091, "s1", "c", "", 0.0, ""},
                   {"r4", 0.0047, 0.0589, "s2", "a", "", 0.0, ""},
                   {"r5", 0.3581, 0.0617, "s2", "f", "", 0.0, ""},
                   {"r6", 0.5786, 0.0352, "s2", "e", "", 0.0, ""},
                   {"r7", 0.3230, 0.0925, "s3", "d", "", 0.0, ""},
                   {"r8", 0.3233, 0.0817, "s3", "c", "", 0.0, ""},
                   {"r9", 0.0653, 0.0225, "s3", "b", "", 0.0, ""},
                   {"r10", 0.1460, 0.0102, "s4", "a", "", 0.0, ""}});
    // The tree is uneven on purpose of the input: tip f has a branch of length 0, three tips share
    // one node, and the depths differ, for example 1 + 0.7 = 1.7 for a against 0.2 + 0.4 + 6 = 6.6
    // for d.
    auto parsed = read_newick_tree("((a:1,b:0.5):0.7,(c:0.3,(d:0.2,e:0.2,f:0):0.4):6);");
    ASSERT_TRUE(parsed);
    const std::unique_ptr<Node> phylogeny = std::move(*parsed);
    MetaAnalysisOptions o = t.options();
    o.random_terms = {t.study};
    o.phylo_terms = {t.species};
    o.observation_term = true;
    // Declared before the assertion because ASSERT_NO_THROW puts its statement in a block of its
    // own, and a result declared there would be gone afterwards.
    MultilevelMetaAnalysisResult r;
    ASSERT_NO_THROW(r = multilevel_meta_analysis(t.data, o, phylogeny.get()));
    // Fitted and converged are separate flags. This run has estimates to show although the
    // optimizer did not settle, so code that needs reliable estimates has to look at both.
    ASSERT_TRUE(r.fitted);
    EXPECT_FALSE(r.converged);
    const std::vector<std::string> codes = message_codes(r);
    EXPECT_NE(std::find(codes.begin(), codes.end(), "not_converged"), codes.end()) << testing::report_text(r);
    bool untested = false;
    // Becomes true as soon as one component has no likelihood-ratio test and stays true from then
    // on. Which component that is remains open.
    for (const MultilevelComponent& c : r.components) untested = untested || !c.lrt;
    EXPECT_TRUE(untested);
    JsonWriter json;
    // The JSON is made from a second run through the dispatcher. The missing test has to appear as
    // an explicit null, so that the key is present for each reader of a component.
    to_json(json, do_meta_analysis(t.data, o, {}, phylogeny.get()));
    EXPECT_NE(json.str().find("\"lrt\": null"), std::string::npos);
}

// Hand-derived from the definitions: with v = (0.04, 0.05, 0.03, 0.06, 0.05, 0.04, 0.05, 0.07),
// w = 1/v sums to 171.2619... and s^2 = 7 sum w / ((sum w)^2 - sum w^2).
TEST(MultilevelTable, typical_sampling_variance_follows_higgins_and_thompson) {
    const Table t(ROWS);
    MetaAnalysisOptions o = t.options();
    // With no grouping term the observation term is the sole component, which is why components[0]
    // below is the whole of the heterogeneity.
    o.observation_term = true;
    const MultilevelMetaAnalysisResult r = multilevel_meta_analysis(t.data, o, nullptr);
    ASSERT_TRUE(r.fitted);
    // The sums are built from the variances written out again here, in the order of ROWS, so a
    // change to that table has to be repeated in this list.
    double sw = 0.0, sw2 = 0.0;
    for (const double v : {0.04, 0.05, 0.03, 0.06, 0.05, 0.04, 0.05, 0.07}) {
        sw += 1.0 / v;
        sw2 += 1.0 / (v * v);
    }
    // The factor 7 is the number of rows less one, 8 - 1.
    EXPECT_NEAR(r.typical_variance, 7.0 * sw / (sw * sw - sw2), 1e-15);
    const double s2 = r.typical_variance, sigma2 = r.components[0].sigma2;
    // The share of the total variance that is not sampling error, in percent: a component equal to
    // the typical variance would give 50. Both parts are read from the result, so this checks how
    // they are combined and not the estimate itself.
    EXPECT_NEAR(r.i2_total, 100.0 * sigma2 / (sigma2 + s2), 1e-12);
}

// Goes through the text once, keeping the nesting depth and whether it is inside a string. For
// {"a": {"b": 1}} it returns just a, since b is met at depth two. Repeated keys are kept, so a key
// written twice shows up in the comparison.
std::vector<std::string> top_keys(const std::string& json) {
    // The keys at depth one, in order (the writer never puts a quote inside a key).
    std::vector<std::string> keys;
    int depth = 0;
    bool in_string = false;
    std::string current;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char ch = json[i];
        if (in_string) {
            // Takes the character after a backslash as it is and skips it, so an escaped quote in
            // a message does not end the string early. Without this the scan would take the rest
            // of the text inside out.
            if (ch == '\\') {
                current += json[++i];
                continue;
            }
            if (ch == '"') {
                in_string = false;
                // A colon after the closing quote tells a key from a string value: in "n": 8 the
                // text is a key, in "status": "ran", the second text is followed by a comma and is
                // dropped. Blanks before the colon are passed over.
                std::size_t j = i + 1;
                while (j < json.size() && json[j] == ' ') ++j;
                if (depth == 1 && j < json.size() && json[j] == ':') keys.push_back(current);
            } else {
                current += ch;
            }
            continue;
        }
        if (ch == '"') {
            in_string = true;
            current.clear();
        } else if (ch == '{' || ch == '[') {
            // Arrays deepen the nesting like objects do, so the keys of an object inside a
            // top-level array are at depth three. Braces within strings do not reach this branch.
            ++depth;
        } else if (ch == '}' || ch == ']') {
            --depth;
        }
    }
    return keys;
}

TEST(MultilevelJson, keys_in_order_with_the_observation_term_last) {
    const Table t(ROWS);
    const auto phylogeny = tree();
    MetaAnalysisOptions o = t.options();
    o.random_terms = {t.study};
    o.phylo_terms = {t.species};
    // Position 0 puts species before study, the reverse of the default order, so the order seen in
    // the JSON must come from this option.
    o.phylo_term_position = 0;
    o.observation_term = true;
    o.prediction_interval = true;
    const MetaAnalysisResult result = do_meta_analysis(t.data, o, {}, phylogeny.get());
    JsonWriter json;
    to_json(json, result);
    const std::string text = json.str();
    // The full list is compared in order, so a key that is added, dropped or moved fails here.
    // Keys without a value in this run, such as qm, still have to be written.
    EXPECT_EQ(top_keys(text), (std::vector<std::string>{"command",
                                                        "structure",
                                                        "n",
                                                        "filtered",
                                                        "invalid",
                                                        "messages",
                                                        "message_codes",
                                                        "status",
                                                        "pooled_var",
                                                        "global",
                                                        "means",
                                                        "heterogeneity",
                                                        "predictors",
                                                        "failsafe",
                                                        "method",
                                                        "variance_components",
                                                        "qm",
                                                        "qe",
                                                        "i2",
                                                        "r2_marginal",
                                                        "loglik",
                                                        "deviance",
                                                        "aic",
                                                        "bic",
                                                        "aicc",
                                                        "converged",
                                                        "prediction",
                                                        "caption",
                                                        "citations"}))
        << text;
    // Gives the offset of a piece, so that comparing two offsets compares their order in the text.
    // A piece that is not found gives npos, the largest offset, which fails the comparison when it
    // stands on the left.
    const auto at = [&](const std::string& piece) { return text.find(piece); };
    EXPECT_LT(at("{\"term\": \"species\", \"kind\": \"phylogenetic\", \"levels\": 3"),
              at("{\"term\": \"study\", \"kind\": \"independent\", \"levels\": 4"))
        << text;
    EXPECT_LT(at("{\"term\": \"study\", \"kind\": \"independent\""),
              at("{\"term\": \"observation\", \"kind\": \"observation\", \"levels\": 8"));
    // There are no moderators in this run, so the test of them and the R² they would explain are
    // both null.
    EXPECT_NE(at("\"qm\": null"), std::string::npos);
    EXPECT_NE(at("\"r2_marginal\": null"), std::string::npos);
    EXPECT_NE(at("\"prediction\": {\"lower\": "), std::string::npos);
    EXPECT_NE(at("\"i2\": {\"total\": "), std::string::npos);
}

// Moderators give Q_M a test (F with k - p under t tests) and R^2; the prediction key is the mean's
// only, the levels' intervals listed apart.
TEST(MultilevelJson, moderators_and_t_tests) {
    // Two moderators, one categorical and one continuous, give three coefficients with the
    // intercept. The expected degrees of freedom follow from that.
    const Table t(ROWS);
    MetaAnalysisOptions o = t.options();
    o.random_terms = {t.study};
    o.categorical_vars = {t.g};
    o.continuous_vars = {t.x};
    o.t_tests = true;
    o.prediction_interval = true;
    const MetaAnalysisResult result = do_meta_analysis(t.data, o, {}, nullptr);
    JsonWriter json;
    to_json(json, result);
    const std::string text = json.str();
    EXPECT_NE(text.find("\"qm\": {\"statistic\": "), std::string::npos) << text;
    // The two moderator coefficients give df 2, and eight rows less three coefficients give df2 =
    // 8 - 3 = 5.
    EXPECT_NE(text.find("\"df\": 2, \"df2\": 5, \"p\": "), std::string::npos) << text;
    // The interval was asked for, but with moderators there is no single mean to attach it to. The
    // top-level key is null and the levels of g are listed instead.
    EXPECT_NE(text.find("\"prediction\": null"), std::string::npos);
    EXPECT_NE(text.find("\"level\": \"g = p\""), std::string::npos);
    EXPECT_NE(text.find("\"level\": \"g = q\""), std::string::npos);
    const auto* r = result.get<MultilevelMetaAnalysisResult>();
    // The pointer is tested before the optional it leads to. It would be null if the dispatcher
    // had returned a result of another type.
    ASSERT_TRUE(r && r->r2_marginal);
    ASSERT_EQ(r->predictors.size(), 3u);
    // The single coefficients are tested with the same 5 residual degrees of freedom as the joint
    // test.
    EXPECT_EQ(r->predictors[0].t_df, 5);
    EXPECT_GE(*r->r2_marginal, 0.0);
    EXPECT_LE(*r->r2_marginal, 1.0);
}

}  // namespace
}  // namespace vantric
