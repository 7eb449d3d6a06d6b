#pragma once
// Why a row has no effect size: the rule of its measure that the row's numbers break, and the input
// that breaks it. The report groups the rows by reason and says it in words; the JSON gives the
// stable code.

#include <optional>
#include <string>

namespace vantric {

// The numbers a measure reads, as the report names them.
enum class EffectInput {
    none,
    control_mean,
    treatment_mean,
    control_sd,
    treatment_sd,
    control_n,
    treatment_n,
    control_response,
    control_no_response,
    treatment_response,
    treatment_no_response,
    correlation,
    probability,
    sample_size,
};

enum class EffectProblemKind {
    missing,           // the input's column is not chosen, or its cell is empty or not a number
    not_finite,        // the cell reads as inf or nan
    negative,          // a standard deviation or count below 0
    not_whole,         // a count with a fractional part
    below_two,         // a group of fewer than two has no standard deviation
    not_positive,      // a mean of a ratio, or a sample size, at or below 0
    zero,              // a count or probability of 0 where its logarithm is taken
    both_sd_zero,      // no spread in either group: the pooled SD is 0
    control_empty,     // both control counts are 0
    treatment_empty,   // both treatment counts are 0
    no_responses,      // no response in either group: the hypergeometric variance is 0
    no_non_responses,  // every subject responded: the hypergeometric variance is 0
    r_one,             // r = 1
    r_minus_one,       // r = -1
    r_beyond_one,      // |r| > 1
    at_most_three,     // a sample size of 3 or less leaves 1/(n - 3) undefined or negative
    p_one,             // p = 1
    p_outside,         // p below 0 or above 1
    result_not_finite  // the numbers are valid but the effect or its variance overflows
};

struct EffectProblem {
    EffectProblemKind kind = EffectProblemKind::missing;
    EffectInput input = EffectInput::none;

    friend bool operator==(const EffectProblem&, const EffectProblem&) = default;
};

// The reason as the report prints it ("control SD is negative"), in the current language.
std::string effect_problem_text(const EffectProblem& problem);
// The stable code: the rule's name, then ":" and the input's command-line name when the reason
// names one ("negative:control-sd", "r_one").
std::string effect_problem_code(const EffectProblem& problem);

}  // namespace vantric
