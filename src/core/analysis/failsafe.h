#pragma once
// Fail-safe numbers: how many unpublished null studies would overturn a basic meta-analysis.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/analysis_options.h"
#include "core/report/output_block.h"

namespace vantric {

// One result line: `label` then either the number or `note` (a number that cannot be computed).
struct FailsafeLine {
    std::string label;
    std::optional<double> value;
    std::string note;
};

// One method's section as printed: heading, citation, parameter, result lines.
struct FailsafeSection {
    std::string method;        // "dovrin", "rosenthal" or "orwin"
    std::string heading;       // "Dovrin's Fail-safe Number", ...
    std::string citation_key;  // "Dovrin_2005", "Rosenthal_1979" or "Orwin_1983"
    std::string parameter_label;  // "alpha" or "Minimal Effect Size"
    double parameter = 0.0;
    std::vector<FailsafeLine> lines;
};

struct DovrinFixedNumbers {
    double k_norm = 0.0;  // critical value from the normal distribution
    double k_1 = 0.0;     // Student's t with n degrees of freedom: one study of n x avg weight
    double k_star = 0.0;  // Student's t, iterated: k studies of average weight
};
// Added null studies of average weight Σw/n that bring the weighted test to `alpha`
// (two-tailed): k(c) = (n / Σw) ((Σwe)² / c² - Σw).
DovrinFixedNumbers dovrin_failsafe_fixed(int n, double sum_ew, double sum_w, double alpha);

struct DovrinRandomNumbers {
    bool pooled_var_positive = false;  // false: no random-effects number at all
    double k_1 = 0.0;
    bool k_1_defined = false;  // false: the search needed a pooled variance below zero
    double k_star = 0.0;
    bool k_star_defined = false;
};
DovrinRandomNumbers dovrin_failsafe_random(std::span<const double> e, std::span<const double> v, double alpha);

// Rosenthal (1979): (Σ e/√v)² / z² - n, at least 0. Random-effects callers pass v + τ².
double rosenthal_failsafe(std::span<const double> e, std::span<const double> v, double alpha);

// Orwin (1983): n (mean - m) / m, at least 0; absent for m = 0, where the quotient is undefined.
std::optional<double> orwin_failsafe(int n, double mean, double minimal_effect);

struct FailsafeReport {
    std::vector<FailsafeSection> sections;
    std::vector<std::string> citations;
};

// The sections the options ask for, in the order Dovrin, Rosenthal, Orwin. `mean_e` is the mean
// as reported; `sum_w` and `sum_ew` are fixed-effects sums; `pooled_var` is τ².
FailsafeReport failsafe_numbers(const MetaAnalysisOptions& options, std::span<const double> e_data,
                                std::span<const double> v_data, double mean_e, double pooled_var,
                                double sum_w, double sum_ew);

// A section's three blocks: heading; citation and parameter; result lines.
void append_failsafe_blocks(std::vector<OutputBlock>& blocks, const FailsafeSection& section, int decimal_places);

}  // namespace vantric
