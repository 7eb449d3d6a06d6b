// The analyses with the between-study variance choices: hand-derived Knapp-Hartung and prediction
// limits, degenerate sets, and what the report says when the chosen estimator fails. The numbers
// on published data are checked against metafor end to end (tests/cli/cli_tau2_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis_test_data.h"
#include "core/analysis/basic.h"
#include "core/analysis/cumulative.h"
#include "core/analysis/jackknife.h"

namespace vantric {
namespace {

using testing::options_for;
using testing::report_text;
using testing::study_table;

MetaAnalysisOptions random_options(const VantricData& data, Structure s, std::optional<Tau2Method> method,
                                   bool knapp_hartung, bool prediction) {
    MetaAnalysisOptions o = options_for(data, s);
    o.random_effects = true;
    o.tau2_method = method;
    o.knapp_hartung = knapp_hartung;
    o.prediction_interval = prediction;
    return o;
}

TEST(AnalysisTau2, two_studies_knapp_hartung_and_prediction_by_hand) {
    // hand-derived (as in the basic analysis's test): tau² = .25, mean .35, var .2275, Q* = 1 on
    // 1 df, so the Knapp-Hartung factor is 1; t(.975, 1) = 12.706204736; z(.975) = 1.959963985.
    // Mean: .35 -+ 12.7062047 * sqrt(.2275) = .35 -+ 6.06048. Prediction: sqrt(.2275 + .25) =
    // .691014 -> .35 -+ 8.78017 (t) or .35 -+ 1.354363 (normal).
    auto data = study_table({{"x", 0.0, 0.1}, {"y", 1.0, 0.4}});
    const double sd = std::sqrt(0.4775);
    struct Case {
        bool knapp_hartung;
        double mean_half, prediction_half;
    };
    for (const Case c : {Case{true, 12.706204736 * std::sqrt(0.2275), 12.706204736 * sd},
                         Case{false, 1.959963985 * std::sqrt(0.2275), 1.959963985 * sd}}) {
        SCOPED_TRACE(c.knapp_hartung);
        const SimpleMetaAnalysisResult r =
            simple_meta_analysis(*data, random_options(*data, SIMPLE_MA, Tau2Method::DL, c.knapp_hartung, true));
        ASSERT_TRUE(r.values && r.tau2 && r.tau2->prediction);
        EXPECT_NEAR(r.tau2->estimate, 0.25, 1e-14);
        EXPECT_NEAR(r.values->mean_data.lower_ci, 0.35 - c.mean_half, 1e-8);
        EXPECT_NEAR(r.values->mean_data.upper_ci, 0.35 + c.mean_half, 1e-8);
        EXPECT_NEAR(r.tau2->prediction->lower, 0.35 - c.prediction_half, 1e-8);
        EXPECT_NEAR(r.tau2->prediction->upper, 0.35 + c.prediction_half, 1e-8);
    }
}

TEST(AnalysisTau2, homogeneous_studies_give_zero_tau2_and_a_prediction_equal_to_the_interval) {
    auto data = study_table({{"a", 0.4, 0.1}, {"b", 0.4, 0.2}, {"c", 0.4, 0.3}});
    for (const Tau2Method m : {Tau2Method::REML, Tau2Method::ML, Tau2Method::PM, Tau2Method::EB, Tau2Method::SJ}) {
        SCOPED_TRACE(std::string(tau2_method_code(m)));
        const SimpleMetaAnalysisResult r =
            simple_meta_analysis(*data, random_options(*data, SIMPLE_MA, m, false, true));
        ASSERT_TRUE(r.values && r.tau2 && r.tau2->prediction);
        // SJ starts from a positive value and only reaches 0 where the effects are identical.
        EXPECT_NEAR(r.tau2->estimate, 0.0, 1e-12);
        EXPECT_EQ(r.tau2->interval.lower, 0.0);
        EXPECT_EQ(r.tau2->interval.upper, 0.0);
        EXPECT_NEAR(r.tau2->heterogeneity.i2, 0.0, 1e-9);
        EXPECT_NEAR(r.tau2->heterogeneity.h2, 1.0, 1e-9);
        EXPECT_NEAR(r.tau2->prediction->lower, r.values->mean_data.lower_ci, 1e-12);
        EXPECT_NEAR(r.tau2->prediction->upper, r.values->mean_data.upper_ci, 1e-12);
    }
}

// Sets of one study have nothing to estimate from: the runs complete with finite global numbers.
TEST(AnalysisTau2, sets_of_one_study_run_without_an_estimate) {
    auto data = study_table({{"x", 0.0, 0.1, 1LL}, {"y", 1.0, 0.4, 2LL}});
    const JackknifeMetaAnalysisResult j =
        jackknife_meta_analysis(*data, random_options(*data, JACKKNIFE, Tau2Method::REML, true, true));
    ASSERT_TRUE(j.global_values && j.tau2);
    EXPECT_TRUE(j.has(AnalysisMessage::jackknife_single_study));
    EXPECT_FALSE(j.has(AnalysisMessage::tau2_not_converged));
    ASSERT_EQ(j.leave_one_out_means.size(), 2u);
    EXPECT_EQ(j.leave_one_out_means[0].mean, 1.0);
    EXPECT_TRUE(std::isfinite(j.tau2->prediction->upper));
    const CumulativeMetaAnalysisResult c =
        cumulative_meta_analysis(*data, random_options(*data, CUMULATIVE_MA, Tau2Method::PM, true, false));
    ASSERT_EQ(c.step_means.size(), 1u);
    ASSERT_TRUE(c.tau2);
    // The last step holds every study: the basic analysis's estimate.
    const SimpleMetaAnalysisResult b =
        simple_meta_analysis(*data, random_options(*data, SIMPLE_MA, Tau2Method::PM, true, false));
    EXPECT_DOUBLE_EQ(c.tau2->estimate, b.tau2->estimate);
    EXPECT_DOUBLE_EQ(c.step_means[0].lower_ci, b.values->mean_data.lower_ci);
    EXPECT_TRUE(std::isfinite(c.step_means[0].lower_ci));
}

// A chosen estimator that fails is said, with the estimate the run used instead; never a silent
// number.
TEST(AnalysisTau2, a_failed_estimator_is_reported_with_the_moment_estimate) {
    auto data = study_table({{"a", 0.1, 0.04}, {"b", 0.5, 0.04}, {"c", 0.9, 0.04}});
    SimpleMetaAnalysisResult r =
        simple_meta_analysis(*data, random_options(*data, SIMPLE_MA, Tau2Method::REML, false, false));
    ASSERT_TRUE(r.tau2);
    EXPECT_TRUE(r.tau2->converged);
    const std::string converged = report_text(r);
    EXPECT_EQ(converged.find("did not converge"), std::string::npos);
    // As the run records a failure (the estimator's own non-convergence is tested with it).
    r.tau2->converged = false;
    r.messages.push_back(AnalysisMessage::tau2_not_converged);
    const std::string failed = report_text(r);
    const auto at =
        failed.find("did not converge; the moment estimate of DerSimonian and Laird (1986) is used instead");
    ASSERT_NE(at, std::string::npos) << failed;
    EXPECT_EQ(failed.find("did not converge", at + 1), std::string::npos) << "said once";
    EXPECT_LT(at, failed.find("(Q-profile)"));
}

// Without the choices a run is exactly what it was: no tau² record, same numbers.
TEST(AnalysisTau2, default_choices_leave_the_run_as_it_was) {
    auto data = study_table({{"a", 0.1, 0.04}, {"b", 0.5, 0.02}, {"c", 0.9, 0.03}, {"d", -0.2, 0.05}});
    MetaAnalysisOptions plain = options_for(*data, SIMPLE_MA);
    plain.random_effects = true;
    const SimpleMetaAnalysisResult a = simple_meta_analysis(*data, plain);
    EXPECT_FALSE(a.tau2);
    const SimpleMetaAnalysisResult b =
        simple_meta_analysis(*data, random_options(*data, SIMPLE_MA, Tau2Method::DL, false, false));
    ASSERT_TRUE(b.tau2);
    EXPECT_EQ(a.values->pooled_var, b.values->pooled_var);
    EXPECT_EQ(a.values->mean_data.lower_ci, b.values->mean_data.lower_ci);
    // Fixed effects ignore the choices altogether.
    MetaAnalysisOptions fixed = random_options(*data, SIMPLE_MA, Tau2Method::REML, true, true);
    fixed.random_effects = false;
    const SimpleMetaAnalysisResult f = simple_meta_analysis(*data, fixed);
    EXPECT_FALSE(f.tau2);
}

}  // namespace
}  // namespace vantric
