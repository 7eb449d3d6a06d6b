// The intervals of a random-effects run under Student's t and under the Knapp-Hartung adjustment,
// and the Knapp-Hartung F test of a model's moderators, on two published data sets against
// metafor (tests/data/reference/intervals_t_knha.R; its output CSV is kept beside it).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysis/analysis_report.h"
#include "core/analysis/analysis_tables.h"
#include "core/analysis/basic.h"
#include "core/analysis/between_study.h"
#include "core/analysis/glm.h"
#include "core/analysis/grouped.h"
#include "core/analysis/regression.h"
#include "core/data/import.h"
#include "core/effects/effect_calculations.h"

namespace vantric {
namespace {

namespace fs = std::filesystem;

const fs::path DATA = VANTRIC_TEST_DATA_DIR;

// data set -> case -> quantity -> value.
using Reference = std::map<std::string, std::map<std::string, std::map<std::string, double>>>;

const Reference& reference() {
    static const Reference ref = [] {
        Reference out;
        std::ifstream in(DATA / "reference" / "intervals_t_knha.csv");
        EXPECT_TRUE(in);
        std::string line;
        bool header = true;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            if (std::exchange(header, false)) continue;
            std::stringstream s(line);
            std::string set, c, q, v;
            std::getline(s, set, ',');
            std::getline(s, c, ',');
            std::getline(s, q, ',');
            std::getline(s, v, ',');
            out[set][c][q] = std::stod(v);
        }
        return out;
    }();
    return ref;
}

// The fixture with its effect and variance columns and the columns the models use: the CO2
// responses as kept (yi, vi), the BCG trials with the relative rate computed by Effect Sizes.
struct StudyTable {
    std::unique_ptr<VantricData> data;
    VantricCol* effect = nullptr;
    VantricCol* variance = nullptr;
    VantricCol* groups = nullptr;
    VantricCol* predictor = nullptr;
    VantricCol* categorical = nullptr;
};

StudyTable load(const std::string& set) {
    ImportTextOptions import;
    import.col_headers = true;
    import.row_labels = set == "bcg";
    StudyTable t;
    auto imported = import_file(DATA / (set == "bcg" ? "bcg_trials.txt" : "curtis1998_co2.txt"), import);
    if (!imported) return t;
    t.data = std::move(imported->data);
    if (!t.data) return t;
    if (set == "bcg") {
        EffectSizeOptions options;
        options.effect_size = relative_rate_function();
        options.treatment_response = t.data->find_col("tpos");
        options.treatment_no_response = t.data->find_col("tneg");
        options.control_response = t.data->find_col("cpos");
        options.control_no_response = t.data->find_col("cneg");
        const EffectCalculationResult effects = do_effect_calculations(*t.data, options);
        t.effect = effects.effect_column;
        t.variance = effects.variance_column;
        t.groups = t.categorical = t.data->find_col("alloc");
        t.predictor = t.data->find_col("ablat");
    } else {
        t.effect = t.data->find_col("yi");
        t.variance = t.data->find_col("vi");
        t.groups = t.data->find_col("fungrp");
        t.predictor = t.data->find_col("n1i");
        t.categorical = t.data->find_col("method");
    }
    return t;
}

struct Case {
    std::string set;        // "curtis" or "bcg"
    std::string structure;  // "basic", "grouped", "regression" or "glm"
    std::string method;     // "DL" (the moment estimator, not chosen) or "REML"
    std::string test;       // "t": Student's t intervals; "knha": Knapp-Hartung
    std::string name() const { return set + "_" + structure + "_" + method + "_" + test; }
};

// What the run reports: the global mean, the prediction interval and the model's F test.
struct Reported {
    double tau2 = 0.0;
    mean_data_tuple global;
    std::optional<Interval> prediction;
    int prediction_df = 0;
    std::optional<model_f_values> model_f;
};

template <class Result>
Reported reported(const Result& r) {
    Reported out;
    const AnalysisTables tables = json_tables(r);
    EXPECT_TRUE(tables.global && tables.pooled_var && r.tau2);
    if (!tables.global || !tables.pooled_var || !r.tau2) return out;
    out.tau2 = *tables.pooled_var;
    out.global = *tables.global;
    out.prediction = r.tau2->prediction;
    out.prediction_df = r.tau2->prediction_df;
    if (tables.model_f) out.model_f = *tables.model_f;
    return out;
}

Reported run_case(const Case& c, const StudyTable& t) {
    MetaAnalysisOptions options;
    options.effect_data = t.effect;
    options.effect_vars = t.variance;
    options.random_effects = true;
    if (c.method == "REML") options.tau2_method = Tau2Method::REML;
    options.knapp_hartung = c.test == "knha";
    options.prediction_interval = true;
    AnalysisRun run;
    // Knapp-Hartung's intervals are Student's t whatever the setting; it is left at normal there.
    run.interval = c.test == "t" ? IntervalDistribution::student_t : IntervalDistribution::normal;
    if (c.structure == "basic") return reported(simple_meta_analysis(*t.data, options, run));
    if (c.structure == "grouped") {
        options.groups = t.groups;
        return reported(grouped_meta_analysis(*t.data, options, run));
    }
    if (c.structure == "regression") {
        options.independent_variable = t.predictor;
        return reported(regression_meta_analysis(*t.data, options, run));
    }
    options.continuous_vars = {t.predictor};
    options.categorical_vars = {t.categorical};
    return reported(complex_meta_analysis(*t.data, options, run));
}

#define EXPECT_RELATIVE(actual, expected)                                   \
    EXPECT_LE(std::fabs((actual) - (expected)) / std::fabs(expected), 1e-6) \
        << #actual << " = " << std::setprecision(17) << (actual) << ", expected " << (expected)

class IntervalsReference : public ::testing::TestWithParam<Case> {};

// tau² and the global mean's limits (rma with that tau²) pin down the model; the prediction
// interval must use the same t quantile as the mean (k - 1 df); under Knapp-Hartung the model's
// F statistic, its degrees of freedom (m, k - p) and p are metafor's QM, QMdf and QMp.
TEST_P(IntervalsReference, prediction_and_model_test_match_metafor) {
    const Case& c = GetParam();
    const StudyTable t = load(c.set);
    ASSERT_TRUE(t.data && t.effect && t.variance && t.groups && t.predictor && t.categorical);
    const auto& ref = reference().at(c.set).at(c.structure + "_" + c.method + "_" + c.test);
    const Reported r = run_case(c, t);

    EXPECT_RELATIVE(r.tau2, ref.at("tau2"));
    EXPECT_RELATIVE(r.global.mean, ref.at("mean"));
    EXPECT_RELATIVE(r.global.lower_ci, ref.at("lower_ci"));
    EXPECT_RELATIVE(r.global.upper_ci, ref.at("upper_ci"));
    ASSERT_TRUE(r.prediction);
    EXPECT_RELATIVE(r.prediction->lower, ref.at("pi_lower"));
    EXPECT_RELATIVE(r.prediction->upper, ref.at("pi_upper"));
    EXPECT_EQ(r.prediction_df, r.global.n - 1);

    if (c.structure == "basic" || c.test == "t") {
        // No moderators, or no adjustment: the model test is the Q row alone.
        EXPECT_FALSE(r.model_f);
        return;
    }
    ASSERT_TRUE(r.model_f);
    EXPECT_EQ(r.model_f->df1, static_cast<int>(ref.at("f_df1")));
    EXPECT_EQ(r.model_f->df2, static_cast<int>(ref.at("f_df2")));
    EXPECT_RELATIVE(r.model_f->statistic, ref.at("f"));
    EXPECT_RELATIVE(r.model_f->p, ref.at("f_p"));
}

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (const char* set : {"curtis", "bcg"})
        for (const char* structure : {"basic", "grouped", "regression", "glm"})
            for (const char* method : {"DL", "REML"})
                for (const char* test : {"t", "knha"}) cases.push_back({set, structure, method, test});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(PublishedData, IntervalsReference, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) { return info.param.name(); });

// With the normal distribution and no adjustment, the prediction interval stays normal: the
// CO2 responses' DL prediction is mean ± z √(SE² + τ²) (z = 1.959963984540054), computed from the
// mean and variance the run reports.
TEST(IntervalsNormal, prediction_stays_normal_without_t_or_knapp_hartung) {
    const StudyTable t = load("curtis");
    ASSERT_TRUE(t.data && t.effect && t.variance);
    MetaAnalysisOptions options;
    options.effect_data = t.effect;
    options.effect_vars = t.variance;
    options.random_effects = true;
    options.prediction_interval = true;
    const SimpleMetaAnalysisResult r = simple_meta_analysis(*t.data, options, AnalysisRun{});
    ASSERT_TRUE(r.values && r.tau2 && r.tau2->prediction);
    const double half = 1.959963984540054 * std::sqrt(r.values->mean_data.variance + r.values->pooled_var);
    EXPECT_NEAR(r.tau2->prediction->lower, r.values->mean_data.mean - half, 1e-12);
    EXPECT_NEAR(r.tau2->prediction->upper, r.values->mean_data.mean + half, 1e-12);
    EXPECT_EQ(r.tau2->prediction_df, 0);
}

// The F test from its parts. Hand-derived: Q_M = 6 on m = 2, Q_E = 8 on 4 df give F = 3 / 2 = 1.5,
// and for df1 = 2 the upper tail is (1 + 2F / df2)^(-df2 / 2) = 1.75^-2. Without moderators,
// residual degrees of freedom or residual heterogeneity there is no F.
TEST(KnappHartungModelTest, f_from_qm_and_qe) {
    const std::optional<model_f_values> f = knapp_hartung_model_test(6.0, 2, 8.0, 4);
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(f->statistic, 1.5);
    EXPECT_EQ(f->df1, 2);
    EXPECT_EQ(f->df2, 4);
    EXPECT_NEAR(f->p, 1.0 / (1.75 * 1.75), 1e-14);
    EXPECT_FALSE(knapp_hartung_model_test(6.0, 0, 8.0, 4));
    EXPECT_FALSE(knapp_hartung_model_test(6.0, 2, 8.0, 0));
    EXPECT_FALSE(knapp_hartung_model_test(6.0, 2, 0.0, 4));
}

// The report writes the F test under the model's Q table, and the prediction line names the t
// quantile's degrees of freedom under Student's t as it does under Knapp-Hartung.
TEST(IntervalsReport, f_line_under_the_model_table_and_t_prediction_line) {
    const StudyTable t = load("curtis");
    ASSERT_TRUE(t.data && t.effect && t.variance && t.groups);
    MetaAnalysisOptions options;
    options.effect_data = t.effect;
    options.effect_vars = t.variance;
    options.groups = t.groups;
    options.random_effects = true;
    options.prediction_interval = true;
    const auto text_of = [](const std::vector<OutputBlock>& blocks) {
        std::string s;
        for (const OutputBlock& b : blocks)
            for (const std::string& line : b) s += line + "\n";
        return s;
    };
    AnalysisRun t_run;
    t_run.interval = IntervalDistribution::student_t;
    const std::string with_t = text_of(report(grouped_meta_analysis(*t.data, options, t_run), ReportSettings{}));
    EXPECT_NE(with_t.find("95% prediction interval of the mean (Student's t, 101 df)"), std::string::npos) << with_t;
    EXPECT_EQ(with_t.find("Knapp-Hartung test of the model"), std::string::npos);

    options.knapp_hartung = true;
    const std::string knha = text_of(report(grouped_meta_analysis(*t.data, options, AnalysisRun{}), ReportSettings{}));
    // metafor: F(2, 99) = 0.064268..., p = 0.937792... (intervals_t_knha.csv, curtis grouped_DL_knha)
    const std::size_t f = knha.find("Knapp-Hartung test of the model: F(2, 99) = 0.0643, P(F) = 0.9378");
    ASSERT_NE(f, std::string::npos) << knha;
    EXPECT_LT(knha.find("Model (Between)"), f);
    EXPECT_LT(f, knha.find("Mean Effect Sizes"));
}

}  // namespace
}  // namespace vantric
