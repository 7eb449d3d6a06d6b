#include "core/stats/tau2.h"

#include <array>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <utility>

namespace vantric {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The weighted least-squares fit of y on X with weights w, and the traces of the residual-maker
// P = W - W X A^-1 X'W (A = X'WX) that the estimators need, all without an n x n matrix:
//   P y = W r, r = y - X b, so y'Py = sum w r² and y'PPy = sum (w r)²;
//   tr(P) = sum w - tr(A^-1 X'W²X);
//   tr(PP) = sum w² - 2 tr(A^-1 X'W³X) + tr((A^-1 X'W²X)²).
// A and the products are scaled by D = diag(A)^-1/2 before the solve, as pooled_variance.cpp
// does: tr((DAD)^-1 DCD) = tr(A^-1 C), and a moderator in large units (a year, a sample size)
// would otherwise cost the solve half its digits.
struct WeightedFit {
    bool valid = false;
    Eigen::VectorXd b;       // coefficients
    double q = 0.0;          // sum w r², the generalized Q
    double qq = 0.0;         // sum (w r)² = y'PPy
    double sum_w = 0.0;      // sum w = tr(W)
    double sum_w2 = 0.0;     // sum w²
    double trace_p = 0.0;    // tr(P)
    double trace_pp = 0.0;   // tr(PP)
    double log_det_a = 0.0;  // log det(X'WX), for the restricted likelihood
};

enum class FitNeeds : std::uint8_t { q, traces };

// The same for a design of one column (the mean alone, in the basic analysis and in every
// leave-one-out set and cumulative step): every matrix is a number, so two passes over the studies
// give everything without the temporaries of the general case.
WeightedFit weighted_fit_one_column(const Eigen::VectorXd& y, const Eigen::VectorXd& x, const Eigen::VectorXd& w,
                                    FitNeeds needs) {
    WeightedFit f;
    const Eigen::ArrayXd wx = w.array() * x.array();
    const double a = (wx * x.array()).sum();  // X'WX
    if (!(a > 0.0) || !std::isfinite(a)) return f;
    const double b = (wx * y.array()).sum() / a;
    f.b = Eigen::VectorXd::Constant(1, b);
    const Eigen::ArrayXd wr = w.array() * (y.array() - x.array() * b);
    f.q = (wr * (y.array() - x.array() * b)).sum();
    f.qq = wr.square().sum();
    f.sum_w = w.sum();
    f.valid = std::isfinite(f.q);
    if (needs == FitNeeds::q) return f;
    f.sum_w2 = w.squaredNorm();
    f.log_det_a = std::log(a);
    const double m2 = wx.square().sum() / a;                // A^-1 X'W²X
    const double m3 = (wx.square() * w.array()).sum() / a;  // A^-1 X'W³X
    f.trace_p = f.sum_w - m2;
    f.trace_pp = f.sum_w2 - 2.0 * m3 + m2 * m2;
    f.valid = f.valid && std::isfinite(f.trace_p) && std::isfinite(f.trace_pp) && std::isfinite(f.log_det_a);
    return f;
}

WeightedFit weighted_fit(const Eigen::VectorXd& y, const Eigen::MatrixXd& x, const Eigen::VectorXd& w, FitNeeds needs) {
    if (x.cols() == 1) return weighted_fit_one_column(y, x.col(0), w, needs);
    WeightedFit f;
    const Eigen::MatrixXd wx = w.asDiagonal() * x;
    const Eigen::MatrixXd a = x.transpose() * wx;
    const Eigen::VectorXd d = a.diagonal().cwiseAbs().cwiseSqrt().cwiseInverse();
    if (!d.allFinite()) return f;
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(d.asDiagonal() * a * d.asDiagonal());
    if (ldlt.info() != Eigen::Success || !ldlt.isPositive()) return f;
    f.b = d.asDiagonal() * ldlt.solve(d.asDiagonal() * (wx.transpose() * y));
    const Eigen::VectorXd r = y - x * f.b;
    const Eigen::VectorXd wr = w.cwiseProduct(r);
    f.q = wr.dot(r);
    f.qq = wr.squaredNorm();
    f.sum_w = w.sum();
    f.valid = std::isfinite(f.q);
    if (needs == FitNeeds::q) return f;
    f.sum_w2 = w.squaredNorm();
    // log det A = log det(DAD) - 2 sum log d.
    f.log_det_a = ldlt.vectorD().array().log().sum() - 2.0 * d.array().log().sum();
    const Eigen::MatrixXd b2 = wx.transpose() * wx;                               // X'W²X
    const Eigen::MatrixXd b3 = wx.transpose() * (w.asDiagonal() * wx);            // X'W³X
    const Eigen::MatrixXd m2 = ldlt.solve(d.asDiagonal() * b2 * d.asDiagonal());  // similar to A^-1 X'W²X
    const Eigen::MatrixXd m3 = ldlt.solve(d.asDiagonal() * b3 * d.asDiagonal());
    f.trace_p = f.sum_w - m2.trace();
    f.trace_pp = f.sum_w2 - 2.0 * m3.trace() + (m2 * m2).trace();
    f.valid = f.valid && std::isfinite(f.trace_p) && std::isfinite(f.trace_pp) && std::isfinite(f.log_det_a);
    return f;
}

Eigen::VectorXd weights(const Eigen::VectorXd& v, double tau2) {
    return (v.array() + tau2).inverse().matrix();
}

double truncated(double tau2) {
    if (std::isnan(tau2)) return NaN;
    return tau2 > 0.0 ? tau2 : 0.0;
}

Tau2Estimate closed_form(double tau2) {
    return {.tau2 = truncated(tau2), .converged = std::isfinite(tau2), .iterations = 0};
}

// A bracket is narrow enough when its width is below the tolerance, relative once tau² passes 1
// (an absolute 1e-10 is below the spacing of doubles past 1e5).
bool narrow_enough(double a, double b, double tolerance) {
    return b - a <= tolerance * std::fmax(1.0, std::fabs(b));
}

// toms748 on [lo, hi] with f(lo), f(hi) of opposite signs, at most `budget` evaluations (counted
// into `evaluations`); NaN when f fails or the bracket does not narrow in time.
template <class F>
double bracketed_root(F f, double lo, double hi, double f_lo, double f_hi, double tolerance, std::uintmax_t budget,
                      int& evaluations) {
    if (f_lo == 0.0) return lo;
    if (f_hi == 0.0) return hi;
    if (budget == 0) return NaN;
    auto narrow = [tolerance](double a, double b) { return narrow_enough(a, b, tolerance); };
    std::uintmax_t used = budget;
    try {
        const auto [a, b] = boost::math::tools::toms748_solve(f, lo, hi, f_lo, f_hi, narrow, used);
        evaluations += static_cast<int>(used);
        if (!narrow(a, b) || !std::isfinite(a) || !std::isfinite(b)) return NaN;
        return 0.5 * (a + b);
    } catch (const std::exception&) {
        // Boost reports a NaN from f or a lost bracket by throwing.
        evaluations += static_cast<int>(budget);
        return NaN;
    }
}

// Root of the decreasing function f(tau²) = Q(tau²) - target on tau² > 0, given f(0) > 0. The
// bracket grows by doubling from `scale`. `evaluations` counts every Q computed.
struct Root {
    double tau2 = NaN;
    bool converged = false;
};

Root generalized_q_root(const Eigen::VectorXd& y, const Eigen::VectorXd& v, const Eigen::MatrixXd& x, double target,
                        double scale, const Tau2Control& control, int& evaluations) {
    bool failed = false;
    auto f = [&](double tau2) {
        ++evaluations;
        const WeightedFit fit = weighted_fit(y, x, weights(v, tau2), FitNeeds::q);
        if (!fit.valid) failed = true;
        return fit.valid ? fit.q - target : NaN;
    };
    double lo = 0.0;
    double hi = scale;
    double f_lo = f(lo);
    double f_hi = f(hi);
    // Q falls like 1/tau² for large tau², so a finite bracket always exists for a positive target;
    // 1100 doublings reach past the largest double.
    for (int doubling = 0; f_hi > 0.0 && doubling < 1100 && !failed; ++doubling) {
        lo = hi;
        f_lo = f_hi;
        hi *= 2.0;
        f_hi = f(hi);
    }
    if (failed || !(f_lo > 0.0) || f_hi > 0.0 || !std::isfinite(hi)) return {};
    int ignored = 0;  // f counts its own evaluations
    const double root = bracketed_root(f, lo, hi, f_lo, f_hi, control.tolerance, 200, ignored);
    if (failed || std::isnan(root)) return {};
    return {root, true};
}

// The scale the root search's bracket starts from: the spread of the effects, at least 1.
double bracket_scale(const Eigen::VectorXd& y) {
    const double n = static_cast<double>(y.size());
    const double variance = (y.array() - y.mean()).square().sum() / std::fmax(1.0, n - 1.0);
    return std::isfinite(variance) ? std::fmax(1.0, variance) : 1.0;
}

// Paule and Mandel (1982), and the empirical Bayes estimator of Morris (1983), whose fixed point
// with moderators (Berkey et al. 1995) is the same equation: Q(tau²) = n - p, with Q the
// generalized Q of the random-effects fit. Q falls as tau² grows, so tau² is 0 when Q(0) is
// already at most n - p.
Tau2Estimate q_equals_df(const Eigen::VectorXd& y, const Eigen::VectorXd& v, const Eigen::MatrixXd& x,
                         const Tau2Control& control) {
    const double target = static_cast<double>(x.rows() - x.cols());
    const WeightedFit at_zero = weighted_fit(y, x, weights(v, 0.0), FitNeeds::q);
    if (!at_zero.valid) return {.tau2 = NaN, .converged = false, .iterations = 1};
    if (at_zero.q <= target) return {.tau2 = 0.0, .converged = true, .iterations = 1};
    int evaluations = 1;
    const Root root = generalized_q_root(y, v, x, target, bracket_scale(y), control, evaluations);
    return {.tau2 = root.converged ? root.tau2 : NaN, .converged = root.converged, .iterations = evaluations};
}

// Fixed-effects weights 1/v: Q_E and tr(P) of the moment estimators.
WeightedFit fixed_effects_fit(const Eigen::VectorXd& y, const Eigen::VectorXd& v, const Eigen::MatrixXd& x) {
    return weighted_fit(y, x, weights(v, 0.0), FitNeeds::traces);
}

// Hedges (1983), with moderators Raudenbush (2009): the residual sum of squares of the unweighted
// fit less its expectation without heterogeneity, tr(P V) with P = I - X (X'X)^-1 X',
// over n - p. tr(PV) = sum v - tr((X'X)^-1 X'VX).
double hedges(const Eigen::VectorXd& y, const Eigen::VectorXd& v, const Eigen::MatrixXd& x) {
    const Eigen::VectorXd ones = Eigen::VectorXd::Ones(y.size());
    const WeightedFit ols = weighted_fit(y, x, ones, FitNeeds::q);
    if (!ols.valid) return NaN;
    const Eigen::MatrixXd a = x.transpose() * x;
    const Eigen::VectorXd d = a.diagonal().cwiseSqrt().cwiseInverse();
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(d.asDiagonal() * a * d.asDiagonal());
    const Eigen::MatrixXd xvx = x.transpose() * (v.asDiagonal() * x);
    const double trace_pv = v.sum() - ldlt.solve(d.asDiagonal() * xvx * d.asDiagonal()).trace();
    return (ols.q - trace_pv) / static_cast<double>(x.rows() - x.cols());
}

// Maximum likelihood and restricted maximum likelihood by Fisher scoring (Harville 1977;
// Viechtbauer 2005). Score over expected information in tau²:
//   ML:   step (y'PPy - tr W) / tr(W²)
//   REML: step (y'PPy - tr P) / tr(PP)
// Log-likelihoods up to constants:
//   ML:   -1/2 sum log(v + tau²) - 1/2 y'Py
//   REML: -1/2 sum log(v + tau²) - 1/2 log det(X'WX) - 1/2 y'Py
// A step is halved while it would leave tau² negative or lower the likelihood. When the step
// points below zero and the score at zero points down too, the maximum lies on the boundary and
// the estimate is exactly 0 rather than a value halving its way towards it. With few studies the
// expected information can fall well short of the observed, and the steps then overshoot and
// oscillate about the maximum, shrinking by only a few percent each; so once two iterates' scores
// differ in sign the maximum is bracketed, and a bracketed root search of the score finishes
// within the same budget of evaluations. Where it falls short of the observed the other way, the
// steps stay on one side and shrink as slowly, and a secant step speeds them up.
Tau2Estimate fisher_scoring(bool restricted, const Eigen::VectorXd& y, const Eigen::VectorXd& v,
                            const Eigen::MatrixXd& x, const Tau2Control& control) {
    auto step = [restricted](const WeightedFit& f) {
        return restricted ? (f.qq - f.trace_p) / f.trace_pp : (f.qq - f.sum_w) / f.sum_w2;
    };
    auto log_likelihood = [restricted, &v](const WeightedFit& f, double tau2) {
        double ll = -0.5 * (v.array() + tau2).log().sum() - 0.5 * f.q;
        if (restricted) ll -= 0.5 * f.log_det_a;
        return ll;
    };
    auto fit_at = [&](double tau2) { return weighted_fit(y, x, weights(v, tau2), FitNeeds::traces); };
    const Tau2Estimate failed{.tau2 = NaN, .converged = false, .iterations = control.max_iterations};

    // Start from the Hedges estimate, which needs no iteration and is never far off.
    double tau2 = truncated(hedges(y, v, x));
    if (!std::isfinite(tau2)) return {.tau2 = NaN, .converged = false, .iterations = 0};
    WeightedFit fit = fit_at(tau2);
    if (!fit.valid) return {.tau2 = NaN, .converged = false, .iterations = 0};
    double ll = log_likelihood(fit, tau2);
    double previous_tau2 = NaN;
    double previous_step = NaN;
    for (int iteration = 1; iteration <= control.max_iterations; ++iteration) {
        double delta = step(fit);
        if (!std::isfinite(delta)) return failed;
        if (std::isfinite(previous_step) && (delta > 0.0) != (previous_step > 0.0) && delta != 0.0) {
            // The step has the sign of the score, since the information is positive.
            auto score = [&](double t) {
                const WeightedFit f = fit_at(t);
                return f.valid ? step(f) : NaN;
            };
            const bool up = previous_tau2 < tau2;
            int evaluations = iteration - 1;
            const double root =
                bracketed_root(score, up ? previous_tau2 : tau2, up ? tau2 : previous_tau2, up ? previous_step : delta,
                               up ? delta : previous_step, control.tolerance,
                               static_cast<std::uintmax_t>(control.max_iterations - iteration + 1), evaluations);
            if (std::isnan(root)) return {.tau2 = tau2, .converged = false, .iterations = control.max_iterations};
            return {.tau2 = root, .converged = true, .iterations = evaluations};
        }
        if (tau2 + delta < 0.0) {
            const WeightedFit at_zero = fit_at(0.0);
            if (at_zero.valid && step(at_zero) <= 0.0) return {.tau2 = 0.0, .converged = true, .iterations = iteration};
        }
        // When successive steps keep the same direction but shrink slowly, the secant through the
        // last two steps points past the Fisher step to where the score vanishes; take it when it
        // lengthens the step, at most 20 times. An overshoot then brackets the maximum above.
        if (std::isfinite(previous_step) && previous_step != delta) {
            const double secant = -delta * (tau2 - previous_tau2) / (delta - previous_step);
            const double ratio = secant / delta;
            previous_tau2 = tau2;
            previous_step = delta;
            if (ratio > 1.0 && ratio <= 20.0) delta = secant;
        } else {
            previous_tau2 = tau2;
            previous_step = delta;
        }
        // At most 60 halvings: past that the step is below the rounding of tau².
        WeightedFit candidate;
        double candidate_ll = NaN;
        for (int halving = 0; halving <= 60; ++halving, delta *= 0.5) {
            if (tau2 + delta < 0.0) continue;
            candidate = fit_at(tau2 + delta);
            if (!candidate.valid) continue;
            candidate_ll = log_likelihood(candidate, tau2 + delta);
            if (candidate_ll >= ll - 1e-12 * std::fabs(ll)) break;
        }
        if (!candidate.valid) return failed;
        tau2 += delta;
        fit = std::move(candidate);
        ll = candidate_ll;
        if (std::fabs(delta) < control.tolerance) return {.tau2 = tau2, .converged = true, .iterations = iteration};
    }
    return {.tau2 = tau2, .converged = false, .iterations = control.max_iterations};
}

}  // namespace

std::string_view tau2_method_code(Tau2Method method) {
    switch (method) {
        case Tau2Method::DL: return "dl";
        case Tau2Method::HE: return "he";
        case Tau2Method::HS: return "hs";
        case Tau2Method::SJ: return "sj";
        case Tau2Method::ML: return "ml";
        case Tau2Method::REML: return "reml";
        case Tau2Method::EB: return "eb";
        case Tau2Method::PM: return "pm";
    }
    return "dl";
}

std::optional<Tau2Method> tau2_method_from_code(std::string_view code) {
    for (const Tau2Method m : TAU2_METHODS)
        if (tau2_method_code(m) == code) return m;
    return std::nullopt;
}

Tau2Estimate estimate_tau2(Tau2Method method, const Eigen::VectorXd& y, const Eigen::VectorXd& v,
                           const Eigen::MatrixXd& x, const Tau2Control& control) {
    const double df = static_cast<double>(x.rows() - x.cols());
    switch (method) {
        case Tau2Method::DL: {
            // DerSimonian and Laird (1986), with moderators Raudenbush (2009):
            // (Q_E - (n - p)) / tr(P), fixed-effects weights.
            const WeightedFit f = fixed_effects_fit(y, v, x);
            return f.valid ? closed_form((f.q - df) / f.trace_p) : closed_form(NaN);
        }
        case Tau2Method::HE: return closed_form(hedges(y, v, x));
        case Tau2Method::HS: {
            // Hunter and Schmidt (2004), with moderators as in Viechtbauer (2005):
            // (Q_E - n) / sum w, fixed-effects weights.
            const WeightedFit f = fixed_effects_fit(y, v, x);
            return f.valid ? closed_form((f.q - static_cast<double>(x.rows())) / f.sum_w) : closed_form(NaN);
        }
        case Tau2Method::SJ: {
            // Sidik and Jonkman (2005): from the start value tau0² = sum (y - mean y)² / n, one step
            // tau0² Q(tau0²) / (n - p), Q with weights 1 / (v + tau0²).
            const double n = static_cast<double>(y.size());
            const double tau0 = (y.array() - y.mean()).square().sum() / n;
            if (!std::isfinite(tau0)) return closed_form(NaN);
            const WeightedFit f = weighted_fit(y, x, weights(v, tau0), FitNeeds::q);
            return f.valid ? closed_form(tau0 * f.q / df) : closed_form(NaN);
        }
        case Tau2Method::ML: return fisher_scoring(false, y, v, x, control);
        case Tau2Method::REML: return fisher_scoring(true, y, v, x, control);
        case Tau2Method::EB:
        case Tau2Method::PM: return q_equals_df(y, v, x, control);
    }
    return closed_form(NaN);
}

Tau2Interval tau2_q_profile(const Eigen::VectorXd& y, const Eigen::VectorXd& v, const Eigen::MatrixXd& x, double alpha,
                            const Tau2Control& control) {
    const Tau2Interval failed{NaN, NaN, false};
    const double df = static_cast<double>(x.rows() - x.cols());
    if (!(df > 0.0) || !(alpha > 0.0 && alpha < 1.0)) return failed;
    const boost::math::chi_squared chi2(df);
    // Viechtbauer (2007): Q(tau²) falls from Q(0) towards 0, so each limit is the one root of
    // Q(tau²) = its quantile, or 0 when Q(0) already lies below that quantile.
    const std::array<double, 2> targets = {boost::math::quantile(chi2, 1.0 - alpha / 2.0),
                                           boost::math::quantile(chi2, alpha / 2.0)};
    const WeightedFit at_zero = weighted_fit(y, x, weights(v, 0.0), FitNeeds::q);
    if (!at_zero.valid) return failed;
    std::array<double, 2> limits = {0.0, 0.0};
    const double scale = bracket_scale(y);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (at_zero.q <= targets[i]) continue;
        int evaluations = 0;
        const Root root = generalized_q_root(y, v, x, targets[i], scale, control, evaluations);
        if (!root.converged) return failed;
        limits[i] = root.tau2;
    }
    return {limits[0], limits[1], true};
}

double typical_within_variance(const Eigen::VectorXd& v, const Eigen::MatrixXd& x) {
    const WeightedFit f = weighted_fit(Eigen::VectorXd::Zero(v.size()), x, weights(v, 0.0), FitNeeds::traces);
    if (!f.valid) return NaN;
    return static_cast<double>(x.rows() - x.cols()) / f.trace_p;
}

// Higgins and Thompson (2002): I² and H² as functions of tau² and the typical within-study
// variance, so that the tau² interval carries over to both.
HeterogeneityFromTau2 heterogeneity_from_tau2(double tau2, const Tau2Interval& interval, double s2) {
    auto i2 = [s2](double t) { return 100.0 * t / (t + s2); };
    auto h2 = [s2](double t) { return t / s2 + 1.0; };
    return {.i2 = i2(tau2),
            .i2_lower = i2(interval.lower),
            .i2_upper = i2(interval.upper),
            .h2 = h2(tau2),
            .h2_lower = h2(interval.lower),
            .h2_upper = h2(interval.upper)};
}

double knapp_hartung_factor(const Eigen::VectorXd& y, const Eigen::VectorXd& v, const Eigen::MatrixXd& x, double tau2) {
    const WeightedFit f = weighted_fit(y, x, weights(v, tau2), FitNeeds::q);
    if (!f.valid) return NaN;
    return f.q / static_cast<double>(x.rows() - x.cols());
}

}  // namespace vantric
