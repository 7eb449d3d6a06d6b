#pragma once
// Probability distributions used across the engine and the calculator: standard normal,
// Student's t (real degrees of freedom), chi-square and F. All wrap Boost.Math.
//
// Upper tails are computed directly as complements, never as 1 - cdf, so that a large statistic
// reports a tiny probability instead of an exact 0. Out-of-range arguments (a probability outside
// [0, 1], non-positive degrees of freedom, NaN) give NaN rather than throwing; quantiles at 0 and 1
// give -inf and +inf.

namespace vantric {

struct Interval {
    double lower = 0.0;
    double upper = 0.0;
};

// Standard normal.
double normal_cdf(double z);             // Phi(z)
double normal_upper_tail(double z);      // 1 - Phi(z)
double normal_quantile(double p);        // Phi^-1(p)
double normal_upper_quantile(double p);  // Phi^-1(1 - p), accurate for tiny p
// Central `confidence` interval of the normal distribution with location `loc` and scale `scale`.
Interval normal_interval(double confidence, double loc = 0.0, double scale = 1.0);

// Student's t with `df` > 0 degrees of freedom (fractional allowed; +inf means normal).
double t_cdf(double t, double df);
double t_upper_tail(double t, double df);
double t_quantile(double p, double df);
double t_upper_quantile(double p, double df);
Interval t_interval(double confidence, double df, double loc = 0.0, double scale = 1.0);

// Chi-square with `df` > 0 degrees of freedom.
double chi2_cdf(double x, double df);
double chi2_upper_tail(double x, double df);

// F with `df1`, `df2` > 0 degrees of freedom.
double f_cdf(double x, double df1, double df2);
double f_upper_tail(double x, double df1, double df2);

}  // namespace vantric
