// The calculator's 28 conversions, in the order of its list.
#include <algorithm>
#include <cmath>

#include "core/calculator/ostrell_function.h"
#include "core/stats/distributions.h"

namespace vantric {

namespace {

using In = std::span<const double>;

// Field labels shared by several conversions.
constexpr const char* SAMPLE_SIZE = "Sample Size";
constexpr const char* DF = "Degrees of Freedom";
constexpr const char* DF2 = "Residual Degrees of Freedom (DF2)";
constexpr const char* N1 = "Experiment Sample Size";
constexpr const char* N2 = "Control Sample Size";
constexpr const char* CORRELATION = "Correlation (r)";
constexpr const char* HEDGES_G = "Hedges' g";
constexpr const char* COHENS_D = "Cohen's d";

OstrellFunction entry(const char* name, const char* output, std::vector<InputField> fields, CalculatorFormula formula) {
    return {name, output, std::move(fields), std::move(formula), std::nullopt};
}

// sqrt(a b) without forming the product, which overflows for absurdly large sample sizes.
double root_product(double a, double b) {
    return std::sqrt(a) * std::sqrt(b);
}

// Beyond ten billion degrees of freedom the library's incomplete gamma and beta functions break
// down: a chi-square tail of 0.42 where 0.5 is right, or an F tail that runs for minutes and
// returns a "probability" of -61824. Whole numbers typed into the calculator reach that far, so
// there the cube-root normal approximations take over, Wilson and Hilferty's for chi-square and
// Paulson's for F. Their error shrinks like 1/df, and at the switch they agree with the library
// to about 1e-11.
constexpr double HUGE_DF = 1e10;

double chi2_probability(double x, double df) {
    if (df < HUGE_DF) return chi2_upper_tail(x, df);
    if (x <= 0.0) return 1.0;
    const double v = 2.0 / (9.0 * df);
    return normal_upper_tail((std::cbrt(x / df) - (1.0 - v)) / std::sqrt(v));
}

double f_probability(double x, double df1, double df2) {
    if (std::min(df1, df2) < HUGE_DF) return f_upper_tail(x, df1, df2);
    if (x <= 0.0) return 1.0;
    const double a = 2.0 / (9.0 * df1);
    const double b = 2.0 / (9.0 * df2);
    const double c = std::cbrt(x);
    return normal_upper_tail(((1.0 - b) * c - (1.0 - a)) / std::sqrt(a + c * c * b));
}

// 1 - r^2 must stay positive: |r| = 1 divides by zero, |r| > 1 takes the root of a negative.
DomainRule open_correlation() {
    return {0, [](double r) { return std::abs(r) < 1.0; },
            "{} must be a real number strictly between negative one and one."};
}

}  // namespace

std::vector<OstrellFunction> load_all_functions() {
    std::vector<OstrellFunction> all;
    all.reserve(28);

    all.push_back(entry("Variance → Standard Deviation", "Standard Deviation", {{"Variance", NUMBER_ZERO_OR_POS}},
                        [](In a) { return std::sqrt(a[0]); }));
    all.push_back(entry("Standard Error → Standard Deviation", "Standard Deviation",
                        {{"Standard Error", NUMBER_ZERO_OR_POS}, {SAMPLE_SIZE, INT_2_OR_MORE}},
                        [](In a) { return a[0] * std::sqrt(a[1]); }));
    all.push_back(entry("Z-score (Standard Normal Deviate)", "Z-score",
                        {{"Standard Deviation", NUMBER_POSITIVE}, {"Mean", NUMBER_ANY}, {"Variate", NUMBER_ANY}},
                        [](In a) { return (a[2] - a[1]) / a[0]; }));
    all.push_back(entry("Z-score → Correlation", CORRELATION, {{"Z-score", NUMBER_ANY}, {SAMPLE_SIZE, INT_2_OR_MORE}},
                        [](In a) { return a[0] / std::sqrt(a[1]); }));
    // Upper tails straight from the library, so that a large z keeps a tiny but non-zero p.
    all.push_back(entry("Z-score → One-tailed Probability", "One-tailed Probability (p)", {{"Z-score", NUMBER_ANY}},
                        [](In a) { return normal_upper_tail(a[0]); }));
    all.push_back(entry("Z-score → Two-tailed Probability", "Two-tailed Probability (p)", {{"Z-score", NUMBER_ANY}},
                        [](In a) { return 2.0 * normal_upper_tail(std::abs(a[0])); }));
    all.push_back(entry("One-tailed Probability → Z-score", "Z-score", {{"One-tailed Probability", NUMBER_0_TO_1}},
                        [](In a) { return normal_upper_quantile(a[0]); }));
    all.push_back(entry("Two-tailed Probability → Z-score", "Z-score", {{"Two-tailed Probability", NUMBER_0_TO_1}},
                        [](In a) { return normal_upper_quantile(a[0] / 2.0); }));
    all.push_back(entry("χ2 → Correlation (Equal Expectation)", CORRELATION,
                        {{"χ2 [1 df]", NUMBER_ZERO_OR_POS}, {SAMPLE_SIZE, INT_2_OR_MORE}},
                        [](In a) { return std::sqrt(a[0] / a[1]); }));
    all.push_back(entry("χ2 → Correlation (Unequal Expectation)", CORRELATION,
                        {{"χ2 [1 df]", NUMBER_ZERO_OR_POS},
                         {SAMPLE_SIZE, INT_2_OR_MORE},
                         {"Ratio of Expectations (k)", NUMBER_POSITIVE}},
                        [](In a) { return std::sqrt(a[0] / (a[2] * a[1])); }));
    all.push_back(entry("χ2 → Probability", "Probability (p)", {{"χ2 [DF]", NUMBER_ZERO_OR_POS}, {DF, INT_1_OR_MORE}},
                        [](In a) { return chi2_probability(a[0], a[1]); }));
    // sqrt(F / (F + df2)), written so that a huge F cannot overflow into inf / inf.
    all.push_back(entry("F Statistic → Correlation", CORRELATION,
                        {{"F Statistic [1, DF2]", NUMBER_ZERO_OR_POS}, {DF2, INT_1_OR_MORE}},
                        [](In a) { return std::sqrt(1.0 / (1.0 + a[1] / a[0])); }));
    all.push_back(entry("F Statistic → Probability", "Probability (p)",
                        {{"F Statistic [DF1, DF2]", NUMBER_ZERO_OR_POS},
                         {"Degrees of Freedom (DF1)", INT_1_OR_MORE},
                         {DF2, INT_1_OR_MORE}},
                        [](In a) { return f_probability(a[0], a[1], a[2]); }));
    // sqrt(t^2 / (t^2 + df)) as |t| / hypot(t, sqrt(df)): the same number without squaring t.
    all.push_back(entry("t-Statistic → Correlation", CORRELATION,
                        {{"t-Statistic [DF]", NUMBER_ANY}, {DF, INT_1_OR_MORE}},
                        [](In a) { return std::abs(a[0]) / std::hypot(a[0], std::sqrt(a[1])); }));
    all.push_back(entry("t-Statistic → One-tailed Probability", "One-tailed Probability (p)",
                        {{"t-Statistic [DF]", NUMBER_ANY}, {DF, INT_1_OR_MORE}},
                        [](In a) { return t_upper_tail(a[0], a[1]); }));
    all.push_back(entry("t-Statistic → Two-tailed Probability", "Two-tailed Probability (p)",
                        {{"t-Statistic [DF]", NUMBER_ANY}, {DF, INT_1_OR_MORE}},
                        [](In a) { return 2.0 * t_upper_tail(std::abs(a[0]), a[1]); }));
    all.push_back(entry("Z-transform → Correlation", CORRELATION, {{"Z-transform", NUMBER_ANY}},
                        [](In a) { return std::tanh(a[0]); }));

    // Fisher's transform is infinite at r = +-1, so the closed interval of the field narrows.
    auto fisher = entry("Correlation → Z-transform", "Z-transform", {{CORRELATION, NUMBER_NEG1_TO_POS1}},
                        [](In a) { return std::atanh(a[0]); });
    fisher.domain = open_correlation();
    all.push_back(std::move(fisher));

    // sqrt(g^2 n1 n2 / (g^2 n1 n2 + df (n1 + n2))), non-negative whatever the sign of g, written
    // with hypot so that a huge g cannot overflow into inf / inf.
    all.push_back(entry("Hedges' g → Correlation", CORRELATION,
                        {{HEDGES_G, NUMBER_ANY}, {DF, INT_1_OR_MORE}, {N1, INT_2_OR_MORE}, {N2, INT_2_OR_MORE}},
                        [](In a) {
                            const double g = std::abs(a[0]) * root_product(a[2], a[3]);
                            return g / std::hypot(g, std::sqrt(a[1] * (a[2] + a[3])));
                        }));
    auto r_to_g = entry(
        "Correlation → Hedges' g", HEDGES_G,
        {{CORRELATION, NUMBER_ANY}, {DF, INT_1_OR_MORE}, {N1, INT_2_OR_MORE}, {N2, INT_2_OR_MORE}}, [](In a) {
            return a[0] / std::sqrt(1.0 - a[0] * a[0]) * root_product(a[1], a[2] + a[3]) / root_product(a[2], a[3]);
        });
    r_to_g.domain = open_correlation();
    all.push_back(std::move(r_to_g));
    // Small-sample correction of Hedges and Olkin (1985).
    all.push_back(entry("Hedges' g → Hedges' d", "Hedges' d",
                        {{HEDGES_G, NUMBER_ANY}, {N1, INT_2_OR_MORE}, {N2, INT_2_OR_MORE}},
                        [](In a) { return a[0] * (1.0 - 3.0 / (4.0 * (a[1] + a[2] - 2.0) - 1.0)); }));
    all.push_back(entry("t-Statistic → Hedges' g", HEDGES_G,
                        {{"t-Statistic", NUMBER_ANY}, {N1, INT_2_OR_MORE}, {N2, INT_2_OR_MORE}},
                        [](In a) { return a[0] * std::sqrt(a[1] + a[2]) / root_product(a[1], a[2]); }));
    all.push_back(entry("Hedges' g → Cohen's d", COHENS_D,
                        {{HEDGES_G, NUMBER_ANY}, {DF, INT_1_OR_MORE}, {N1, INT_2_OR_MORE}, {N2, INT_2_OR_MORE}},
                        [](In a) { return a[0] * std::sqrt((a[2] + a[3]) / a[1]); }));
    // The fourth field is labelled "Sample Size" here, unlike its neighbours.
    all.push_back(
        entry("t-Statistic → Cohen's d", COHENS_D,
              {{"t-Statistic", NUMBER_ANY}, {DF, INT_1_OR_MORE}, {N1, INT_2_OR_MORE}, {SAMPLE_SIZE, INT_2_OR_MORE}},
              [](In a) { return a[0] * (a[2] + a[3]) / (std::sqrt(a[1]) * root_product(a[2], a[3])); }));
    auto r_to_d = entry("Correlation → Cohen's d", COHENS_D, {{CORRELATION, NUMBER_ANY}},
                        [](In a) { return 2.0 * a[0] / std::sqrt(1.0 - a[0] * a[0]); });
    r_to_d.domain = open_correlation();
    all.push_back(std::move(r_to_d));
    all.push_back(entry(
        "F Statistic → Cohen's d", COHENS_D,
        {{"F Statistic [1, DF]", NUMBER_ZERO_OR_POS}, {DF, INT_1_OR_MORE}, {N1, INT_2_OR_MORE}, {N2, INT_2_OR_MORE}},
        [](In a) { return std::sqrt(a[0]) * (a[2] + a[3]) / (std::sqrt(a[1]) * root_product(a[2], a[3])); }));
    // d / sqrt(d^2 + (n1 + n2)^2 / (n1 n2)) with hypot, safe for a huge d.
    all.push_back(entry("Cohen's d → Correlation", CORRELATION,
                        {{COHENS_D, NUMBER_ANY}, {N1, INT_2_OR_MORE}, {N2, INT_2_OR_MORE}},
                        [](In a) { return a[0] / std::hypot(a[0], (a[1] + a[2]) / root_product(a[1], a[2])); }));
    all.push_back(entry("Cohen's d → Hedges' g", HEDGES_G,
                        {{COHENS_D, NUMBER_ANY}, {DF, INT_1_OR_MORE}, {N1, INT_2_OR_MORE}, {N2, INT_2_OR_MORE}},
                        [](In a) { return a[0] / std::sqrt((a[2] + a[3]) / a[1]); }));
    return all;
}

}  // namespace vantric
