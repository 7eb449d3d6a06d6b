// The basic meta-analysis of two published data sets, computed from their raw columns, against the
// values metafor gives for the same definitions (tests/data/reference/reference.R; its output is
// kept beside it, and the script's header says where our definitions differ from metafor's
// defaults).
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

#include "core/analysis/basic.h"
#include "core/analysis/glm.h"
#include "core/analysis/regression.h"
#include "core/data/import.h"
#include "core/effects/effect_calculations.h"

namespace vantric {
namespace {

namespace fs = std::filesystem;

const fs::path DATA = VANTRIC_TEST_DATA_DIR;

using CsvRow = std::map<std::string, std::string>;

// A kept reference file: '#' lines are comments, the first other line names the columns. No field
// holds a comma.
std::vector<CsvRow> read_reference(const std::string& name) {
    std::ifstream in(DATA / "reference" / name);
    EXPECT_TRUE(in) << name;
    std::vector<std::string> header;
    std::vector<CsvRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string field; std::getline(s, field, ',');) fields.push_back(field);
        if (header.empty()) {
            header = fields;
            continue;
        }
        EXPECT_EQ(fields.size(), header.size()) << line;
        CsvRow row;
        for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

double number(const CsvRow& row, const std::string& column) {
    return std::stod(row.at(column));
}

// Relative error, the measure every tolerance below is stated in.
double relative_error(double actual, double expected) {
    return std::fabs(actual - expected) / std::fabs(expected);
}

#define EXPECT_RELATIVE(actual, expected, tolerance)             \
    EXPECT_LE(relative_error((actual), (expected)), (tolerance)) \
        << #actual << " = " << std::setprecision(17) << (actual) << ", expected " << (expected)

// A data set's fixture imported as the desktop program would (tabs, header line, row labels), with
// the effect sizes appended by the Effect Sizes command.
struct StudyTable {
    std::unique_ptr<VantricData> data;
    VantricCol* effect = nullptr;
    VantricCol* variance = nullptr;
};

StudyTable load(const std::string& data_set) {
    ImportTextOptions import;
    import.col_headers = true;
    import.row_labels = true;
    StudyTable t;
    EffectSizeOptions options;
    if (data_set == "bcg") {
        auto imported = import_file(DATA / "bcg_trials.txt", import);
        if (!imported) return t;
        t.data = std::move(imported->data);
        if (!t.data) return t;
        // Tuberculosis cases among vaccinated (treatment) and unvaccinated (control) people.
        options.effect_size = relative_rate_function();
        options.treatment_response = t.data->find_col("tpos");
        options.treatment_no_response = t.data->find_col("tneg");
        options.control_response = t.data->find_col("cpos");
        options.control_no_response = t.data->find_col("cneg");
    } else {
        auto imported = import_file(DATA / "normand1999_stroke_care.txt", import);
        if (!imported) return t;
        t.data = std::move(imported->data);
        if (!t.data) return t;
        // Days in hospital under specialist (treatment, group 1) and routine (control, group 2) care.
        options.effect_size = hedges_d_function();
        options.treatment_means = t.data->find_col("m1i");
        options.treatment_sd = t.data->find_col("sd1i");
        options.treatment_n = t.data->find_col("n1i");
        options.control_means = t.data->find_col("m2i");
        options.control_sd = t.data->find_col("sd2i");
        options.control_n = t.data->find_col("n2i");
    }
    const EffectCalculationResult effects = do_effect_calculations(*t.data, options);
    t.effect = effects.effect_column;
    t.variance = effects.variance_column;
    return t;
}

// What the engine reports for a basic analysis, in one place so that a change of the result types
// touches only this function.
struct Reported {
    bool valid = false;
    double mean = 0.0, variance = 0.0, lower_ci = 0.0, upper_ci = 0.0;
    double pooled_var = 0.0, q = 0.0, p = 0.0, i2 = 0.0;
    int df = 0;
    // The heterogeneity table's row, which must repeat the summary's Q, df and p.
    double table_q = 0.0, table_p = 0.0;
    int table_df = 0;
};

Reported basic_analysis(const StudyTable& t, bool random_effects, bool norm_ci) {
    MetaAnalysisOptions options;
    options.structure = SIMPLE_MA;
    options.effect_data = t.effect;
    options.effect_vars = t.variance;
    options.random_effects = random_effects;
    AnalysisRun run;
    run.interval = norm_ci ? IntervalDistribution::normal : IntervalDistribution::student_t;
    const SimpleMetaAnalysisResult r = simple_meta_analysis(*t.data, options, run);
    if (!r.values || !r.heterogeneity) return {};
    const simple_ma_values& v = *r.values;
    return {.valid = true,
            .mean = v.mean_data.mean,
            .variance = v.mean_data.variance,
            .lower_ci = v.mean_data.lower_ci,
            .upper_ci = v.mean_data.upper_ci,
            .pooled_var = v.pooled_var,
            .q = v.qt,
            .p = v.p,
            .i2 = v.i2,
            .df = v.df,
            .table_q = r.heterogeneity->q,
            .table_p = r.heterogeneity->p_chi,
            .table_df = r.heterogeneity->df};
}

// Each study's effect and variance. Both measures are closed formulas on a handful of numbers, so
// anything beyond rounding is a different formula. Relative 1e-12: the log relative risk of a trial
// whose two risks nearly agree (TPT Madras, 0.012) keeps fewer digits than the others (5.6e-14
// here); a different small-sample correction of d would differ by about 1e-3.
class ReferenceEffects : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferenceEffects, every_study_matches_metafor) {
    const StudyTable t = load(GetParam());
    ASSERT_TRUE(t.data && t.effect && t.variance);
    int checked = 0;
    for (const CsvRow& row : read_reference("reference_effects.csv")) {
        if (row.at("data_set") != GetParam()) continue;
        const int r = checked++;
        ASSERT_LT(r, t.data->nrows());
        EXPECT_EQ(t.data->row(r)->label(), row.at("study"));
        const std::optional<double> e = t.data->check_number(r, t.effect->position());
        const std::optional<double> v = t.data->check_number(r, t.variance->position());
        ASSERT_TRUE(e && v) << row.at("study");
        EXPECT_RELATIVE(*e, number(row, "effect"), 1e-12) << " " << row.at("study");
        EXPECT_RELATIVE(*v, number(row, "variance"), 1e-12) << " " << row.at("study");
    }
    EXPECT_EQ(checked, t.data->nrows());
}

INSTANTIATE_TEST_SUITE_P(PublishedData, ReferenceEffects, ::testing::Values("bcg", "normand1999"),
                         [](const auto& info) { return info.param; });

struct AnalysisCase {
    std::string data_set;
    std::string model;     // "fixed" or "random"
    std::string interval;  // "normal" or "t"
};

class ReferenceAnalysis : public ::testing::TestWithParam<AnalysisCase> {};

// Tolerances, relative: sums of a dozen terms agree to about 1e-15 (I² to 7e-15), so 1e-12 leaves
// room for a different order of summation and nothing more. The limits and p go through quantile
// and chi-square tail functions of two libraries (Boost here, R's nmath there; p agrees to 4e-14):
// 1e-10.
TEST_P(ReferenceAnalysis, summary_matches_metafor) {
    const AnalysisCase& c = GetParam();
    const CsvRow* expected = nullptr;
    const std::vector<CsvRow> rows = read_reference("reference_values.csv");
    for (const CsvRow& row : rows)
        if (row.at("data_set") == c.data_set && row.at("model") == c.model && row.at("interval") == c.interval)
            expected = &row;
    ASSERT_NE(expected, nullptr);

    const StudyTable t = load(c.data_set);
    ASSERT_TRUE(t.data && t.effect && t.variance);
    const Reported r = basic_analysis(t, c.model == "random", c.interval == "normal");
    ASSERT_TRUE(r.valid);

    EXPECT_RELATIVE(r.mean, number(*expected, "mean"), 1e-12);
    EXPECT_RELATIVE(r.variance, number(*expected, "variance"), 1e-12);
    EXPECT_RELATIVE(r.pooled_var, number(*expected, "pooled_var"), 1e-12);
    EXPECT_RELATIVE(r.q, number(*expected, "q"), 1e-12);
    EXPECT_RELATIVE(r.i2, number(*expected, "i2"), 1e-12);
    EXPECT_EQ(r.df, std::stoi(expected->at("df")));
    EXPECT_RELATIVE(r.lower_ci, number(*expected, "lower_ci"), 1e-10);
    EXPECT_RELATIVE(r.upper_ci, number(*expected, "upper_ci"), 1e-10);
    EXPECT_RELATIVE(r.p, number(*expected, "p"), 1e-10);

    EXPECT_EQ(r.table_q, r.q);
    EXPECT_EQ(r.table_df, r.df);
    EXPECT_EQ(r.table_p, r.p);
}

INSTANTIATE_TEST_SUITE_P(
    PublishedData, ReferenceAnalysis,
    ::testing::Values(AnalysisCase{"bcg", "fixed", "normal"}, AnalysisCase{"bcg", "fixed", "t"},
                      AnalysisCase{"bcg", "random", "normal"}, AnalysisCase{"bcg", "random", "t"},
                      AnalysisCase{"normand1999", "fixed", "normal"}, AnalysisCase{"normand1999", "fixed", "t"},
                      AnalysisCase{"normand1999", "random", "normal"}, AnalysisCase{"normand1999", "random", "t"}),
    [](const auto& info) { return info.param.data_set + "_" + info.param.model + "_" + info.param.interval; });

// Weighted linear models of the BCG trials: the log relative risk on latitude ("regression"), and on
// latitude, year and allocation with the allocation effect-coded ("glm"), against metafor's
// rma(mods = ...) with method "FE" and "DL" (reference.R says which quantities are the same).
struct ModelCase {
    std::string analysis;  // "regression" or "glm"
    std::string model;     // "fixed" or "random"
};

class ReferenceModel : public ::testing::TestWithParam<ModelCase> {};

// Tolerances, relative: the regression's closed-form sums agree with metafor's decomposition to
// about 1e-13. The GLM holds the year (about 1950, next to the intercept), which leaves X'WX with
// a condition number near 1e10, so its coefficients keep about six fewer digits: 1e-8.
TEST_P(ReferenceModel, coefficients_and_heterogeneity_match_metafor) {
    const ModelCase& c = GetParam();
    std::map<std::string, double> expected;
    for (const CsvRow& row : read_reference("reference_models.csv"))
        if (row.at("data_set") == "bcg" && row.at("analysis") == c.analysis && row.at("model") == c.model)
            expected[row.at("quantity")] = number(row, "value");
    ASSERT_FALSE(expected.empty());

    const StudyTable t = load("bcg");
    ASSERT_TRUE(t.data && t.effect && t.variance);
    MetaAnalysisOptions options;
    options.effect_data = t.effect;
    options.effect_vars = t.variance;
    options.random_effects = c.model == "random";
    reg_ma_values values;
    double tolerance = 1e-11;
    if (c.analysis == "regression") {
        options.independent_variable = t.data->find_col("ablat");
        values = regression_meta_analysis(*t.data, options).values;
    } else {
        options.continuous_vars = {t.data->find_col("ablat"), t.data->find_col("year")};
        options.categorical_vars = {t.data->find_col("alloc")};
        values = complex_meta_analysis(*t.data, options).values;
        tolerance = 1e-8;
    }
    ASSERT_TRUE(values.global_values && values.model_het_values && values.error_het_values);
    ASSERT_EQ(values.predictors.size() * 2 + 3, expected.size());
    for (std::size_t b = 0; b < values.predictors.size(); ++b) {
        EXPECT_RELATIVE(values.predictors[b].value, expected.at("b" + std::to_string(b)), tolerance) << " b" << b;
        EXPECT_RELATIVE(values.predictors[b].se, expected.at("se" + std::to_string(b)), tolerance) << " b" << b;
    }
    EXPECT_RELATIVE(values.model_het_values->q, expected.at("QM"), tolerance);
    if (c.model == "fixed")
        EXPECT_RELATIVE(values.error_het_values->q, expected.at("QE"), tolerance);
    else
        EXPECT_RELATIVE(values.global_values->pooled_var, expected.at("tau2"), tolerance);
}

INSTANTIATE_TEST_SUITE_P(PublishedData, ReferenceModel,
                         ::testing::Values(ModelCase{"regression", "fixed"}, ModelCase{"regression", "random"},
                                           ModelCase{"glm", "fixed"}, ModelCase{"glm", "random"}),
                         [](const auto& info) { return info.param.analysis + "_" + info.param.model; });

}  // namespace
}  // namespace vantric
