// Under random effects every heterogeneity table weighs by 1/(v + tau²); beside it the reports give
// the same rows with the weights 1/v (Cochran's Q, a model's residual Q_E) and I² from them.
// Reference values: tests/data/reference/heterogeneity_fixed_weights.R (metafor's QE, QEp and
// the fixed-effects fit's I2).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_test_data.h"
#include "core/analysis/analysis_descriptors.h"
#include "core/analysis/analysis_tables.h"
#include "core/analysis/dispatch.h"
#include "core/data/import.h"
#include "core/phylogeny/newick.h"
#include "core/report/json_writer.h"

namespace vantric {
namespace {

using testing::joined;

std::map<std::string, double> read_reference() {
    std::map<std::string, double> values;
    std::ifstream in(std::filesystem::path(VANTRIC_TEST_DATA_DIR) / "reference" / "heterogeneity_fixed_weights.csv");
    EXPECT_TRUE(in);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("case,", 0) == 0) continue;
        std::stringstream s(line);
        std::string name, quantity, value;
        std::getline(s, name, ',');
        std::getline(s, quantity, ',');
        std::getline(s, value, ',');
        values[name + "/" + quantity] = std::stod(value);
    }
    return values;
}

// Which row of the run's fixed-weights list (report order, as the JSON writes it) is which
// reference case; `i2` false for a row that tests the model and has no I².
struct Expected {
    std::size_t row;
    std::string ref;
    bool i2 = true;
};

struct Case {
    std::string name;
    std::function<void(MetaAnalysisOptions&, const VantricData&)> choose;
    std::size_t rows;  // how many fixed-weights rows the run lists
    std::vector<Expected> expected;
};

class FixedWeights : public ::testing::Test {
protected:
    void SetUp() override {
        ImportTextOptions import;
        import.col_headers = true;
        auto imported = import_file(std::filesystem::path(VANTRIC_TEST_DATA_DIR) / "curtis1998_co2.txt", import);
        ASSERT_TRUE(imported && imported->data);
        curtis = std::move(imported->data);
        reference = read_reference();
    }
    double ref(const std::string& key) const {
        const auto it = reference.find(key);
        EXPECT_NE(it, reference.end()) << key;
        return it == reference.end() ? NAN : it->second;
    }
    void check(const MetaAnalysisResult& run, const Case& c) const {
        const AnalysisTables tables = run.analysis.tables();
        ASSERT_EQ(tables.fixed_weights.size(), c.rows);
        for (const Expected& x : c.expected) {
            SCOPED_TRACE(x.ref);
            ASSERT_LT(x.row, tables.fixed_weights.size());
            const FixedWeightsRow& r = *tables.fixed_weights[x.row];
            if (!x.i2) {
                // A between-groups row: the fixed-effects model's QM.
                EXPECT_NEAR(r.q.q, ref(x.ref + "/q"), 1e-9 * ref(x.ref + "/q"));
                EXPECT_EQ(r.q.df, static_cast<int>(ref(x.ref + "/df")));
                EXPECT_NEAR(r.q.p_chi, ref(x.ref + "/p"), 1e-6 * ref(x.ref + "/p"));
                EXPECT_FALSE(r.i2);
                continue;
            }
            const double qe = ref(x.ref + "/qe");
            EXPECT_NEAR(r.q.q, qe, 1e-10 * qe);
            // metafor's QE does not depend on the estimator of tau² (the generalized least squares
            // has none): neither do these rows.
            for (const char* method : {"/qe_dl", "/qe_reml"}) {
                if (reference.contains(x.ref + method)) {
                    EXPECT_EQ(ref(x.ref + method), qe);
                }
            }
            EXPECT_EQ(r.q.df, static_cast<int>(ref(x.ref + "/df")));
            EXPECT_NEAR(r.q.p_chi, ref(x.ref + "/qe_p"), 1e-6 * ref(x.ref + "/qe_p"));
            ASSERT_TRUE(r.i2);
            EXPECT_NEAR(r.i2->i2, ref(x.ref + "/i2"), 1e-8);
            EXPECT_EQ(r.i2->source, r.q.source);
            EXPECT_LE(r.i2->i2_lower, r.i2->i2);
            EXPECT_GE(r.i2->i2_upper, r.i2->i2);
        }
    }
    std::unique_ptr<VantricData> curtis;
    std::map<std::string, double> reference;
};

MetaAnalysisOptions base_options(const VantricData& data, Structure structure, const char* effect, const char* var) {
    MetaAnalysisOptions o;
    o.structure = structure;
    o.effect_data = data.find_col(effect);
    o.effect_vars = data.find_col(var);
    o.random_effects = true;
    return o;
}

TEST_F(FixedWeights, every_random_effects_analysis_of_the_co2_studies_matches_metafor) {
    const std::vector<Case> cases{
        {"basic", {}, 1, {{0, "curtis_total"}}},
        // 102 leave-one-out sets, then the global total.
        {"jackknife", {}, 103, {{0, "curtis_without_first"}, {102, "curtis_total"}}},
        // Steps of 2 .. 102 studies in order of id: the ninth holds ten.
        {"cumulative",
         [](MetaAnalysisOptions& o, const VantricData& d) { o.cumulative_order = d.find_col("id"); },
         101,
         {{8, "curtis_first_ten_by_id"}, {100, "curtis_total"}}},
        // Within rows, between, within, total, then the global total.
        {"grouped",
         [](MetaAnalysisOptions& o, const VantricData& d) { o.groups = d.find_col("fungrp"); },
         7,
         {{0, "curtis_within_ANGIO"},
          {1, "curtis_within_GYMNO"},
          {2, "curtis_within_N2FIX"},
          {3, "curtis_between", false},
          {4, "curtis_grouped_residual"},
          {5, "curtis_total"},
          {6, "curtis_total"}}},
        // Error and total beside the model table, the total of the global section.
        {"regression",
         [](MetaAnalysisOptions& o, const VantricData& d) { o.independent_variable = d.find_col("n1i"); },
         3,
         {{0, "curtis_regression_n1i"}, {1, "curtis_total"}, {2, "curtis_total"}}},
        {"glm",
         [](MetaAnalysisOptions& o, const VantricData& d) {
             o.categorical_vars = {d.find_col("fungrp"), d.find_col("method")};
         },
         3,
         {{0, "curtis_glm_fungrp_method"}, {1, "curtis_total"}, {2, "curtis_total"}}},
    };
    for (const Case& c : cases) {
        for (const std::optional<Tau2Method> method : {std::optional<Tau2Method>{}, std::optional{Tau2Method::REML}}) {
            SCOPED_TRACE(c.name + (method ? " REML" : " moment estimator"));
            const Structure structure = structure_from_name(c.name).value();
            MetaAnalysisOptions o = base_options(*curtis, structure, "yi", "vi");
            o.tau2_method = method;
            if (c.choose) c.choose(o, *curtis);
            check(do_meta_analysis(*curtis, o), c);
        }
    }
}

// The six studies of tests/data/reference/phylogenetic.R: species on ((A:1,B:1):1,F:2);, a
// continuous x and a two-level g.
std::unique_ptr<VantricData> six_studies() {
    auto data = std::make_unique<VantricData>();
    for (const char* c : {"e", "v", "species", "x", "g"}) data->add_col(c);
    const std::vector<double> e{0.30, 0.95, 0.10, -0.20, 0.45, 0.61}, v{0.04, 0.09, 0.05, 0.06, 0.08, 0.03};
    const std::vector<std::string> species{"A", "B", "F", "A", "F", "B"}, g{"a", "b", "a", "b", "a", "b"};
    for (int i = 0; i < 6; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const int r = data->add_row("s" + std::to_string(i + 1))->position();
        data->add_value(r, 0, e[k]);
        data->add_value(r, 1, v[k]);
        data->add_value(r, 2, species[k]);
        data->add_value(r, 3, static_cast<long long>(i + 1));
        data->add_value(r, 4, g[k]);
    }
    return data;
}

TEST_F(FixedWeights, small_set_and_the_phylogenetic_model_without_its_between_study_variance_match_metafor) {
    auto data = six_studies();
    auto tree = read_newick_tree("((A:1,B:1):1,F:2);");
    ASSERT_TRUE(tree);
    const auto phylo = [](MetaAnalysisOptions& o, const VantricData& d) { o.tip_names = d.find_col("species"); };
    const std::vector<Case> cases{
        {"basic", {}, 1, {{0, "six_total"}}},
        {"regression",
         [](MetaAnalysisOptions& o, const VantricData& d) { o.independent_variable = d.find_col("x"); },
         3,
         {{0, "six_regression_x"}, {1, "six_total"}, {2, "six_total"}}},
        {"glm",
         [](MetaAnalysisOptions& o, const VantricData& d) {
             o.continuous_vars = {d.find_col("x")};
             o.categorical_vars = {d.find_col("g")};
         },
         3,
         {{0, "six_glm_x_g"}, {1, "six_total"}, {2, "six_total"}}},
        // The generalized least squares with the sampling covariance alone (studies still
        // correlated on the tree): its residual Q_E, and as total that of the mean-only model.
        {"phylogenetic", phylo, 1, {{0, "six_phylogenetic_mean"}}},
        {"phylogenetic",
         [&](MetaAnalysisOptions& o, const VantricData& d) {
             phylo(o, d);
             o.continuous_vars = {d.find_col("x")};
             o.categorical_vars = {d.find_col("g")};
         },
         2,
         {{0, "six_phylogenetic_x_g"}, {1, "six_phylogenetic_mean"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.rows));
        MetaAnalysisOptions o = base_options(*data, structure_from_name(c.name).value(), "e", "v");
        if (c.choose) c.choose(o, *data);
        check(do_meta_analysis(*data, o, {}, (*tree).get()), c);
    }
}

TEST_F(FixedWeights, only_random_effects_reports_and_json_carry_them_under_a_heading_that_names_the_weights) {
    for (const bool random : {false, true}) {
        SCOPED_TRACE(random ? "random" : "fixed");
        MetaAnalysisOptions o = base_options(*curtis, SIMPLE_MA, "yi", "vi");
        o.random_effects = random;
        const MetaAnalysisResult run = do_meta_analysis(*curtis, o);
        const std::string text = joined(report(run, ReportSettings{4}));
        JsonWriter json;
        to_json(json, run);
        const std::string s = json.str();
        const bool has_heading = text.find("Heterogeneity (random-effects weights") != std::string::npos;
        EXPECT_EQ(has_heading, random);
        EXPECT_EQ(text.find("fixed-effects weights 1/v") != std::string::npos, random);
        EXPECT_EQ(s.find("\"heterogeneity_fixed_weights\"") != std::string::npos, random);
        EXPECT_EQ(s.find("\"i2_fixed_weights\"") != std::string::npos, random);
        if (random) {
            // The random-effects-weighted row stays as it was, Cochran's Q and its I² follow it.
            EXPECT_NE(text.find("Total    129.4789   101   0.0296"), std::string::npos) << text;
            EXPECT_NE(text.find("Total    769.0185   101   0.0000   86.8664"), std::string::npos) << text;
            EXPECT_LT(text.find("129.4789"), text.find("769.0185"));
            EXPECT_LT(text.find("769.0185"), text.find("Mean Effect Size"));
            EXPECT_NE(s.find("\"q\": 769.01851700840"), std::string::npos) << s;
        } else {
            EXPECT_NE(text.find("<h4>Heterogeneity</h4>"), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace vantric
