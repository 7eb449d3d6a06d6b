#pragma once
// Leave-one-out summaries of n studies without recomputing each from scratch: the fixed-effects
// sums lose one term, Q comes from deviations about the full mean, and the weighted median is a
// binary search over prefix sums of the studies sorted once by effect.

#include <span>
#include <vector>

#include <Eigen/Dense>

#include "core/analysis/study_summary.h"

namespace vantric {

class LeaveOneOut {
public:
    // At least two studies.
    // `model`: another estimator of each set's tau² than the moment one, and Knapp-Hartung
    // intervals; the sets' means, Qs and medians still come from the shared sorted arrays.
    LeaveOneOut(std::span<const double> e, std::span<const double> v, bool random_effects, double alpha, bool norm_ci,
                const RandomEffectsModel& model = {});
    // The summary of every study but `j` (table position), as summarize_studies would give it.
    StudySummary without(std::size_t j);

private:
    double fixed_median_without(std::size_t p) const;
    double random_pass(std::size_t p, double tau2, StudySummary& s);
    // Q of every study but `j` about `mean`, summed from the set's own deviations.
    double own_q(std::size_t j, double mean) const;

    std::span<const double> e_;
    std::span<const double> v_;
    bool random_effects_;
    RandomEffectsModel model_;
    double alpha_;
    bool norm_ci_;
    std::size_t n_;
    double sum_w_ = 0.0, sum_w2_ = 0.0, sum_ew_ = 0.0, sum_v_ = 0.0;
    double centre_ = 0.0;                  // full fixed-effects mean
    double sum_wd_ = 0.0, sum_wd2_ = 0.0;  // Σ w d and Σ w d², d = e - centre
    std::vector<double> sorted_e_, sorted_v_, sorted_w_, prefix_w_;
    std::vector<std::size_t> rank_;  // table position -> sorted position
    std::vector<double> random_w_;   // random-effects weights of one set, in sorted order
    // One set's effects and variances and its intercept-only design, for another estimator.
    Eigen::VectorXd set_e_, set_v_;
    Eigen::MatrixXd set_x_;
    static constexpr std::size_t MEDIAN_BLOCK = 64;
};

}  // namespace vantric
