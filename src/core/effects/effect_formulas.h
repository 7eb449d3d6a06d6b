#pragma once
// The seven effect-size measures as pure arithmetic on one study's summary numbers. Each returns
// the effect and its sampling variance, or nothing when a step is undefined (division by zero, the
// logarithm or square root of a number out of range, a non-finite input or result). Reading the
// numbers out of the table and applying polarity is the job of effect_function.h.

#include <optional>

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

std::optional<EffectEstimate> hedges_d_estimate(const MeansInput& in);
std::optional<EffectEstimate> ln_rr_estimate(const MeansInput& in);
std::optional<EffectEstimate> odds_ratio_estimate(const CountsInput& in);
std::optional<EffectEstimate> rate_difference_estimate(const CountsInput& in);
std::optional<EffectEstimate> relative_rate_estimate(const CountsInput& in);
std::optional<EffectEstimate> fishers_z_estimate(double r, double n);
std::optional<EffectEstimate> logit_estimate(double p, double n);

}  // namespace vantric
