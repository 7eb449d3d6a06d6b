#pragma once
// Fail-safe numbers: how many unpublished null studies would overturn a basic meta-analysis.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/analysis_options.h"
#include "core/report/output_block.h"

namespace vantric {

struct DovrinFixedNumbers {
    double k_norm = 0.0;  // critical value from the normal distribution
    double k_1 = 0.0;     // Student's t with n degrees of freedom: one study of n x avg weight
    double k_star = 0.0;  // Student's t, iterated: k studies of average weight
};
// Added null studies of average weight Σw/n that bring the weighted test to `alpha`
// (two-tailed): k(c) = (n / Σw) ((Σwe)² / c² - Σw).
DovrinFixedNumbers dovrin_failsafe_fixed(int n, double sum_ew, double sum_w, double alpha);

// Each search re-estimates tau² with the added null studies among the data (one study of weight
// k; j studies of the average weight); a number is defined only while that tau² stays above 0.
struct DovrinRandomNumbers {
    bool pooled_var_positive = false;  // false: the data's own tau² is not above 0, no number at all
    double k_1 = 0.0;
    bool k_1_defined = false;  // false: tau² with the added study was not above 0
    double k_star = 0.0;
    bool k_star_defined = false;  // false: tau² with the j added studies was not above 0
};
DovrinRandomNumbers dovrin_failsafe_random(std::span<const double> e, std::span<const double> v, double alpha);

// Rosenthal (1979): (Σ e/√v)² / z² - n, at least 0. Random-effects callers pass v + τ².
double rosenthal_failsafe(std::span<const double> e, std::span<const double> v, double alpha);

// Orwin (1983): n (mean - m) / m, at least 0; absent for m = 0, where the quotient is undefined.
std::optional<double> orwin_failsafe(int n, double mean, double minimal_effect);

// Dovrin's numbers as the options asked for them. Fixed effects give all three; random effects
// only the two t-based ones, each absent when tau² re-estimated with its added null studies is
// not above 0, and none at all when the data's own tau² is not positive.
struct DovrinFailsafe {
    double alpha = 0.05;
    bool random_effects = false;
    bool pooled_var_positive = true;    // false only under random effects
    std::optional<double> normal;       // critical value from the normal distribution
    std::optional<double> t_one_study;  // Student's t: one added study of n x the average weight
    std::optional<double> t_n_studies;  // Student's t, iterated: added studies of average weight
};

struct RosenthalFailsafe {
    double alpha = 0.05;
    double n = 0.0;
};

struct OrwinFailsafe {
    double minimal_effect = 0.0;
    std::optional<double> n;  // absent for a minimal effect of 0, where it is undefined
};

struct FailsafeResult {
    std::optional<DovrinFailsafe> dovrin;
    std::optional<RosenthalFailsafe> rosenthal;
    std::optional<OrwinFailsafe> orwin;

    // "Dovrin_2005", "Rosenthal_1979", "Orwin_1983" for the numbers present, in that order.
    std::vector<std::string> citations() const;
};

// The numbers the options ask for. `mean_e` is the mean as reported; `sum_w` and `sum_ew` are
// fixed-effects sums; `pooled_var` is tau².
FailsafeResult failsafe_numbers(const MetaAnalysisOptions& options, std::span<const double> e_data,
                                std::span<const double> v_data, double mean_e, double pooled_var, double sum_w,
                                double sum_ew);

// The report's sections, Dovrin, Rosenthal, Orwin: heading; citation and parameter; result lines.
void append_failsafe_blocks(std::vector<OutputBlock>& blocks, const FailsafeResult& failsafe, int decimal_places);

}  // namespace vantric
