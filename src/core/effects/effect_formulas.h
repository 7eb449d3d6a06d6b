#pragma once
// The seven effect-size measures as pure arithmetic on one study's summary numbers. Each returns
// the effect and its sampling variance, or nothing when a step is undefined (division by zero, the
// logarithm or square root of a number out of range, a non-finite input or result). Reading the
// numbers out of the table and applying polarity is the job of effect_function.h.

#include <optional>

#include "core/effects/effect_problems.h"

namespace vantric {

struct EffectEstimate {
    double effect = 0.0;
    double variance = 0.0;
};

// Two groups summarised by mean, standard deviation and sample size.
struct MeansInput {
    double control_mean = 0.0;
    double treatment_mean = 0.0;
    double control_sd = 0.0;
    double treatment_sd = 0.0;
    double control_n = 0.0;
    double treatment_n = 0.0;
};

// A 2x2 table of response counts.
struct CountsInput {
    double control_response = 0.0;
    double control_no_response = 0.0;
    double treatment_response = 0.0;
    double treatment_no_response = 0.0;
};

// The first rule of the measure that the numbers break, or nothing when the measure takes them.
// Each estimate below refuses exactly the numbers its check names, and an estimate that overflows.
// Beyond the undefined steps, a standard deviation or count below 0, a group of fewer than two
// beside a standard deviation, a count with a fraction and a sample size of 0 or less for a logit
// are refused: they give a number, but not a variance of anything.
std::optional<EffectProblem> hedges_d_problem(const MeansInput& in);
std::optional<EffectProblem> ln_rr_problem(const MeansInput& in);
std::optional<EffectProblem> odds_ratio_problem(const CountsInput& in);
std::optional<EffectProblem> rate_difference_problem(const CountsInput& in);
std::optional<EffectProblem> relative_rate_problem(const CountsInput& in);
std::optional<EffectProblem> fishers_z_problem(double r, double n);
std::optional<EffectProblem> logit_problem(double p, double n);

std::optional<EffectEstimate> hedges_d_estimate(const MeansInput& in);
std::optional<EffectEstimate> ln_rr_estimate(const MeansInput& in);
std::optional<EffectEstimate> odds_ratio_estimate(const CountsInput& in);
std::optional<EffectEstimate> rate_difference_estimate(const CountsInput& in);
std::optional<EffectEstimate> relative_rate_estimate(const CountsInput& in);
std::optional<EffectEstimate> fishers_z_estimate(double r, double n);
std::optional<EffectEstimate> logit_estimate(double p, double n);

}  // namespace vantric
