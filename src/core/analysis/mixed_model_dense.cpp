// The reference solver: the marginal covariance Sigma = V + sum_j sigma_j^2 Z_j R_j Z_j' as a dense
// k x k matrix and its Cholesky factor. Cubic in k; kept for small models and as the check of the
// sparse solver.

#include <cmath>
#include <numbers>

#include "core/analysis/mixed_model_internal.h"

namespace vantric::mixed_detail {

namespace {

// R_j over the term's levels.
Eigen::MatrixXd level_correlation(const MixedTerm& term) {
    // Each pair's shared branch length is the depth of the lowest common ancestor, found by
    // marking one tip's path to the root and climbing from the other.
    const int n = term.levels;
    if (term.kind != MixedTerm::Kind::phylogenetic) return Eigen::MatrixXd::Identity(n, n);
    const MixedTree& tree = *term.tree;
    const std::vector<double> depth = node_depths(tree);
    // Ancestors of each level's tip, marked per level in turn.
    std::vector<int> mark(tree.parent.size(), -1);
    Eigen::MatrixXd r(n, n);
    for (int a = 0; a < n; ++a) {
        // The marks need no clearing between levels: earlier passes wrote smaller numbers, so only
        // nodes on this tip's path equal `a`.
        for (int node = term.level_node[a]; node >= 0; node = tree.parent[node]) mark[node] = a;
        const double da = depth[term.level_node[a]];
        for (int b = 0; b <= a; ++b) {
            // The climb ends at the root at the latest, which every level's path has marked. For b
            // == a it stops at once and the entry is 1.
            int node = term.level_node[b];
            while (mark[node] != a) node = tree.parent[node];
            const double db = depth[term.level_node[b]];
            // With tips at depths 2 and 8 whose paths part at depth 1, the entry is 1 / sqrt(16) =
            // 0.25.
            r(a, b) = r(b, a) = depth[node] / std::sqrt(da * db);
        }
    }
    return r;
}

// V and each term's k x k matrix D_j = Z_j R_j Z_j' are built once. Both public methods then call
// factor(), which leaves the inverse, P, P y and beta for that sigma2 in the members they read.
class DenseEvaluator final : public Evaluator {
public:
    explicit DenseEvaluator(const MixedModelInput& input) : input_(input), k_(static_cast<int>(input.y.size())) {
        v_ = Eigen::MatrixXd::Zero(k_, k_);
        // Entries between blocks stay 0. Inside one, variances 4 and 9 with rho 0.5 give a
        // covariance of 0.5 * sqrt(36) = 3.
        for (const auto& block : sampling_blocks(input.sampling, k_)) {
            for (int i : block) {
                for (int j : block) {
                    v_(i, j) = i == j ? input.sampling.v[i]
                                      : input.sampling.rho * std::sqrt(input.sampling.v[i] * input.sampling.v[j]);
                }
            }
        }
        for (const MixedTerm& term : input.terms) {
            const bool observation = term.kind == MixedTerm::Kind::observation;
            Eigen::MatrixXd r = observation ? Eigen::MatrixXd::Identity(k_, k_) : level_correlation(term);
            Eigen::MatrixXd d(k_, k_);
            for (int i = 0; i < k_; ++i) {
                for (int j = 0; j < k_; ++j) {
                    // Looking R_j up by the two rows' levels gives Z_j R_j Z_j' without forming
                    // Z_j. An observation term ignores `level`, each row being its own level.
                    d(i, j) = observation ? (i == j ? 1.0 : 0.0) : r(term.level[i], term.level[j]);
                }
            }
            r_.push_back(std::move(r));
            d_.push_back(std::move(d));
        }
        constant_ = loglik_constant(input);
    }

    Evaluation evaluate(const Eigen::VectorXd& sigma2, bool derivatives) override {
        Evaluation out;
        if (!factor(sigma2)) return out;
        out.ok = true;
        out.loglik = loglik_;
        if (!derivatives) return out;
        const int m = static_cast<int>(d_.size());
        const bool reml = input_.method == MixedMethod::reml;
        const Eigen::MatrixXd& w = reml ? p_ : sigma_inv_;
        std::vector<Eigen::VectorXd> dpy(m);
        out.gradient.resize(m);
        for (int j = 0; j < m; ++j) {
            dpy[j] = d_[j] * py_;
            // The sum of elementwise products is tr(W D_j), both matrices being symmetric, which
            // avoids a full matrix product. The second part is y' P D_j P y / 2.
            out.gradient[j] = -0.5 * (w.cwiseProduct(d_[j])).sum() + 0.5 * py_.dot(dpy[j]);
        }
        out.information.resize(m, m);
        for (int i = 0; i < m; ++i) {
            const Eigen::VectorXd wi = w * dpy[i];
            for (int j = 0; j <= i; ++j) out.information(i, j) = out.information(j, i) = 0.5 * wi.dot(dpy[j]);
        }
        return out;
    }

    bool finish(const Eigen::VectorXd& sigma2, bool blups, MixedModelFit& fit) override {
        // Factor again, since the members may hold the state of another sigma2 from the last
        // evaluate().
        if (!factor(sigma2)) return false;
        fit.beta = beta_;
        fit.beta_cov = xwx_inv_;
        if (!blups) return true;
        fit.blups.clear();
        for (std::size_t j = 0; j < d_.size(); ++j) {
            const MixedTerm& term = input_.terms[j];
            const bool observation = term.kind == MixedTerm::Kind::observation;
            const int n = observation ? k_ : term.levels;
            Eigen::MatrixXd zt = Eigen::MatrixXd::Zero(n, k_);
            for (int i = 0; i < k_; ++i) zt(observation ? i : term.level[i], i) = 1.0;
            const Eigen::MatrixXd g = sigma2[j] * r_[j];
            const Eigen::MatrixXd gzt = g * zt;
            MixedBlups b;
            // u_hat = sigma_j^2 R_j Z_j' P y, so a component at 0 gives zero predictions and zero
            // errors.
            b.value = gzt * py_;
            const Eigen::MatrixXd pev = g - gzt * p_ * gzt.transpose();
            // Rounding can push a variance near 0 slightly negative; the clamp keeps the square
            // root from giving NaN.
            b.se = pev.diagonal().cwiseMax(0.0).cwiseSqrt();
            fit.blups.push_back(std::move(b));
        }
        return true;
    }

private:
    // Returns false when a Cholesky factorisation fails or the log-likelihood is not finite; the
    // members may then be partly overwritten and must not be read.
    bool factor(const Eigen::VectorXd& sigma2) {
        Eigen::MatrixXd sigma = v_;
        for (std::size_t j = 0; j < d_.size(); ++j) {
            if (sigma2[j] > 0.0) sigma += sigma2[j] * d_[j];
        }
        Eigen::LLT<Eigen::MatrixXd> llt(sigma);
        if (llt.info() != Eigen::Success) return false;
        const Eigen::MatrixXd& x = input_.x;
        sigma_inv_ = llt.solve(Eigen::MatrixXd::Identity(k_, k_));
        const Eigen::MatrixXd sx = sigma_inv_ * x;
        const Eigen::MatrixXd xwx = x.transpose() * sx;
        Eigen::LLT<Eigen::MatrixXd> xllt(xwx);
        if (xllt.info() != Eigen::Success) return false;
        xwx_inv_ = xllt.solve(Eigen::MatrixXd::Identity(x.cols(), x.cols()));
        beta_ = xwx_inv_ * (sx.transpose() * input_.y);
        p_ = sigma_inv_ - sx * xwx_inv_ * sx.transpose();
        // Equal to p_ * y, because beta_ is the generalized least-squares estimate at this sigma2.
        py_ = sigma_inv_ * (input_.y - x * beta_);
        // y' P y equals the weighted residual sum of squares r' Sigma^-1 r, as X' P y = 0.
        const double rss = input_.y.dot(py_);
        double logdet = 0.0;
        // Diagonal entries 2 and 3 of the factor give 2 (log 2 + log 3) = log 36, the
        // log-determinant.
        for (int i = 0; i < k_; ++i) logdet += 2.0 * std::log(llt.matrixL()(i, i));
        loglik_ = constant_ - 0.5 * logdet - 0.5 * rss;
        if (input_.method == MixedMethod::reml) {
            double logdet_x = 0.0;
            for (int i = 0; i < x.cols(); ++i) logdet_x += 2.0 * std::log(xllt.matrixL()(i, i));
            loglik_ -= 0.5 * logdet_x;
        }
        return std::isfinite(loglik_);
    }

    // Held by reference, so the input must outlive the evaluator.
    const MixedModelInput& input_;
    int k_;
    double constant_ = 0.0;
    Eigen::MatrixXd v_;
    std::vector<Eigen::MatrixXd> r_, d_;
    Eigen::MatrixXd sigma_inv_, p_, xwx_inv_;
    Eigen::VectorXd beta_, py_;
    double loglik_ = 0.0;
};

}  // namespace

std::unique_ptr<Evaluator> make_dense_evaluator(const MixedModelInput& input) {
    return std::make_unique<DenseEvaluator>(input);
}

}  // namespace vantric::mixed_detail
