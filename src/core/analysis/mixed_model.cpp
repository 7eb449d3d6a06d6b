// Fitting the linear mixed model: the choice of solver, the maximisation over the variance
// components (average-information Newton steps on log sigma^2 with a line search; components that
// reach 0 leave the free set and come back only when the likelihood rises away from 0), the
// profile-likelihood intervals, the likelihood-ratio tests and the information criteria.

#include "core/analysis/mixed_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>

#include <boost/math/distributions/chi_squared.hpp>

#include "core/analysis/mixed_model_internal.h"
#include "core/analysis/parallel_blocks.h"

namespace vantric {

namespace mixed_detail {

// Distance of each node from its root. The walk goes up from a node until it meets a known depth
// or passes the root, then unwinds the path adding branch lengths, so shared ancestors are worked
// out once. With root 0, node 1 below it at length 2 and node 2 below that at length 3, the depths
// are 0, 2 and 5. A root's own length is ignored.
std::vector<double> node_depths(const MixedTree& tree) {
    const std::size_t n = tree.parent.size();
    std::vector<double> depth(n, std::numeric_limits<double>::quiet_NaN());
    std::vector<int> path;
    for (std::size_t start = 0; start < n; ++start) {
        int node = static_cast<int>(start);
        while (node >= 0 && std::isnan(depth[node])) {
            path.push_back(node);
            node = tree.parent[node];
        }
        double base = node >= 0 ? depth[node] : 0.0;
        while (!path.empty()) {
            const int at = path.back();
            path.pop_back();
            if (tree.parent[at] < 0) {
                depth[at] = 0.0;
            } else {
                base += tree.length[at];
                depth[at] = base;
            }
            base = depth[at];
        }
    }
    return depth;
}

// Groups rows whose sampling errors are correlated, so that V can be factored one block at a time.
// With rho 0, or without a cluster number for each row, every row is its own block, as is a row
// with a negative number. Clusters {5, -1, 5} give the blocks {0, 2} and {1}, in order of first
// appearance.
std::vector<std::vector<int>> sampling_blocks(const SamplingCovariance& sampling, int k) {
    std::vector<std::vector<int>> blocks;
    const bool clustered = sampling.rho != 0.0 && static_cast<int>(sampling.cluster.size()) == k;
    if (!clustered) {
        blocks.reserve(k);
        for (int i = 0; i < k; ++i) blocks.push_back({i});
        return blocks;
    }
    std::vector<int> index_of;  // cluster number -> block
    for (int i = 0; i < k; ++i) {
        const int c = sampling.cluster[i];
        if (c < 0) {
            blocks.push_back({i});
            continue;
        }
        if (static_cast<std::size_t>(c) >= index_of.size()) index_of.resize(c + 1, -1);
        if (index_of[c] < 0) {
            index_of[c] = static_cast<int>(blocks.size());
            blocks.emplace_back();
        }
        blocks[index_of[c]].push_back(i);
    }
    return blocks;
}

// The part of the log-likelihood that does not depend on the variance components. REML counts k -
// p observations and adds half of log|X'X|, read off the Cholesky diagonal as twice the sum of its
// logs; this needs X of full column rank.
double loglik_constant(const MixedModelInput& input) {
    const double k = static_cast<double>(input.y.size());
    const double p = static_cast<double>(input.x.cols());
    const double log2pi = std::log(2.0 * std::numbers::pi);
    if (input.method == MixedMethod::ml) return -0.5 * k * log2pi;
    Eigen::LLT<Eigen::MatrixXd> xtx(input.x.transpose() * input.x);
    double logdet = 0.0;
    for (int i = 0; i < input.x.cols(); ++i) logdet += 2.0 * std::log(xtx.matrixL()(i, i));
    return -0.5 * (k - p) * log2pi + 0.5 * logdet;
}

}  // namespace mixed_detail

namespace {

using mixed_detail::Evaluation;
using mixed_detail::Evaluator;

// Without a progress object a fit cannot be stopped.
bool stop_requested(const MixedModelOptions& options) {
    return options.progress != nullptr && options.progress->stop_requested();
}

// Result of one maximisation. `ok` means the starting point could be evaluated; `converged` is
// separate, so a usable point may still be unconverged. A component on the boundary is exactly 0
// in `sigma2`, which later code tests with ==.
struct Optimum {
    bool ok = false;
    bool converged = false;
    int iterations = 0;
    Eigen::VectorXd sigma2;
    Eigen::VectorXd gradient;  // at the optimum; fixed components' too, where above 0
    double loglik = -std::numeric_limits<double>::infinity();
};

// Maximises the log-likelihood over the components not in `fixed` (those keep their values in
// `start`), each >= 0.
class Maximiser {
public:
    // The evaluator and options are held by reference and must outlive this object. `scale` is the
    // size of a typical variance: the thresholds for dropping and releasing components are
    // fractions of it.
    Maximiser(Evaluator& evaluator, double scale, const MixedModelOptions& options)
        : evaluator_(evaluator), scale_(scale), options_(options) {}

    // Alternates newton(), which may drop components to 0, with a test of whether any dropped one
    // should return. The number of rounds is bounded (8 for three components), so a component that
    // keeps leaving and returning cannot loop forever.
    Optimum run(const Eigen::VectorXd& start, const std::vector<bool>& fixed) {
        const int m = static_cast<int>(start.size());
        Optimum out;
        out.sigma2 = start;
        const double zero_below = 1e-10 * scale_;
        std::vector<bool> free(m);
        for (int j = 0; j < m; ++j) {
            // Steps are taken on log sigma^2, which cannot move away from 0, so a component
            // starting at or below the threshold is set to exactly 0 and left out of the free set.
            free[j] = !fixed[j] && start[j] > zero_below;
            if (!fixed[j] && !free[j]) out.sigma2[j] = 0.0;
        }
        for (int round = 0; round < 2 * m + 2; ++round) {
            if (!newton(out, free)) return out;
            // A component held at 0 comes back when the likelihood rises away from 0.
            bool released = false;
            for (int j = 0; j < m; ++j) {
                if (fixed[j] || free[j]) continue;
                Eigen::VectorXd trial = out.sigma2;
                // The trial is a small positive value, 1e-4 of the scale. It must beat the current
                // likelihood by more than rounding: at a log-likelihood of -50 the margin is about
                // 5e-9. Each accepted release is the base of the next trial.
                trial[j] = 1e-4 * scale_;
                const Evaluation e = evaluator_.evaluate(trial, false);
                if (e.ok && e.loglik > out.loglik + 1e-10 * (1.0 + std::abs(out.loglik))) {
                    out.sigma2 = trial;
                    out.loglik = e.loglik;
                    free[j] = true;
                    released = true;
                }
            }
            if (!released) return out;
        }
        return out;
    }

private:
    // Climbs over the free components, updating `out` and `free` in place. Returns false when the
    // first evaluation fails or a stop is requested, which makes run() return at once. Using up
    // the 500 iterations returns true with `converged` still false.
    bool newton(Optimum& out, std::vector<bool>& free) {
        const int m = static_cast<int>(out.sigma2.size());
        const double zero_below = 1e-10 * scale_;
        out.converged = false;
        Evaluation e = evaluator_.evaluate(out.sigma2, true);
        if (!e.ok) return false;
        out.ok = true;
        out.loglik = e.loglik;
        out.gradient = e.gradient;
        for (int iteration = 0; iteration < 500; ++iteration) {
            if (stop_requested(options_)) return false;
            ++out.iterations;
            std::vector<int> at;
            for (int j = 0; j < m; ++j) {
                if (free[j]) at.push_back(j);
            }
            const int n = static_cast<int>(at.size());
            // Every component is fixed or at 0, so there is nothing left to maximise.
            if (n == 0) {
                out.converged = true;
                return true;
            }
            // Gradient and information on the log scale.
            Eigen::VectorXd g(n);
            Eigen::MatrixXd h(n, n);
            for (int a = 0; a < n; ++a) {
                // Chain rule for log sigma^2: the gradient is multiplied by sigma^2 and the
                // information by both variances. A variance of 0.5 with gradient 4 gives 2 on the
                // log scale.
                g[a] = out.sigma2[at[a]] * e.gradient[at[a]];
                for (int b = 0; b < n; ++b) {
                    h(a, b) = out.sigma2[at[a]] * out.sigma2[at[b]] * e.information(at[a], at[b]);
                }
            }
            Eigen::VectorXd step;
            Eigen::LDLT<Eigen::MatrixXd> ldlt(h);
            // A Newton step points uphill only when the information is positive definite.
            // Otherwise each gradient entry is divided by its own diagonal, with 1e-12 against
            // division by zero.
            if (ldlt.info() == Eigen::Success && ldlt.isPositive() && (ldlt.vectorD().array() > 0).all()) {
                step = ldlt.solve(g);
            } else {
                step = g.array() / (h.diagonal().array().abs() + 1e-12);
            }
            if (!step.allFinite()) step = g.cwiseSign();
            const double longest = step.cwiseAbs().maxCoeff();
            // Caps the change in any log variance at 3, a factor of about 20 per iteration, and
            // keeps the direction: a longest entry of 6 halves the whole step. `longest` keeps its
            // length from before the cap.
            if (longest > 3.0) step *= 3.0 / longest;
            // Both the step and the gradient must be tiny: a short step alone could come from very
            // large information rather than from a flat likelihood.
            if (longest < 1e-11 && g.cwiseAbs().maxCoeff() < 1e-6) {
                out.converged = true;
                return true;
            }
            // Line search: halve until the likelihood does not fall.
            double t = 1.0;
            Eigen::VectorXd trial;
            Evaluation te;
            bool accepted = false;
            // Near the optimum rounding can make an equally good point look slightly worse; at a
            // log-likelihood of -100 a fall of about 1e-11 is tolerated.
            const double slack = 1e-13 * (1.0 + std::abs(out.loglik));
            for (int half = 0; half < 40; ++half, t *= 0.5) {
                trial = out.sigma2;
                // Multiplying by an exponential keeps the variances from going negative. Values
                // under the threshold are then set to 0 before the evaluation, so the likelihood
                // that is compared belongs to the point that is stored.
                for (int a = 0; a < n; ++a) trial[at[a]] = out.sigma2[at[a]] * std::exp(t * step[a]);
                for (int a = 0; a < n; ++a) {
                    if (trial[at[a]] < zero_below) trial[at[a]] = 0.0;
                }
                te = evaluator_.evaluate(trial, true);
                if (te.ok && te.loglik >= out.loglik - slack) {
                    accepted = true;
                    break;
                }
            }
            if (!accepted) {
                // No ascent along the step: the optimum up to the likelihood's rounding.
                out.converged = g.cwiseAbs().maxCoeff() < 1e-4 * (1.0 + std::abs(out.loglik));
                return true;
            }
            bool dropped = false;
            for (int a = 0; a < n; ++a) {
                // Exact zeros come from the snap above. These components leave the free set until
                // run() tests them again.
                if (trial[at[a]] == 0.0) {
                    free[at[a]] = false;
                    dropped = true;
                }
            }
            out.sigma2 = trial;
            out.loglik = te.loglik;
            // The accepted trial was evaluated with derivatives, so the next iteration reuses its
            // gradient and information instead of evaluating the same point twice.
            e = std::move(te);
            out.gradient = e.gradient;
            // After a drop the remaining components face a different problem, so a short step does
            // not yet count as convergence.
            if (dropped) continue;
            if (t * longest < 1e-10) {
                out.converged = true;
                return true;
            }
        }
        return true;
    }

    Evaluator& evaluator_;
    double scale_;
    const MixedModelOptions& options_;
};

// Starting values: the residual variance of the fit with V alone, less the typical sampling
// variance, shared equally among the components.
Eigen::VectorXd start_values(const MixedModelInput& input) {
    // One equal start per term, from a weighted least-squares fit with weights 1/v.
    const int m = static_cast<int>(input.terms.size());
    const Eigen::VectorXd& v = input.sampling.v;
    const Eigen::VectorXd w = v.cwiseInverse();
    const Eigen::MatrixXd xw = input.x.transpose() * w.asDiagonal();
    const Eigen::VectorXd beta = (xw * input.x).ldlt().solve(xw * input.y);
    const Eigen::VectorXd r = input.y - input.x * beta;
    const double k = static_cast<double>(r.size());
    const double variance = k > 1 ? (r.array() - r.mean()).square().sum() / (k - 1) : 0.0;
    // The harmonic mean of the sampling variances: 0.1 and 0.3 give 0.15.
    const double typical = 1.0 / w.mean();
    // The floor keeps starts positive when the residuals vary less than sampling error explains.
    // With two terms, residual variance 0.05 and typical variance 0.15, the total is 0.002 and
    // each term starts at 0.001.
    const double total = std::max(0.001 * m, variance - typical);
    return Eigen::VectorXd::Constant(m, total / m);
}

// Cochran's Q_E of the fit with V alone: r' V^-1 r, V block-diagonal by cluster.
std::optional<double> residual_q(const MixedModelInput& input) {
    // Accumulates X'V^-1X, X'V^-1y and y'V^-1y over the independent blocks, so the full V is never
    // formed. There is no value when a block or X'V^-1X is not positive definite.
    const int k = static_cast<int>(input.y.size());
    const int p = static_cast<int>(input.x.cols());
    Eigen::MatrixXd xvx = Eigen::MatrixXd::Zero(p, p);
    Eigen::VectorXd xvy = Eigen::VectorXd::Zero(p);
    double yvy = 0.0;
    for (const auto& block : mixed_detail::sampling_blocks(input.sampling, k)) {
        const int n = static_cast<int>(block.size());
        Eigen::MatrixXd vb(n, n), xb(n, p);
        Eigen::VectorXd yb(n);
        for (int a = 0; a < n; ++a) {
            yb[a] = input.y[block[a]];
            xb.row(a) = input.x.row(block[a]);
            for (int b = 0; b < n; ++b) {
                const double va = input.sampling.v[block[a]], vb2 = input.sampling.v[block[b]];
                // Covariance within a cluster: variances 0.04 and 0.09 with rho 0.5 give 0.5 *
                // 0.06 = 0.03.
                vb(a, b) = a == b ? va : input.sampling.rho * std::sqrt(va * vb2);
            }
        }
        Eigen::LLT<Eigen::MatrixXd> llt(vb);
        if (llt.info() != Eigen::Success) return std::nullopt;
        const Eigen::MatrixXd vx = llt.solve(xb);
        const Eigen::VectorXd vy = llt.solve(yb);
        xvx += xb.transpose() * vx;
        xvy += xb.transpose() * vy;
        yvy += yb.dot(vy);
    }
    Eigen::LLT<Eigen::MatrixXd> llt(xvx);
    if (llt.info() != Eigen::Success) return std::nullopt;
    // Subtracting the part explained by the coefficients gives the residual quadratic form without
    // computing residuals. Rounding can push a near-perfect fit just below 0, hence the clamp.
    return std::max(0.0, yvy - xvy.dot(llt.solve(xvy)));
}

// -k/2 log(2 pi) - 1/2 log|V|: the saturated model's log-likelihood the ML deviance counts from.
std::optional<double> saturated_loglik(const MixedModelInput& input) {
    const int k = static_cast<int>(input.y.size());
    double logdet = 0.0;
    for (const auto& block : mixed_detail::sampling_blocks(input.sampling, k)) {
        const int n = static_cast<int>(block.size());
        Eigen::MatrixXd vb(n, n);
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                const double va = input.sampling.v[block[a]], vb2 = input.sampling.v[block[b]];
                vb(a, b) = a == b ? va : input.sampling.rho * std::sqrt(va * vb2);
            }
        }
        Eigen::LLT<Eigen::MatrixXd> llt(vb);
        if (llt.info() != Eigen::Success) return std::nullopt;
        // The determinant of a block is the squared product of its Cholesky diagonal; block
        // log-determinants add up because V is block-diagonal.
        for (int i = 0; i < n; ++i) logdet += 2.0 * std::log(llt.matrixL()(i, i));
    }
    return -0.5 * k * std::log(2.0 * std::numbers::pi) - 0.5 * logdet;
}

// The shapes the solvers rely on: one entry per row everywhere, levels in range, a tree for each
// phylogenetic term whose levels are nodes below its root at a positive depth.
bool well_formed(const MixedModelInput& input) {
    // The conditions on values are written as negated comparisons so that a NaN, which fails every
    // comparison, is refused too.
    const auto k = input.y.size();
    if (input.x.rows() != k || input.sampling.v.size() != k || !input.y.allFinite() || !input.x.allFinite() ||
        !(input.sampling.v.array() >= 0.0).all()) {
        return false;
    }
    if (!input.sampling.cluster.empty() && static_cast<Eigen::Index>(input.sampling.cluster.size()) != k) return false;
    for (const MixedTerm& term : input.terms) {
        // An observation term needs no level map, so none of the checks below apply to it.
        if (term.kind == MixedTerm::Kind::observation) continue;
        if (static_cast<Eigen::Index>(term.level.size()) != k || term.levels <= 0) return false;
        for (int l : term.level) {
            if (l < 0 || l >= term.levels) return false;
        }
        if (term.kind != MixedTerm::Kind::phylogenetic) continue;
        if (term.tree == nullptr || static_cast<int>(term.level_node.size()) != term.levels) return false;
        const MixedTree& tree = *term.tree;
        const int n = static_cast<int>(tree.parent.size());
        if (static_cast<int>(tree.length.size()) != n) return false;
        for (int node = 0; node < n; ++node) {
            // A negative parent marks a root, whose branch length is not checked. Zero-length
            // branches are allowed here, but the depth test below still refuses a level lying at
            // depth 0.
            if (tree.parent[node] >= n || (tree.parent[node] >= 0 && !(tree.length[node] >= 0.0))) return false;
        }
        const std::vector<double> depth = mixed_detail::node_depths(tree);
        for (int node : term.level_node) {
            if (node < 0 || node >= n || !(depth[node] > 0.0) || !std::isfinite(depth[node])) return false;
        }
    }
    return true;
}

// Rank from a column-pivoted QR: pivots under 1e-10 of the largest count as zero, so nearly
// collinear columns are refused as well as exact copies. A design with no columns, or with more
// columns than rows, fails at once.
bool full_rank(const Eigen::MatrixXd& x) {
    if (x.cols() == 0 || x.rows() < x.cols()) return false;
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(x);
    qr.setThreshold(1e-10);
    return qr.rank() == x.cols();
}

// An explicit choice wins. Otherwise 200 rows still use the dense solver and 201 the sparse one;
// fit_mixed_model also relies on this choice to set its number of workers.
MixedSolver chosen_solver(const MixedModelInput& input, MixedSolver asked) {
    if (asked != MixedSolver::automatic) return asked;
    return input.y.size() <= 200 ? MixedSolver::dense : MixedSolver::sparse;
}

std::unique_ptr<Evaluator> make_evaluator(const MixedModelInput& input, MixedSolver solver) {
    if (chosen_solver(input, solver) == MixedSolver::dense) return mixed_detail::make_dense_evaluator(input);
    return mixed_detail::make_sparse_evaluator(input);
}

// The profile-likelihood limits of component j.
// A root of f in [lo, hi] (f(lo) and f(hi) of opposite signs): Newton steps from the better end,
// a bisection whenever a step leaves the bracket or does not halve |f|. `f` gives the value and
// the derivative.
template <class F>
double bracketed_root(F f, double lo, double hi, double f_lo, double f_hi, bool& failed) {
    // The end nearer to the root is evaluated again because the caller passes only its value, and
    // the first Newton step needs the derivative. `failed` is shared with `f`, which sets it when
    // an inner fit fails; the loop then ends and the caller must discard the returned value.
    double x = std::abs(f_lo) < std::abs(f_hi) ? lo : hi;
    auto [fx, dx] = f(x);
    bool bisect = false;
    for (int iteration = 0; iteration < 100 && !failed; ++iteration) {
        double next = x - fx / dx;
        // A zero derivative makes the Newton point infinite or NaN, which also leads to the
        // midpoint.
        if (bisect || !std::isfinite(next) || next <= std::min(lo, hi) || next >= std::max(lo, hi)) {
            next = 0.5 * (lo + hi);
        }
        const auto [fn, dn] = f(next);
        // The new point replaces the end with the same sign, so the root stays between lo and hi.
        if ((fn > 0.0) == (f_lo > 0.0)) {
            lo = next;
            f_lo = fn;
        } else {
            hi = next;
            f_hi = fn;
        }
        const double moved = std::abs(next - x);
        // If |f| fell only from 4 to 3, more than half remains and the next step bisects; a fall
        // to 1 allows another Newton step.
        bisect = std::abs(fn) > 0.5 * std::abs(fx);
        x = next;
        fx = fn;
        dx = dn;
        if (fn == 0.0 || moved <= 1e-11 * std::max(std::abs(x), 1e-300) || std::abs(hi - lo) <= 1e-13 * std::abs(x)) {
            break;
        }
    }
    return x;
}

// The profile-likelihood limits of component j: root searches on the profile, whose slope at
// each point is the likelihood's gradient in that component at the inner optimum.
void profile_limits(Maximiser& maximiser, const Optimum& best, int j, double alpha, double scale,
                    const MixedModelOptions& options, MixedModelFit& fit) {
    const int m = static_cast<int>(best.sigma2.size());
    boost::math::chi_squared chi2(1.0);
    // The limits lie where the profile has dropped by half the chi-squared quantile with one
    // degree of freedom. For alpha 0.05 that is 3.84 / 2 = 1.92, so a best log-likelihood of -50
    // gives a target of -51.92.
    const double target = best.loglik - 0.5 * boost::math::quantile(boost::math::complement(chi2, alpha));
    std::vector<bool> fixed(m, false);
    fixed[j] = true;
    Eigen::VectorXd warm = best.sigma2;
    bool failed = false;
    // The profile less the target at sigma_j^2 = s, and its derivative in s.
    auto profile = [&](double s) -> std::pair<double, double> {
        Eigen::VectorXd start = warm;
        start[j] = s;
        for (int i = 0; i < m; ++i) {
            // Each inner fit starts from the previous one's optimum. A component that reached 0
            // there would begin outside the free set, so it restarts from its overall estimate
            // when that is positive.
            if (i != j && start[i] == 0.0 && best.sigma2[i] > 0.0) start[i] = best.sigma2[i];
        }
        const Optimum o = maximiser.run(start, fixed);
        if (!o.ok) {
            failed = true;
            return {-std::numeric_limits<double>::infinity(), 0.0};
        }
        warm = o.sigma2;
        // At s = 0 the slope is reported as 0, which makes bracketed_root bisect instead of taking
        // a Newton step.
        return {o.loglik - target, s > 0.0 && o.gradient.size() == m ? o.gradient[j] : 0.0};
    };
    const double hat = best.sigma2[j];
    // Upper limit: double until the profile falls below the target, then a root search on
    // log sigma^2.
    {
        warm = best.sigma2;
        double low = hat > 0.0 ? hat : 0.0;
        // An estimate of 0.2 tries 0.4, 0.8 and so on; an estimate of 0 has nothing to double and
        // starts at `scale`. If the profile is still above the target after 60 doublings, the
        // upper limit stays empty.
        double high = hat > 0.0 ? 2.0 * hat : scale;
        double f_high = profile(high).first;
        int doublings = 0;
        while (!failed && f_high > 0.0 && doublings < 60 && !stop_requested(options)) {
            low = high;
            high *= 2.0;
            f_high = profile(high).first;
            ++doublings;
        }
        if (!failed && f_high <= 0.0) {
            // The search runs on logarithms, so a lower end of 0 is replaced by a tiny positive
            // one. If the profile is already at or below the target there, that end is reported as
            // the limit.
            if (low <= 0.0) low = high * 1e-12;
            const double f_low = low == hat ? best.loglik - target : profile(low).first;
            if (f_low <= 0.0) {
                fit.sigma2_upper[j] = low;
            } else {
                auto f = [&](double t) {
                    const double s = std::exp(t);
                    const auto [value, slope] = profile(s);
                    // The derivative in log s is s times the derivative in s.
                    return std::pair<double, double>{value, s * slope};
                };
                const double t = bracketed_root(f, std::log(low), std::log(high), f_low, f_high, failed);
                if (!failed) fit.sigma2_upper[j] = std::exp(t);
            }
        }
    }
    if (stop_requested(options)) return;
    // Lower limit: 0 unless the profile at 0 falls below the target.
    failed = false;
    if (hat <= 0.0) {
        fit.sigma2_lower[j] = 0.0;
        return;
    }
    warm = best.sigma2;
    const double f_zero = profile(0.0).first;
    if (failed) return;
    if (f_zero >= 0.0) {
        fit.sigma2_lower[j] = 0.0;
        return;
    }
    warm = best.sigma2;
    // The bracket starts at 0, where a logarithm does not exist, so this search runs on sigma^2
    // itself. The profile is below the target at 0 and above it at the estimate.
    const double root = bracketed_root(profile, 0.0, hat, f_zero, best.loglik - target, failed);
    if (!failed) fit.sigma2_lower[j] = root;
}

}  // namespace

// Evaluates the log-likelihood at given variances, without fitting. NaN means the input is
// malformed or X is rank-deficient; minus infinity means the evaluation failed at these variances.
double mixed_model_loglik(const MixedModelInput& input, const Eigen::VectorXd& sigma2, MixedSolver solver) {
    if (!well_formed(input) || !full_rank(input.x)) return std::numeric_limits<double>::quiet_NaN();
    auto evaluator = make_evaluator(input, solver);
    const Evaluation e = evaluator->evaluate(sigma2, false);
    return e.ok ? e.loglik : -std::numeric_limits<double>::infinity();
}

// Checks the input, maximises over all components, fills in the estimates and fit statistics, then
// runs the tests and intervals as tasks. A stop request returns what is complete with `stopped`
// set, while unusable input or a failed main fit returns only a status.
MixedModelFit fit_mixed_model(const MixedModelInput& input, const MixedModelOptions& options) {
    MixedModelFit fit;
    const int k = static_cast<int>(input.y.size());
    const int p = static_cast<int>(input.x.cols());
    const int m = static_cast<int>(input.terms.size());
    if (!well_formed(input)) {
        fit.status = ModelFailure::unknown;
        return fit;
    }
    if (!full_rank(input.x)) {
        fit.status = ModelFailure::singular;
        return fit;
    }
    auto evaluator = make_evaluator(input, options.solver);
    const Eigen::VectorXd start = start_values(input);
    const double scale = std::max(start.sum(), input.sampling.v.mean());
    Maximiser maximiser(*evaluator, scale, options);
    const Optimum best = maximiser.run(start, std::vector<bool>(m, false));
    if (!best.ok || !evaluator->finish(best.sigma2, options.blups, fit)) {
        fit.status = ModelFailure::unknown;
        return fit;
    }
    fit.converged = best.converged;
    fit.iterations = best.iterations;
    fit.sigma2 = best.sigma2;
    fit.loglik = best.loglik;
    fit.on_boundary.resize(m);
    for (int j = 0; j < m; ++j) fit.on_boundary[j] = best.sigma2[j] == 0.0;
    fit.parameters = p + m;
    const double kk = static_cast<double>(k), pp = static_cast<double>(fit.parameters);
    // REML spends p observations on the coefficients, so the criteria use k - p as sample size.
    // With k = 20, p = 2 and two components there are 4 parameters and a size of 18.
    const double n_eff = input.method == MixedMethod::reml ? static_cast<double>(k - p) : kk;
    fit.aic = -2.0 * fit.loglik + 2.0 * pp;
    fit.bic = -2.0 * fit.loglik + pp * std::log(n_eff);
    // Keeps the AICc denominator at 1 or more in small samples. For size 18 and 4 parameters the
    // penalty is 8 * 18 / 13, about 11.1.
    const double big = std::max(n_eff, pp + 2.0);
    fit.aicc = -2.0 * fit.loglik + 2.0 * pp * big / (big - pp - 1.0);
    fit.deviance = -2.0 * fit.loglik;
    // The saturated model needs log|V|, so V must have no zero variance. Otherwise, and under
    // REML, the deviance remains -2 times the log-likelihood.
    if (input.method == MixedMethod::ml && (input.sampling.v.array() > 0).all()) {
        if (const auto saturated = saturated_loglik(input)) fit.deviance = -2.0 * (fit.loglik - *saturated);
    }
    fit.qe_df = k - p;
    if (fit.qe_df > 0) {
        if (const auto q = residual_q(input)) fit.qe = *q;
    }
    if (stop_requested(options)) {
        fit.stopped = true;
        return fit;
    }
    if (options.progress) options.progress->advance(1);
    // The refits without each term and the profile searches are independent of one another: each
    // runs as its own task, on its own copy of the solver.
    fit.sigma2_lower.assign(m, std::nullopt);
    // All result vectors get their full size before any task starts. Each task then writes only
    // the elements of its own term, so the workers need no lock for `fit`. A limit that cannot be
    // found stays empty.
    fit.sigma2_upper.assign(m, std::nullopt);
    std::vector<std::pair<bool, int>> tasks;  // (a profile, else a likelihood-ratio test; term)
    if (options.likelihood_ratio_tests) {
        fit.likelihood_ratio.resize(m);
        for (int j = 0; j < m; ++j) tasks.emplace_back(false, j);
    }
    if (options.profile_intervals) {
        for (int j = 0; j < m; ++j) tasks.emplace_back(true, j);
    }
    const int limit = resampling_thread_limit().load(std::memory_order_relaxed);
    const int cores = limit > 0 ? limit : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Only the sparse solver spreads its tasks over several workers; dense fits run them one after
    // another.
    const int workers = chosen_solver(input, options.solver) == MixedSolver::sparse ? cores : 1;
    std::vector<std::unique_ptr<Evaluator>> evaluators(static_cast<std::size_t>(workers));
    std::atomic<bool> stopped{false};
    const auto task = [&](int t, int worker) {
        if (stopped.load(std::memory_order_relaxed)) return;
        if (stop_requested(options)) {
            stopped = true;
            return;
        }
        std::unique_ptr<Evaluator>& own = evaluators[static_cast<std::size_t>(worker)];
        // Each worker builds its evaluator on first use and keeps it for later tasks. Worker 0
        // takes over the one from the main fit, so `evaluator` must not be used after this point.
        if (!own) own = worker == 0 ? std::move(evaluator) : make_evaluator(input, options.solver);
        Maximiser refit(*own, scale, options);
        const auto [profile, j] = tasks[static_cast<std::size_t>(t)];
        if (profile) {
            profile_limits(refit, best, j, options.alpha, scale, options, fit);
            return;
        }
        std::vector<bool> fixed(m, false);
        fixed[j] = true;
        Eigen::VectorXd from = best.sigma2;
        // Fixing the term at 0 removes it from the model, while the other components start from
        // their full-model estimates.
        from[j] = 0.0;
        const Optimum reduced = refit.run(from, fixed);
        MixedLikelihoodRatio& lr = fit.likelihood_ratio[static_cast<std::size_t>(j)];
        lr.loglik_reduced = reduced.loglik;
        // Log-likelihoods of -48 with the term and -50 without it give a statistic of 4 and p of
        // about 0.046. A reduced fit that ends slightly higher through rounding is clamped to 0,
        // where p is 1.
        const double statistic = 2.0 * (best.loglik - reduced.loglik);
        if (!reduced.ok || !std::isfinite(statistic)) {
            // The model without the term could not be fitted: no test.
            lr.statistic = lr.p = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        lr.statistic = std::max(0.0, statistic);
        lr.p = boost::math::cdf(boost::math::complement(boost::math::chi_squared(1.0), lr.statistic));
    };
    // A task runs on a thread of its own: what it throws (memory running out) is taken back to
    // the calling thread and thrown there once every task has ended.
    std::exception_ptr thrown;
    std::mutex thrown_mutex;
    const auto guarded = [&](int t, int worker) {
        try {
            task(t, worker);
        } catch (...) {
            // Several workers can throw at once; the lock keeps the first exception. Setting
            // `stopped` makes the tasks that have not started return immediately.
            const std::lock_guard<std::mutex> lock(thrown_mutex);
            if (!thrown) thrown = std::current_exception();
            stopped = true;
        }
    };
    run_tasks(static_cast<int>(tasks.size()), workers, guarded, [&](int done) {
        if (options.progress) options.progress->advance(1 + done);
    });
    if (thrown) std::rethrow_exception(thrown);
    // A stop can also arrive inside a profile search, which then returns early without setting
    // `stopped`, so the request is checked once more.
    if (stopped || stop_requested(options)) fit.stopped = true;
    return fit;
}

}  // namespace vantric
