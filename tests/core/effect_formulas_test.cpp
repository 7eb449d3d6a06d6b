#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/effects/effect_formulas.h"

namespace vantric {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void expect_estimate(const std::optional<EffectEstimate>& got, double effect, double variance) {
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(got->effect, effect, 1e-12 * std::max(1.0, std::abs(effect)));
    EXPECT_NEAR(got->variance, variance, 1e-12 * std::max(1.0, std::abs(variance)));
}

// ---- pairs of means ---------------------------------------------------------------------------

struct MeansCase {
    std::string name;
    MeansInput in;  // control mean, treatment mean, control sd, treatment sd, control n, treatment n
    std::optional<double> effect;
    double variance;
};

TEST(HedgesD, ValidCases) {
    const double j10 = 68.0 / 71.0;  // 1 - 3/(4*18 - 1)
    const double j8 = 20.0 / 23.0;   // 1 - 3/(4*6 - 1)
    const MeansCase cases[] = {
        // hand-derived: S = 2, d = 2*J/2 = J = 0.958, v = 0.2 + d^2/40 = 0.223
        {"equal groups", {10, 12, 2, 2, 10, 10}, j10, 0.2 + j10 * j10 / 40},
        // hand-derived: S^2 = (2*4 + 4*1)/6 = 2, d = 1*J/sqrt(2), v = 8/15 + d^2/16; a pooled SD
        // that swapped the group sizes would give S^2 = (4*4 + 2*1)/6 = 3
        {"unequal groups", {3, 4, 1, 2, 5, 3}, j8 / std::sqrt(2.0), 8.0 / 15.0 + (j8 * j8 / 2.0) / 16.0},
        // hand-derived: sign follows treatment minus control
        {"treatment below control", {12, 10, 2, 2, 10, 10}, -j10, 0.2 + j10 * j10 / 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_estimate(hedges_d_estimate(c.in), *c.effect, c.variance);
    }
    // the worked figures as printed, to three places
    const auto worked = hedges_d_estimate({10, 12, 2, 2, 10, 10});
    EXPECT_NEAR(worked->effect, 0.958, 5e-4);
    EXPECT_NEAR(worked->variance, 0.223, 5e-4);
}

TEST(HedgesD, UndefinedStepsGiveNothing) {
    const MeansInput cases[] = {
        {10, 12, 0, 0, 10, 10},         // S = 0
        {10, 12, 2, 2, 1, 1},           // n_T + n_C - 2 = 0
        {10, 12, 2, 2, 0, 10},          // n_C = 0: n_T n_C = 0
        {10, 12, 2, kNan, 10, 10},      // NaN read from the file
        {10, kInf, 2, 2, 10, 10},       // inf read from the file
        {-1e308, 1e308, 1, 1, 10, 10},  // difference overflows to inf
    };
    for (const auto& in : cases) EXPECT_FALSE(hedges_d_estimate(in).has_value());
}

TEST(LnResponseRatio, ValidAndInvalid) {
    // hand-derived: ln(20/10) = ln 2; v = 16/(4*400) + 4/(5*100) = 0.01 + 0.008
    expect_estimate(ln_rr_estimate({10, 20, 2, 4, 5, 4}), std::log(2.0), 0.018);
    const MeansInput invalid[] = {
        {10, -20, 2, 4, 5, 4},   // negative treatment mean
        {-10, 20, 2, 4, 5, 4},   // negative control mean
        {-10, -20, 2, 4, 5, 4},  // both negative: a positive quotient is still no response ratio
        {0, 20, 2, 4, 5, 4},     // zero control mean
        {10, 20, 2, 4, 0, 4},    // zero control sample size
        {10, 20, kNan, 4, 5, 4},
    };
    for (const auto& in : invalid) EXPECT_FALSE(ln_rr_estimate(in).has_value());
}

// ---- 2x2 counts -------------------------------------------------------------------------------

// CountsInput order: control response, control no response, treatment response, treatment no
// response. The worked table: a = 10, b = 10 (treatment), c = 5, d = 15 (control).
constexpr CountsInput kWorked{5, 15, 10, 10};

TEST(OddsRatio, OneStepEstimator) {
    // hand-derived: N = 40, E = 15*20/40 = 7.5, V = 7.5*0.5*25/39 = 93.75/39,
    // e = 2.5/V = 97.5/93.75 = 1.04, v = 39/93.75 = 0.416
    expect_estimate(odds_ratio_estimate(kWorked), 1.04, 0.416);
    // hand-derived zero cell, no continuity correction: a = 0, b = 10, c = 5, d = 5:
    // E = 5*10/20 = 2.5, V = 2.5*0.5*15/19 = 18.75/19, e = -2.5*19/18.75, v = 19/18.75
    expect_estimate(odds_ratio_estimate({5, 5, 0, 10}), -2.5 * 19 / 18.75, 19 / 18.75);
}

TEST(OddsRatio, UndefinedTablesGiveNothing) {
    const CountsInput invalid[] = {
        {0, 15, 0, 10},  // no responses in either group: V = 0
        {5, 0, 10, 0},   // no non-responses: V = 0
        {0, 0, 0, 0},    // N = 0
        {1, 0, 0, 0},    // N - 1 = 0
        {5, 15, kInf, 10},
    };
    for (const auto& in : invalid) EXPECT_FALSE(odds_ratio_estimate(in).has_value());
}

TEST(RateDifference, RatesAndZeroVariance) {
    // hand-derived: p_T = 0.5, p_C = 0.25; v = 0.25/20 + 0.1875/20
    expect_estimate(rate_difference_estimate(kWorked), 0.25, 0.021875);
    // both rates 0: returned as computed, variance 0
    expect_estimate(rate_difference_estimate({0, 8, 0, 9}), 0.0, 0.0);
    // hand-derived: treatment rate 0 is fine here: e = 0 - 0.25, v = 0 + 0.1875/20
    expect_estimate(rate_difference_estimate({5, 15, 0, 20}), -0.25, 0.009375);
    EXPECT_FALSE(rate_difference_estimate({5, 15, 0, 0}).has_value());  // n_T = 0
    EXPECT_FALSE(rate_difference_estimate({kNan, 15, 1, 2}).has_value());
}

TEST(RelativeRate, RatesAndZeroTreatmentRate) {
    // hand-derived: ln(0.5/0.25) = ln 2; v = 0.5/(20*0.5) + 0.75/(20*0.25) = 0.05 + 0.15
    expect_estimate(relative_rate_estimate(kWorked), std::log(2.0), 0.2);
    // treatment rate 0 is invalid although the rate difference of the same row is valid
    EXPECT_FALSE(relative_rate_estimate({5, 15, 0, 20}).has_value());
    EXPECT_FALSE(relative_rate_estimate({0, 20, 5, 15}).has_value());  // control rate 0
    // hand-derived: a treatment rate of 1 is valid: p_T = 1, p_C = 0.25, e = ln 4,
    // v = 0 + 0.75/(20*0.25)
    expect_estimate(relative_rate_estimate({5, 15, 5, 0}), std::log(4.0), 0.15);
}

// ---- correlations and probabilities -----------------------------------------------------------

TEST(FishersZ, TransformAndLimits) {
    // hand-derived: 0.5*ln(1.5/0.5) = 0.5*ln 3 = 0.549; v = 1/25 = 0.04
    expect_estimate(fishers_z_estimate(0.5, 28), 0.5 * std::log(3.0), 0.04);
    expect_estimate(fishers_z_estimate(-0.5, 28), -0.5 * std::log(3.0), 0.04);
    struct Bad {
        double r, n;
    };
    const Bad invalid[] = {
        {1.0, 28},  {-1.0, 28},  {1.5, 28},  // division by zero, log 0, log of a negative
        {0.5, 3},   {0.5, 2},                // n = 3 and a negative variance
        {kNan, 28}, {0.5, kInf},
    };
    for (const auto& b : invalid) EXPECT_FALSE(fishers_z_estimate(b.r, b.n).has_value());
}

TEST(Logit, TransformAndLimits) {
    // hand-derived: ln(0.2/0.8) = -ln 4; v = 1/10 + 1/40
    expect_estimate(logit_estimate(0.2, 50), -std::log(4.0), 0.125);
    struct Bad {
        double p, n;
    };
    const Bad invalid[] = {{0.0, 50}, {1.0, 50}, {1.2, 50}, {0.2, 0}, {kNan, 50}};
    for (const auto& b : invalid) EXPECT_FALSE(logit_estimate(b.p, b.n).has_value());
}

// ---- why a row is refused ---------------------------------------------------------------------

using K = EffectProblemKind;
using I = EffectInput;

// Every check names the first rule broken, and the estimate refuses exactly those numbers. The
// cases marked "refused" used to give a number: a variance of nothing.
TEST(EffectProblems, MeansRules) {
    struct Case {
        std::string name;
        MeansInput in;  // control mean, treatment mean, control sd, treatment sd, control n, treatment n
        std::optional<EffectProblem> hedges, ln_rr;
    };
    const Case cases[] = {
        {"valid", {10, 12, 2, 2, 10, 10}, std::nullopt, std::nullopt},
        // one SD of 0 is data (no spread in that group); the pooled SD is still positive
        {"one SD of 0", {10, 12, 0, 2, 10, 10}, std::nullopt, std::nullopt},
        {"both SDs 0", {10, 12, 0, 0, 10, 10}, EffectProblem{K::both_sd_zero}, std::nullopt},
        {"refused: negative control SD",
         {10, 12, -2, 2, 10, 10},
         EffectProblem{K::negative, I::control_sd},
         EffectProblem{K::negative, I::control_sd}},
        {"refused: negative treatment SD",
         {10, 12, 2, -2, 10, 10},
         EffectProblem{K::negative, I::treatment_sd},
         EffectProblem{K::negative, I::treatment_sd}},
        {"refused: group of one",
         {10, 12, 2, 2, 1, 10},
         EffectProblem{K::below_two, I::control_n},
         EffectProblem{K::below_two, I::control_n}},
        {"refused: negative n",
         {10, 12, 2, 2, 10, -5},
         EffectProblem{K::below_two, I::treatment_n},
         EffectProblem{K::below_two, I::treatment_n}},
        {"negative mean", {-10, 12, 2, 2, 10, 10}, std::nullopt, EffectProblem{K::not_positive, I::control_mean}},
        {"zero treatment mean", {10, 0, 2, 2, 10, 10}, std::nullopt, EffectProblem{K::not_positive, I::treatment_mean}},
        {"inf",
         {10, 12, 2, kInf, 10, 10},
         EffectProblem{K::not_finite, I::treatment_sd},
         EffectProblem{K::not_finite, I::treatment_sd}},
        // the SD rule comes before the n rule: the first rule broken is named
        {"two rules",
         {10, 12, -1, 2, 1, 10},
         EffectProblem{K::negative, I::control_sd},
         EffectProblem{K::negative, I::control_sd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hedges_d_problem(c.in), c.hedges);
        EXPECT_EQ(hedges_d_estimate(c.in).has_value(), !c.hedges);
        EXPECT_EQ(ln_rr_problem(c.in), c.ln_rr);
        EXPECT_EQ(ln_rr_estimate(c.in).has_value(), !c.ln_rr);
    }
}

TEST(EffectProblems, CountsRules) {
    struct Case {
        std::string name;
        CountsInput in;  // control response, control no response, treatment response, treatment no response
        std::optional<EffectProblem> odds, difference, relative;
    };
    const std::optional<EffectProblem> ok;
    struct Shared {
        std::string name;
        CountsInput in;
        EffectProblem problem;
    };
    // rules of every 2 x 2 measure
    const Shared shared[] = {
        {"refused: negative count", {5, -1, 10, 10}, {K::negative, I::control_no_response}},
        {"refused: fraction", {5, 15, 10.5, 10}, {K::not_whole, I::treatment_response}},
        {"empty control group", {0, 0, 10, 10}, {K::control_empty}},
        {"empty treatment group", {5, 15, 0, 0}, {K::treatment_empty}},
        {"nan", {5, 15, kNan, 10}, {K::not_finite, I::treatment_response}},
    };
    for (const Shared& c : shared) {
        SCOPED_TRACE(c.name);
        for (const auto& got : {odds_ratio_problem(c.in), rate_difference_problem(c.in), relative_rate_problem(c.in)})
            EXPECT_EQ(got, c.problem);
        EXPECT_FALSE(odds_ratio_estimate(c.in) || rate_difference_estimate(c.in) || relative_rate_estimate(c.in));
    }
    // rules of one measure: the same row may be valid for another
    const Case cases[] = {
        {"valid", kWorked, ok, ok, ok},
        {"no responses",
         {0, 15, 0, 10},
         EffectProblem{K::no_responses},
         ok,
         EffectProblem{K::zero, I::treatment_response}},
        {"all responded", {5, 0, 10, 0}, EffectProblem{K::no_non_responses}, ok, ok},
        {"treatment rate 0", {5, 15, 0, 20}, ok, ok, EffectProblem{K::zero, I::treatment_response}},
        {"control rate 0", {0, 20, 5, 15}, ok, ok, EffectProblem{K::zero, I::control_response}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(odds_ratio_problem(c.in), c.odds);
        EXPECT_EQ(odds_ratio_estimate(c.in).has_value(), !c.odds);
        EXPECT_EQ(rate_difference_problem(c.in), c.difference);
        EXPECT_EQ(rate_difference_estimate(c.in).has_value(), !c.difference);
        EXPECT_EQ(relative_rate_problem(c.in), c.relative);
        EXPECT_EQ(relative_rate_estimate(c.in).has_value(), !c.relative);
    }
}

TEST(EffectProblems, CorrelationAndProbabilityRules) {
    struct Case {
        double x, n;
        std::optional<EffectProblem> problem;
    };
    const Case correlations[] = {
        {0.5, 28, std::nullopt},
        {1.0, 28, EffectProblem{K::r_one}},
        {-1.0, 28, EffectProblem{K::r_minus_one}},
        {1.2, 28, EffectProblem{K::r_beyond_one}},
        {-3.0, 28, EffectProblem{K::r_beyond_one}},
        {0.5, 3, EffectProblem{K::at_most_three, I::sample_size}},
        {0.5, -10, EffectProblem{K::at_most_three, I::sample_size}},
        {kNan, 28, EffectProblem{K::not_finite, I::correlation}},
    };
    for (const Case& c : correlations) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.n);
        EXPECT_EQ(fishers_z_problem(c.x, c.n), c.problem);
        EXPECT_EQ(fishers_z_estimate(c.x, c.n).has_value(), !c.problem);
    }
    const Case probabilities[] = {
        {0.2, 50, std::nullopt},
        {0.0, 50, EffectProblem{K::zero, I::probability}},
        {1.0, 50, EffectProblem{K::p_one}},
        {1.5, 50, EffectProblem{K::p_outside}},
        {-0.1, 50, EffectProblem{K::p_outside}},
        // refused: n = -10 gave v = 1/(-2) + 1/(-8), a negative variance
        {0.2, -10, EffectProblem{K::not_positive, I::sample_size}},
        {0.2, 0, EffectProblem{K::not_positive, I::sample_size}},
        {0.2, kInf, EffectProblem{K::not_finite, I::sample_size}},
    };
    for (const Case& c : probabilities) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.n);
        EXPECT_EQ(logit_problem(c.x, c.n), c.problem);
        EXPECT_EQ(logit_estimate(c.x, c.n).has_value(), !c.problem);
    }
}

TEST(EffectProblems, TextsAndCodes) {
    struct Case {
        EffectProblem problem;
        std::string text, code;
    };
    const Case cases[] = {
        {{K::negative, I::control_sd}, "control SD is negative", "negative:control-sd"},
        {{K::not_whole, I::treatment_no_response},
         "treatment no response count is not a whole number",
         "not_whole:treatment-no-response"},
        {{K::missing, I::sample_size}, "sample size is empty or not a number", "missing:sample-size"},
        {{K::r_one}, "r = 1", "r_one"},
        {{K::both_sd_zero}, "both standard deviations are 0", "both_sd_zero"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(effect_problem_text(c.problem), c.text);
        EXPECT_EQ(effect_problem_code(c.problem), c.code);
    }
}

}  // namespace
}  // namespace vantric
