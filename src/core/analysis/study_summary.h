#pragma once
// The summary of one set of studies that the basic, jackknife and cumulative analyses share:
// fixed-effects pass, DerSimonian-Laird pooled variance, the model's mean, Q and interval.

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/stats/distributions.h"
#include "core/stats/tau2_records.h"
#include "core/stats/weighted_stats.h"

namespace vantric {

struct StudySummary {
    MeanEffectVarQ fixed;        // with weights 1/v
    double pooled_var = 0.0;     // DerSimonian and Laird whatever the model, or the chosen estimator's
    bool tau2_converged = true;  // false: the chosen estimator failed and pooled_var is the moment one
    double mean = 0.0;           // as reported: random-effects values under random effects
    double var = 0.0;
    double q = 0.0;
    double median = 0.0;
    double avg_var = 0.0;  // arithmetic mean of the study variances
    int n = 0;
    int df = 0;
    double p = 0.0;  // upper-tail chi-square probability of q
    Interval ci;

    // False when Q or the pooled variance overflowed: the analysis reports them as undefined.
    bool heterogeneity_defined() const { return std::isfinite(q) && std::isfinite(pooled_var); }
};

// Arrays reused across the many summaries of one analysis.
struct SummaryScratch {
    std::vector<double> w;
    std::vector<std::pair<double, double>> median_pairs;
};

// The random-effects choices beyond the model itself: another estimator of tau² than the moment
// one (absent: the moment estimator) and the Knapp-Hartung interval of the mean.
struct RandomEffectsModel {
    std::optional<Tau2Method> method;
    bool knapp_hartung = false;

    bool other_estimator() const { return method && *method != Tau2Method::DL; }
};

// `model_median`: the median with the model's weights (basic, jackknife) rather than always the
// fixed weights (cumulative). At least one study.
StudySummary summarize_studies(std::span<const double> e, std::span<const double> v, bool random_effects,
                               bool model_median, double alpha, bool norm_ci, SummaryScratch& scratch,
                               const RandomEffectsModel& model = {});

// Q probability that stays defined with no degrees of freedom: Q of a single study is 0 and
// P(chi-square with 0 df >= 0) = 1.
double q_probability(double q, int df);

}  // namespace vantric
