#pragma once
// The linear mixed model of effect sizes,
//
//     y = X beta + sum_j Z_j u_j + e,   e ~ N(0, V),   u_j ~ N(0, sigma_j^2 R_j),
//
// fitted by restricted (REML) or full maximum likelihood with every sigma_j^2 >= 0. Each term's
// Z_j picks one level per row. An independent term has R_j = I; a phylogenetic term's levels are
// tips of a tree and R_j is their Brownian correlation: the branch length two tips share from the
// root, divided by the square roots of their root-to-tip lengths (the root's own branch does not
// count).
//
// Two solvers give the same numbers. The sparse one never forms a k x k (or tips x tips) matrix:
// it solves the mixed-model equations, the tree entering through the sparse precision of the
// Brownian process over its nodes, with one fill-reducing ordering per model. The dense one builds
// the marginal covariance and is kept as the reference for small models.

#include <optional>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "core/analysis/glm_fit.h"
#include "core/analysis/progress.h"

namespace vantric {

enum class MixedMethod { reml, ml };
enum class MixedSolver { automatic, dense, sparse };

// The sampling covariance V: the variances on the diagonal and, among rows sharing a cluster
// number (>= 0), V_ij = rho sqrt(v_i v_j). An empty `cluster` (or rho 0) leaves V diagonal.
struct SamplingCovariance {
    Eigen::VectorXd v;
    std::vector<int> cluster;  // one per row; -1: a cluster of its own
    double rho = 0.0;
};

// A rooted tree: nodes 0 .. n - 1 with `parent` -1 for the root only, and the length of the branch
// above each node (the root's is not read). Lengths are finite and >= 0.
struct MixedTree {
    std::vector<int> parent;
    std::vector<double> length;
};

struct MixedTerm {
    enum class Kind { independent, phylogenetic, observation };
    Kind kind = Kind::independent;
    std::vector<int> level;  // one per row: 0 .. levels - 1
    int levels = 0;
    // Phylogenetic terms: the tree and the tip node of each level. A level's root-to-tip length
    // must be positive.
    const MixedTree* tree = nullptr;
    std::vector<int> level_node;
};

struct MixedModelInput {
    Eigen::VectorXd y;
    Eigen::MatrixXd x;  // k x p; its first column may be the intercept
    SamplingCovariance sampling;
    std::vector<MixedTerm> terms;
    MixedMethod method = MixedMethod::reml;
};

struct MixedModelOptions {
    MixedSolver solver = MixedSolver::automatic;
    bool profile_intervals = true;       // each sigma^2's profile-likelihood interval
    double alpha = 0.05;                 // of those intervals
    bool likelihood_ratio_tests = true;  // each term against the model without it
    bool blups = true;
    // Advanced (from the calling thread only) to 1 once the model is fitted and by one per
    // likelihood-ratio test and per profile interval after that: the caller starts it for
    // 1 + 2 * terms steps (fewer when some are not asked for) and finishes it. It may stop the
    // fit between steps (stop_requested is also called from the fit's worker threads).
    ProgressSink* progress = nullptr;
};

// The best linear unbiased predictions of one term's levels and their standard errors (the square
// roots of the prediction-error variances, Var(u - u_hat)).
struct MixedBlups {
    Eigen::VectorXd value;
    Eigen::VectorXd se;
};

// NaN statistic and p: the model without the term could not be fitted.
struct MixedLikelihoodRatio {
    double statistic = 0.0;  // 2 (loglik - loglik without the term), >= 0
    double p = 1.0;          // chi-square with 1 df
    double loglik_reduced = 0.0;
};

struct MixedModelFit {
    ModelFailure status = ModelFailure::none;  // singular: X is rank-deficient
    bool converged = false;
    bool stopped = false;  // the progress sink asked to stop
    int iterations = 0;
    Eigen::VectorXd sigma2;  // one per term, in the input's order
    // Profile limits; absent where the search found none (a flat likelihood). A lower limit on the
    // boundary is 0.
    std::vector<std::optional<double>> sigma2_lower, sigma2_upper;
    std::vector<bool> on_boundary;  // the estimate is (numerically) 0
    Eigen::VectorXd beta;
    Eigen::MatrixXd beta_cov;  // (X' Sigma^-1 X)^-1
    double loglik = 0.0;       // of the chosen method, as the reference package defines it
    double deviance = 0.0;
    double aic = 0.0, bic = 0.0, aicc = 0.0;
    int parameters = 0;                                  // counted in the information criteria
    double qe = 0.0;                                     // Cochran's residual Q_E: r' V^-1 r of the fit with V alone
    int qe_df = 0;                                       // k - p
    std::vector<MixedLikelihoodRatio> likelihood_ratio;  // one per term when asked for
    std::vector<MixedBlups> blups;                       // one per term when asked for
};

MixedModelFit fit_mixed_model(const MixedModelInput& input, const MixedModelOptions& options = {});

// The log-likelihood of the input's method at the given variance components (>= 0), with beta at
// its generalized least-squares estimate. For tests and the profile searches.
double mixed_model_loglik(const MixedModelInput& input, const Eigen::VectorXd& sigma2,
                          MixedSolver solver = MixedSolver::automatic);

}  // namespace vantric
