/*
 * Evaluates tail probabilities, quantiles and central intervals through Boost.Math. Each
 * probability or quantile function first turns away NaN and invalid arguments, then answers the
 * limiting cases itself, and only then builds a Boost distribution, so that order should be kept.
 * The t functions hand infinite degrees of freedom to their normal counterparts, and both interval
 * functions rest on the upper quantiles.
 */
#include "core/stats/distributions.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>

namespace vantric {

namespace {

// Errors become return values (NaN for domain errors, infinities for overflow) so that a bad
// cell in a user's table gives an undefined number, not an exception through the analysis.
using Policy =
    boost::math::policies::policy<boost::math::policies::domain_error<boost::math::policies::ignore_error>,
                                  boost::math::policies::pole_error<boost::math::policies::ignore_error>,
                                  boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
                                  boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

using Normal = boost::math::normal_distribution<double, Policy>;
using StudentT = boost::math::students_t_distribution<double, Policy>;
using ChiSquared = boost::math::chi_squared_distribution<double, Policy>;
using FisherF = boost::math::fisher_f_distribution<double, Policy>;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

bool valid_probability(double p) {
    return p >= 0.0 && p <= 1.0;
}  // false for NaN
// Infinity passes this test, so each caller has to deal with infinite degrees of freedom itself.
bool valid_df(double df) {
    return df > 0.0;
}  // false for NaN

}  // namespace

double normal_cdf(double z) {
    if (std::isnan(z)) return nan_value;
    return boost::math::cdf(Normal{}, z);
}

double normal_upper_tail(double z) {
    if (std::isnan(z)) return nan_value;
    return boost::math::cdf(boost::math::complement(Normal{}, z));
}

double normal_quantile(double p) {
    if (!valid_probability(p)) return nan_value;
    if (p == 0.0) return -inf_value;
    if (p == 1.0) return inf_value;
    return boost::math::quantile(Normal{}, p);
}

double normal_upper_quantile(double p) {
    if (!valid_probability(p)) return nan_value;
    // The signs are the reverse of normal_quantile: nothing lies above +inf, and everything lies
    // above -inf.
    if (p == 0.0) return inf_value;
    if (p == 1.0) return -inf_value;
    return boost::math::quantile(boost::math::complement(Normal{}, p));
}

// Half of the probability left over goes to each side. For confidence 0.95, p is 0.025 and the
// quantile about 1.96, so loc 10 and scale 2 give about 6.08 to 13.92. Confidence 1 with a
// positive scale gives an infinite interval, and confidence above 1 makes p negative and both ends
// NaN.
Interval normal_interval(double confidence, double loc, double scale) {
    const double half = normal_upper_quantile((1.0 - confidence) / 2.0) * scale;
    return {loc - half, loc + half};
}

double t_cdf(double t, double df) {
    if (std::isnan(t) || !valid_df(df)) return nan_value;
    // Student's t tends to the standard normal as the degrees of freedom grow, so the limit is
    // taken from there.
    if (std::isinf(df)) return normal_cdf(t);
    return boost::math::cdf(StudentT{df}, t);
}

double t_upper_tail(double t, double df) {
    if (std::isnan(t) || !valid_df(df)) return nan_value;
    if (std::isinf(df)) return normal_upper_tail(t);
    return boost::math::cdf(boost::math::complement(StudentT{df}, t));
}

double t_quantile(double p, double df) {
    if (!valid_probability(p) || !valid_df(df)) return nan_value;
    if (p == 0.0) return -inf_value;
    if (p == 1.0) return inf_value;
    if (std::isinf(df)) return normal_quantile(p);
    return boost::math::quantile(StudentT{df}, p);
}

double t_upper_quantile(double p, double df) {
    if (!valid_probability(p) || !valid_df(df)) return nan_value;
    if (p == 0.0) return inf_value;
    if (p == 1.0) return -inf_value;
    if (std::isinf(df)) return normal_upper_quantile(p);
    return boost::math::quantile(boost::math::complement(StudentT{df}, p));
}

// Built like normal_interval but wider for small df: at confidence 0.95 and df 10 the quantile is
// about 2.228 instead of 1.96. An invalid df makes both ends NaN.
Interval t_interval(double confidence, double df, double loc, double scale) {
    const double half = t_upper_quantile((1.0 - confidence) / 2.0, df) * scale;
    return {loc - half, loc + half};
}

double chi2_cdf(double x, double df) {
    // Infinite df gives NaN here, unlike in the t functions: the chi-square mean equals df, so no
    // fixed curve is approached.
    if (std::isnan(x) || !valid_df(df) || std::isinf(df)) return nan_value;
    // The distribution has no mass below zero, so a statistic that rounding has pushed to -1e-17
    // gives 0 and not a domain error.
    if (x <= 0.0) return 0.0;
    if (std::isinf(x)) return 1.0;
    return boost::math::cdf(ChiSquared{df}, x);
}

double chi2_upper_tail(double x, double df) {
    if (std::isnan(x) || !valid_df(df) || std::isinf(df)) return nan_value;
    // Mirrors chi2_cdf: at or below zero the whole distribution lies above x.
    if (x <= 0.0) return 1.0;
    if (std::isinf(x)) return 0.0;
    return boost::math::cdf(boost::math::complement(ChiSquared{df}, x));
}

double f_cdf(double x, double df1, double df2) {
    // Both degrees of freedom must be positive and finite; one bad value is enough for NaN.
    if (std::isnan(x) || !valid_df(df1) || !valid_df(df2) || std::isinf(df1) || std::isinf(df2)) return nan_value;
    if (x <= 0.0) return 0.0;
    if (std::isinf(x)) return 1.0;
    return boost::math::cdf(FisherF{df1, df2}, x);
}

double f_upper_tail(double x, double df1, double df2) {
    if (std::isnan(x) || !valid_df(df1) || !valid_df(df2) || std::isinf(df1) || std::isinf(df2)) return nan_value;
    if (x <= 0.0) return 1.0;
    if (std::isinf(x)) return 0.0;
    // df1 belongs to the numerator and df2 to the denominator, and swapping them changes the
    // result.
    return boost::math::cdf(boost::math::complement(FisherF{df1, df2}, x));
}

}  // namespace vantric
