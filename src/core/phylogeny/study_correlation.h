#pragma once
// The correlation P of studies on a phylogeny (phylogenetic_correlation) as a generalized
// least-squares fit needs it: P^-1 applied to a few columns and the diagonal of P^-1, from one
// factorisation that serves every set of study variances (V = S P S with S = diag(sqrt(v))).
//
// Two ways give the same numbers. Dense: P formed and Cholesky-factorised, cubic in the studies
// and quadratic in memory. Along the tree: P is the covariance of a Brownian motion started at
// the reference node R on the tree in which every study hangs as its own leaf from the node above
// its species' tip, each leaf deep enough that its variance is 1 (branch lengths divided by R's
// depth D). Its inverse is applied by one pass up the tree and one down, linear in studies and
// nodes, without forming P.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <Eigen/Dense>

#include "core/phylogeny/node.h"

namespace vantric {

enum class CorrelationMethod {
    automatic,  // along the tree above TREE_PATH_MIN_STUDIES studies where it applies, else dense
    dense,
    tree,
};

enum class CorrelationFailure {
    none,
    singular,     // P is not positive definite, or so close to singular that a study is
                  // (up to rounding) a combination of the others
    undefined,    // no node lies above the studies, R's depth D is 0, or P is not finite
    unsupported,  // the tree path was demanded but does not apply to this tree (see below)
};

// Above this many studies the automatic choice works along the tree.
inline constexpr std::size_t TREE_PATH_MIN_STUDIES = 300;
// Beyond this many studies the dense path is not tried (its n x n matrices alone take gigabytes).
inline constexpr std::size_t DENSE_PATH_MAX_STUDIES = 10000;

class StudyCorrelation {
public:
    virtual ~StudyCorrelation() = default;
    // P^-1 Z, one row per study.
    virtual Eigen::MatrixXd solve(const Eigen::MatrixXd& z) const = 0;
    virtual CorrelationMethod method() const = 0;
    // diag(P^-1)
    const Eigen::VectorXd& inverse_diagonal() const { return inverse_diagonal_; }
    // log det P
    double log_determinant() const { return log_determinant_; }

protected:
    Eigen::VectorXd inverse_diagonal_;
    double log_determinant_ = 0.0;
};

struct FactorisedCorrelation {
    std::unique_ptr<StudyCorrelation> correlation;  // null on failure
    CorrelationFailure failure = CorrelationFailure::none;
    const Node* reference = nullptr;  // R, when the correlation was made
};

// A tree read once into flat arrays, for many correlations on it (a randomization test makes one
// for every arrangement of the species on the tips). `root` must outlive it.
class CorrelationTree {
public:
    explicit CorrelationTree(const Node& root);
    const Node& root() const { return *nodes_.front(); }
    const std::vector<const Node*>& nodes() const { return nodes_; }  // pre-order
    const std::vector<int>& parent() const { return parent_; }        // -1 for the root
    // The node's position in nodes(), or -1 for a node of another tree.
    int index_of(const Node* node) const;

private:
    std::vector<const Node*> nodes_;
    std::vector<int> parent_;
    std::unordered_map<const Node*, int> index_;
};

// P for `tip_names` (one per study, every one a name in the tree), factorised. The tree path
// applies when every study's node is a tip, the branches below R are not negative and every
// study's leaf has a positive length (R's own branch or the species' tip branch is not 0);
// otherwise the automatic choice falls back to the dense path.
FactorisedCorrelation factorise_study_correlation(const std::vector<std::string>& tip_names, const Node& root,
                                                  CorrelationMethod method = CorrelationMethod::automatic);
// The same for the studies' nodes (each the node its tip name finds) on a tree already read.
FactorisedCorrelation factorise_study_correlation(const std::vector<const Node*>& study_nodes,
                                                  const CorrelationTree& tree,
                                                  CorrelationMethod method = CorrelationMethod::automatic);

}  // namespace vantric
