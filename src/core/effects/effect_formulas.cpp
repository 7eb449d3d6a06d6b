#include "core/effects/effect_formulas.h"

#include <cmath>
#include <initializer_list>

namespace vantric {

namespace {

bool all_finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The last gate of every measure: a value that overflowed or went NaN on the way (huge counts,
// denormal denominators) is as undefined as a division by zero, and must not reach an analysis.
std::optional<EffectEstimate> finish(double effect, double variance) {
    if (!std::isfinite(effect) || !std::isfinite(variance)) return std::nullopt;
    return EffectEstimate{effect, variance};
}

using K = EffectProblemKind;
using I = EffectInput;

struct Named {
    double value;
    EffectInput input;
};

std::optional<EffectProblem> first_not_finite(std::initializer_list<Named> values) {
    for (const Named& v : values)
        if (!std::isfinite(v.value)) return EffectProblem{K::not_finite, v.input};
    return std::nullopt;
}

// What both measures of pairs of means ask: finite numbers, standard deviations of 0 or more and
// groups of at least two (a single observation has no standard deviation).
std::optional<EffectProblem> means_problem(const MeansInput& in) {
    if (auto p = first_not_finite({{in.control_mean, I::control_mean},
                                   {in.treatment_mean, I::treatment_mean},
                                   {in.control_sd, I::control_sd},
                                   {in.treatment_sd, I::treatment_sd},
                                   {in.control_n, I::control_n},
                                   {in.treatment_n, I::treatment_n}}))
        return p;
    if (in.control_sd < 0.0) return EffectProblem{K::negative, I::control_sd};
    if (in.treatment_sd < 0.0) return EffectProblem{K::negative, I::treatment_sd};
    if (in.control_n < 2.0) return EffectProblem{K::below_two, I::control_n};
    if (in.treatment_n < 2.0) return EffectProblem{K::below_two, I::treatment_n};
    return std::nullopt;
}

// What every measure of a 2 x 2 table asks: whole counts of 0 or more and two groups that hold
// someone.
std::optional<EffectProblem> counts_problem(const CountsInput& in) {
    const std::initializer_list<Named> counts{{in.control_response, I::control_response},
                                              {in.control_no_response, I::control_no_response},
                                              {in.treatment_response, I::treatment_response},
                                              {in.treatment_no_response, I::treatment_no_response}};
    if (auto p = first_not_finite(counts)) return p;
    for (const Named& c : counts)
        if (c.value < 0.0) return EffectProblem{K::negative, c.input};
    for (const Named& c : counts)
        if (std::floor(c.value) != c.value) return EffectProblem{K::not_whole, c.input};
    if (in.control_response + in.control_no_response == 0.0) return EffectProblem{K::control_empty};
    if (in.treatment_response + in.treatment_no_response == 0.0) return EffectProblem{K::treatment_empty};
    return std::nullopt;
}

}  // namespace

std::optional<EffectProblem> hedges_d_problem(const MeansInput& in) {
    if (auto p = means_problem(in)) return p;
    if (in.control_sd == 0.0 && in.treatment_sd == 0.0) return EffectProblem{K::both_sd_zero};
    return std::nullopt;
}

std::optional<EffectProblem> ln_rr_problem(const MeansInput& in) {
    if (auto p = means_problem(in)) return p;
    if (!(in.control_mean > 0.0)) return EffectProblem{K::not_positive, I::control_mean};
    if (!(in.treatment_mean > 0.0)) return EffectProblem{K::not_positive, I::treatment_mean};
    return std::nullopt;
}

std::optional<EffectProblem> odds_ratio_problem(const CountsInput& in) {
    if (auto p = counts_problem(in)) return p;
    if (in.control_response + in.treatment_response == 0.0) return EffectProblem{K::no_responses};
    if (in.control_no_response + in.treatment_no_response == 0.0) return EffectProblem{K::no_non_responses};
    return std::nullopt;
}

std::optional<EffectProblem> rate_difference_problem(const CountsInput& in) {
    return counts_problem(in);
}

std::optional<EffectProblem> relative_rate_problem(const CountsInput& in) {
    if (auto p = counts_problem(in)) return p;
    if (in.treatment_response == 0.0) return EffectProblem{K::zero, I::treatment_response};
    if (in.control_response == 0.0) return EffectProblem{K::zero, I::control_response};
    return std::nullopt;
}

std::optional<EffectProblem> fishers_z_problem(double r, double n) {
    if (auto p = first_not_finite({{r, I::correlation}, {n, I::sample_size}})) return p;
    if (r > 1.0 || r < -1.0) return EffectProblem{K::r_beyond_one};
    if (r == 1.0) return EffectProblem{K::r_one};
    if (r == -1.0) return EffectProblem{K::r_minus_one};
    if (!(n > 3.0)) return EffectProblem{K::at_most_three, I::sample_size};
    return std::nullopt;
}

std::optional<EffectProblem> logit_problem(double p, double n) {
    if (auto problem = first_not_finite({{p, I::probability}, {n, I::sample_size}})) return problem;
    if (p < 0.0 || p > 1.0) return EffectProblem{K::p_outside};
    if (p == 0.0) return EffectProblem{K::zero, I::probability};
    if (p == 1.0) return EffectProblem{K::p_one};
    if (!(n > 0.0)) return EffectProblem{K::not_positive, I::sample_size};
    return std::nullopt;
}

// Hedges and Olkin (1985): standardized mean difference with the small-sample correction J; the
// variance uses the corrected d.
std::optional<EffectEstimate> hedges_d_estimate(const MeansInput& in) {
    if (hedges_d_problem(in)) return std::nullopt;
    if (!all_finite({in.control_mean, in.treatment_mean, in.control_sd, in.treatment_sd, in.control_n, in.treatment_n}))
        return std::nullopt;
    const double nc = in.control_n;
    const double nt = in.treatment_n;
    const double df = nt + nc - 2.0;
    const double j_denominator = 4.0 * df - 1.0;
    if (df == 0.0 || j_denominator == 0.0) return std::nullopt;
    const double j = 1.0 - 3.0 / j_denominator;
    const double pooled_var =
        ((nt - 1.0) * in.treatment_sd * in.treatment_sd + (nc - 1.0) * in.control_sd * in.control_sd) / df;
    if (!(pooled_var > 0.0)) return std::nullopt;  // sqrt of a negative, or a division by S = 0
    const double d = (in.treatment_mean - in.control_mean) * j / std::sqrt(pooled_var);
    const double n_sum = nt + nc;
    const double n_product = nt * nc;
    if (n_product == 0.0 || n_sum == 0.0) return std::nullopt;
    return finish(d, n_sum / n_product + d * d / (2.0 * n_sum));
}

// Hedges et al. (1999): log ratio of means. A ratio of means only makes sense for positive
// (ratio-scale) responses, so a zero or negative mean in either group makes the row invalid, even
// when two negative means would give a positive quotient.
std::optional<EffectEstimate> ln_rr_estimate(const MeansInput& in) {
    if (ln_rr_problem(in)) return std::nullopt;
    if (!all_finite({in.control_mean, in.treatment_mean, in.control_sd, in.treatment_sd, in.control_n, in.treatment_n}))
        return std::nullopt;
    const double mc = in.control_mean;
    const double mt = in.treatment_mean;
    if (!(mc > 0.0) || !(mt > 0.0)) return std::nullopt;
    if (in.control_n == 0.0 || in.treatment_n == 0.0) return std::nullopt;
    const double e = std::log(mt / mc);
    const double v = in.treatment_sd * in.treatment_sd / (in.treatment_n * mt * mt) +
                     in.control_sd * in.control_sd / (in.control_n * mc * mc);
    return finish(e, v);
}

// One-step (observed minus expected) log odds ratio with the hypergeometric variance of the
// treatment response count; no continuity correction, so a margin of zeros leaves it undefined.
std::optional<EffectEstimate> odds_ratio_estimate(const CountsInput& in) {
    if (odds_ratio_problem(in)) return std::nullopt;
    const double a = in.treatment_response;
    const double b = in.treatment_no_response;
    const double c = in.control_response;
    const double d = in.control_no_response;
    if (!all_finite({a, b, c, d})) return std::nullopt;
    const double nt = a + b;
    const double nc = c + d;
    const double n = nt + nc;
    if (n == 0.0 || n - 1.0 == 0.0) return std::nullopt;
    const double expected = (a + c) * nt / n;
    const double hyper_var = expected * (nc / n) * ((b + d) / (n - 1.0));
    if (hyper_var == 0.0) return std::nullopt;
    return finish((a - expected) / hyper_var, 1.0 / hyper_var);
}

namespace {

// Response rates and group sizes of a 2 x 2 table; nothing when a count is not finite or a group
// is empty.
struct ResponseRates {
    double pt, pc, nt, nc;
};

std::optional<ResponseRates> response_rates(const CountsInput& in) {
    const double a = in.treatment_response;
    const double c = in.control_response;
    if (!all_finite({a, in.treatment_no_response, c, in.control_no_response})) return std::nullopt;
    const double nt = a + in.treatment_no_response;
    const double nc = c + in.control_no_response;
    if (nt == 0.0 || nc == 0.0) return std::nullopt;
    return ResponseRates{a / nt, c / nc, nt, nc};
}

}  // namespace

// Difference of response rates. A zero variance (both rates 0 or 1) is kept: the analyses skip
// rows whose variance is not positive, and the rate difference itself is still meaningful.
std::optional<EffectEstimate> rate_difference_estimate(const CountsInput& in) {
    if (rate_difference_problem(in)) return std::nullopt;
    const std::optional<ResponseRates> r = response_rates(in);
    if (!r) return std::nullopt;
    const auto [pt, pc, nt, nc] = *r;
    return finish(pt - pc, pt * (1.0 - pt) / nt + pc * (1.0 - pc) / nc);
}

// Log ratio of response rates (Greenland 1987); a treatment rate of 0 has no logarithm.
std::optional<EffectEstimate> relative_rate_estimate(const CountsInput& in) {
    if (relative_rate_problem(in)) return std::nullopt;
    const std::optional<ResponseRates> r = response_rates(in);
    if (!r) return std::nullopt;
    const auto [pt, pc, nt, nc] = *r;
    if (pt == 0.0 || pc == 0.0) return std::nullopt;
    const double ratio = pt / pc;
    if (!(ratio > 0.0)) return std::nullopt;
    return finish(std::log(ratio), (1.0 - pt) / (nt * pt) + (1.0 - pc) / (nc * pc));
}

// Fisher (1928): z = atanh(r) with variance 1/(n - 3); a sample of three or fewer has no variance.
std::optional<EffectEstimate> fishers_z_estimate(double r, double n) {
    if (fishers_z_problem(r, n)) return std::nullopt;
    if (!all_finite({r, n})) return std::nullopt;
    if (r == 1.0) return std::nullopt;
    const double ratio = (1.0 + r) / (1.0 - r);
    if (!(ratio > 0.0)) return std::nullopt;
    if (!(n - 3.0 > 0.0)) return std::nullopt;
    return finish(0.5 * std::log(ratio), 1.0 / (n - 3.0));
}

// Log odds of a probability, with the binomial delta-method variance.
std::optional<EffectEstimate> logit_estimate(double p, double n) {
    if (logit_problem(p, n)) return std::nullopt;
    if (!all_finite({p, n})) return std::nullopt;
    if (p == 1.0) return std::nullopt;
    const double odds = p / (1.0 - p);
    if (!(odds > 0.0)) return std::nullopt;
    const double np = n * p;
    const double nq = n * (1.0 - p);
    if (np == 0.0 || nq == 0.0) return std::nullopt;
    return finish(std::log(odds), 1.0 / np + 1.0 / nq);
}

}  // namespace vantric
