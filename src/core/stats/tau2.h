#pragma once
// Between-study variance (tau²) of a weighted linear model y = X b + u + e, u ~ N(0, tau²),
// e ~ N(0, V) with V = diag(v): eight estimators, the Q-profile interval of tau², I² and H² from
// tau², and the Knapp-Hartung scale of the coefficients' variances. The intercept-only model (X
// one column of ones) is the basic analysis. Nothing here forms an n x n matrix: every quantity is
// a sum over studies or a p x p solve, so 100,000 studies cost a few passes each.

#include <Eigen/Dense>

#include "core/stats/tau2_records.h"

namespace vantric {

struct Tau2Control {
    int max_iterations = 100;  // Fisher scoring steps (ML, REML)
    // On the change of tau² between scoring steps, and on the root search's bracket width
    // (relative once tau² passes 1, where an absolute 1e-10 would be finer than a double's spacing).
    double tolerance = 1e-10;
};

struct Tau2Estimate {
    double tau2 = 0.0;      // truncated at zero; meaningless when !converged
    bool converged = true;  // false: the iterations ran out (ML, REML) or the root search failed (PM, EB)
    int iterations = 0;     // Fisher scoring steps or root-search evaluations; 0 for closed forms
};

// `x` is n x p with full column rank (callers reject singular designs first), n > p, every v > 0.
Tau2Estimate estimate_tau2(Tau2Method method, const Eigen::VectorXd& y, const Eigen::VectorXd& v,
                           const Eigen::MatrixXd& x, const Tau2Control& control = {});

// Q-profile interval (Viechtbauer 2007): the tau² at which the generalized Q statistic
// sum (y - X b(tau²))² / (v + tau²) equals the chi-square quantiles with n - p degrees of freedom
// (1 - alpha/2 for the lower limit, alpha/2 for the upper). A limit whose quantile Q(0) already
// falls below is 0.
Tau2Interval tau2_q_profile(const Eigen::VectorXd& y, const Eigen::VectorXd& v, const Eigen::MatrixXd& x, double alpha,
                            const Tau2Control& control = {});

// The typical within-study variance s² = (n - p) / tr(P), P the fixed-effects residual-maker
// W - W X (X'WX)^-1 X'W with W = diag(1/v) (Higgins and Thompson 2002, generalised to models).
double typical_within_variance(const Eigen::VectorXd& v, const Eigen::MatrixXd& x);

// I² = 100 tau² / (tau² + s²) (percent) and H² = (tau² + s²) / s², each with the limits that the
// tau² limits give.
HeterogeneityFromTau2 heterogeneity_from_tau2(double tau2, const Tau2Interval& interval, double s2);

// Knapp and Hartung (2003): the factor that scales the random-effects variances of the
// coefficients, sum w (y - X b)² / (n - p) with w = 1 / (v + tau²) and b the weighted fit.
// Not truncated at 1.
double knapp_hartung_factor(const Eigen::VectorXd& y, const Eigen::VectorXd& v, const Eigen::MatrixXd& x, double tau2);

}  // namespace vantric
