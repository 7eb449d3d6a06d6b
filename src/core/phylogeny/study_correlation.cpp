#include "core/phylogeny/study_correlation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/phylogeny/correlation.h"

namespace vantric {

namespace {

// 1 / (P^-1)_ii is the share of study i's variance that the other studies leave unexplained
// (P has a unit diagonal). Below 1e-12 the study is a combination of the others up to rounding
// and the weights 1 / that share would be noise: the matrix counts as singular. Both paths apply
// the same test, so the size at which the tree path takes over never changes the verdict.
constexpr double MAX_INVERSE_DIAGONAL = 1e12;

bool usable_inverse_diagonal(const Eigen::VectorXd& d) {
    return d.allFinite() && (d.array() > 0.0).all() && d.maxCoeff() <= MAX_INVERSE_DIAGONAL;
}

class DenseCorrelation final : public StudyCorrelation {
public:
    explicit DenseCorrelation(const Eigen::MatrixXd& p) : llt_(p) {}

    bool factorised() const { return llt_.info() == Eigen::Success; }
    void set_inverse_diagonal() {
        log_determinant_ = 2.0 * llt_.matrixLLT().diagonal().array().log().sum();
        // P^-1 = L^-T L^-1, so (P^-1)_ii is the squared norm of column i of L^-1.
        const auto n = llt_.matrixLLT().rows();
        const Eigen::MatrixXd l_inverse = llt_.matrixL().solve(Eigen::MatrixXd::Identity(n, n));
        inverse_diagonal_ = l_inverse.colwise().squaredNorm().transpose();
    }
    Eigen::MatrixXd solve(const Eigen::MatrixXd& z) const override { return llt_.solve(z); }
    CorrelationMethod method() const override { return CorrelationMethod::dense; }

private:
    Eigen::LLT<Eigen::MatrixXd> llt_;
};

FactorisedCorrelation dense_correlation(const std::vector<const Node*>& study_nodes) {
    FactorisedCorrelation out;
    Eigen::MatrixXd p;
    try {
        p = phylogenetic_correlation(study_nodes, &out.reference);
    } catch (const std::invalid_argument&) {
        out.failure = CorrelationFailure::undefined;
        return out;
    } catch (const std::domain_error&) {
        out.failure = CorrelationFailure::undefined;
        return out;
    }
    if (!p.allFinite()) {
        out.failure = CorrelationFailure::undefined;
        return out;
    }
    auto dense = std::make_unique<DenseCorrelation>(p);
    if (!dense->factorised()) {
        out.failure = CorrelationFailure::singular;
        return out;
    }
    dense->set_inverse_diagonal();
    if (!usable_inverse_diagonal(dense->inverse_diagonal())) {
        out.failure = CorrelationFailure::singular;
        return out;
    }
    out.correlation = std::move(dense);
    return out;
}

// The studies' tree, reduced to what the correlation needs: R (node 0) and the nodes below it
// where at least two lines of descent towards studies part, in pre-order (a parent before its
// children); chains of single-child nodes are merged into one branch. Every study is a leaf
// hanging from one of these nodes. Lengths are divided by D; every leaf lies at depth 1.
//
// P is then the covariance of the leaves of a Brownian motion that starts at 0 in R (Felsenstein
// 1985). Node u's state given the leaves below it has the mean m_u and the precision pi_u
// (pruning: a child's message travels up its branch t as precision pi / (1 + t pi)); the mean of
// every state given all leaves follows downwards, a_u = (t pi m_u + a_parent) / (1 + t pi); and
// (P^-1 z)_i = (z_i - a_hang(i)) / lambda_i, the leaf's residual over its own branch. The diagonal
// of P^-1 is 1/lambda_i - Var(x_hang | all leaves) / lambda_i^2, with that variance from the same
// downward pass; since every node has at least two children, each carrying at least the
// precision of the leaf, the variance is at most lambda_i / 2 and the difference loses no digits.
class TreeCorrelation final : public StudyCorrelation {
public:
    std::vector<int> parent;         // per node; -1 for R
    std::vector<double> t;           // branch to the parent, / D
    std::vector<double> precision;   // pi_u: from the leaves below u
    std::vector<double> up_factor;   // 1 / (1 + t_u pi_u)
    std::vector<int> hang;           // per study: the node it hangs from
    std::vector<double> inv_lambda;  // per study: 1 / its leaf's length

    void prepare() {
        const std::size_t nodes = parent.size();
        precision.assign(nodes, 0.0);
        for (std::size_t i = 0; i < hang.size(); ++i) precision[static_cast<std::size_t>(hang[i])] += inv_lambda[i];
        up_factor.assign(nodes, 1.0);
        for (std::size_t u = nodes; u-- > 1;) {
            up_factor[u] = 1.0 / (1.0 + t[u] * precision[u]);
            precision[static_cast<std::size_t>(parent[u])] += precision[u] * up_factor[u];
        }
        std::vector<double> variance(nodes, 0.0);  // of the node's state given every leaf
        for (std::size_t u = 1; u < nodes; ++u) {
            const double g = up_factor[u];
            variance[u] = t[u] * g + variance[static_cast<std::size_t>(parent[u])] * g * g;
        }
        // det P = prod of the leaves' lengths times prod over the other kept nodes of
        // (1 + t pi): the determinant lemma, applied once per branch as the pruning climbs.
        log_determinant_ = 0.0;
        for (const double inv : inv_lambda) log_determinant_ -= std::log(inv);
        for (std::size_t u = 1; u < nodes; ++u) log_determinant_ -= std::log(up_factor[u]);
        inverse_diagonal_.resize(static_cast<Eigen::Index>(hang.size()));
        for (std::size_t i = 0; i < hang.size(); ++i)
            inverse_diagonal_(static_cast<Eigen::Index>(i)) =
                inv_lambda[i] * (1.0 - variance[static_cast<std::size_t>(hang[i])] * inv_lambda[i]);
    }

    Eigen::MatrixXd solve(const Eigen::MatrixXd& z) const override {
        const std::size_t nodes = parent.size();
        Eigen::MatrixXd out(z.rows(), z.cols());
        std::vector<double> mean(nodes), state(nodes);
        for (Eigen::Index c = 0; c < z.cols(); ++c) {
            std::fill(mean.begin(), mean.end(), 0.0);
            for (std::size_t i = 0; i < hang.size(); ++i)
                mean[static_cast<std::size_t>(hang[i])] += z(static_cast<Eigen::Index>(i), c) * inv_lambda[i];
            // Up: `mean` holds the precision-weighted sum of the children's means until the node
            // is reached, then the node's mean.
            for (std::size_t u = nodes; u-- > 1;) {
                mean[u] /= precision[u];
                mean[static_cast<std::size_t>(parent[u])] += precision[u] * up_factor[u] * mean[u];
            }
            state[0] = 0.0;
            for (std::size_t u = 1; u < nodes; ++u)
                state[u] = (t[u] * precision[u] * mean[u] + state[static_cast<std::size_t>(parent[u])]) * up_factor[u];
            for (std::size_t i = 0; i < hang.size(); ++i) {
                const auto r = static_cast<Eigen::Index>(i);
                out(r, c) = (z(r, c) - state[static_cast<std::size_t>(hang[i])]) * inv_lambda[i];
            }
        }
        return out;
    }

    CorrelationMethod method() const override { return CorrelationMethod::tree; }
};

struct TreeOutcome {
    std::unique_ptr<TreeCorrelation> correlation;
    CorrelationFailure failure = CorrelationFailure::none;  // `unsupported`: use the dense path
    const Node* reference = nullptr;
};

TreeOutcome tree_correlation(const std::vector<const Node*>& study_nodes, const CorrelationTree& tree) {
    TreeOutcome out;
    const auto unsupported = [&] {
        out.failure = CorrelationFailure::unsupported;
        return std::move(out);
    };
    const auto undefined = [&] {
        out.failure = CorrelationFailure::undefined;
        return std::move(out);
    };
    const std::size_t n = study_nodes.size();
    // One study has nothing to correlate with and R is its own node: the dense path's 1 x 1.
    if (n < 2) return unsupported();
    const std::size_t total = tree.nodes().size();
    const std::vector<int>& parents = tree.parent();

    std::vector<int> species(n);
    std::vector<int> below(total, 0);  // distinct species at or below each node
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int k = tree.index_of(study_nodes[i]);
        if (k < 0) return undefined();
        // A name matched to an inner node puts a study above others: no longer a tree covariance.
        if (!study_nodes[i]->is_tip()) return unsupported();
        species[i] = k;
        if (below[static_cast<std::size_t>(k)] == 0) {
            below[static_cast<std::size_t>(k)] = 1;
            ++distinct;
        }
    }
    for (std::size_t k = total; k-- > 1;) below[static_cast<std::size_t>(parents[k])] += below[k];

    // R as phylogenetic_correlation folds it: for one species the node above its tip, otherwise
    // the lowest node above all of them (the deepest node that has every species below it).
    int reference = -1;
    if (distinct == 1) {
        reference = parents[static_cast<std::size_t>(species[0])];
    } else {
        std::vector<int> steps(total, 0);
        int deepest = -1;
        for (std::size_t k = 0; k < total; ++k) {
            if (k > 0) steps[k] = steps[static_cast<std::size_t>(parents[k])] + 1;
            if (below[k] == static_cast<int>(distinct) && steps[k] > deepest) {
                deepest = steps[k];
                reference = static_cast<int>(k);
            }
        }
    }
    if (reference < 0) return undefined();
    const auto r = static_cast<std::size_t>(reference);
    out.reference = tree.nodes()[r];
    const double depth = tree.nodes()[r]->max_node_tip_length();
    if (depth == 0.0 || !std::isfinite(depth)) return undefined();
    if (depth < 0.0) return unsupported();

    // R's subtree is the run of nodes from R on in pre-order, as long as its size.
    std::vector<std::size_t> size(total, 1);
    for (std::size_t k = total; k-- > 1;) size[static_cast<std::size_t>(parents[k])] += size[k];
    const std::size_t end = r + size[r];
    const auto parent_of = [&](std::size_t k) { return static_cast<std::size_t>(parents[k]); };
    const auto length_of = [&](std::size_t k) { return tree.nodes()[k]->branch_length(); };
    std::vector<double> from_r(total, 0.0);  // path length from R down to the node, R's branch excluded
    for (std::size_t k = r + 1; k < end; ++k) from_r[k] = from_r[parent_of(k)] + length_of(k);

    // Lines of descent towards studies that leave each inner node: studies hanging from it and
    // inner children with studies below.
    std::vector<int> lines(total, 0);
    for (const int k : species) ++lines[parent_of(static_cast<std::size_t>(k))];
    const auto inner_with_studies = [&](std::size_t k) { return below[k] > 0 && !tree.nodes()[k]->is_tip(); };
    for (std::size_t k = r + 1; k < end; ++k)
        if (inner_with_studies(k)) ++lines[parent_of(k)];

    // A node where fewer than two lines part is merged into the branch below it: `above` is the
    // kept node above a node and `chain` the length from there down to the node.
    auto c = std::make_unique<TreeCorrelation>();
    std::vector<int> kept(total, -1), above(total, -1);
    std::vector<double> chain(total, 0.0);
    kept[r] = 0;
    c->parent.push_back(-1);
    c->t.push_back(0.0);
    for (std::size_t k = r + 1; k < end; ++k) {
        if (!inner_with_studies(k)) continue;
        if (!(length_of(k) >= 0.0)) return unsupported();
        const std::size_t p = parent_of(k);
        above[k] = kept[p] >= 0 ? kept[p] : above[p];
        chain[k] = (kept[p] >= 0 ? 0.0 : chain[p]) + length_of(k);
        if (lines[k] >= 2) {
            kept[k] = static_cast<int>(c->parent.size());
            c->parent.push_back(above[k]);
            c->t.push_back(chain[k] / depth);
        }
    }
    // Each study's leaf reaches depth 1 from the node above its species' tip.
    c->hang.reserve(n);
    c->inv_lambda.reserve(n);
    for (const int k : species) {
        const std::size_t p = parent_of(static_cast<std::size_t>(k));
        const bool merged = kept[p] < 0;
        const double lambda = (depth - from_r[p] + (merged ? chain[p] : 0.0)) / depth;
        if (!(lambda > 0.0)) return unsupported();
        c->hang.push_back(merged ? above[p] : kept[p]);
        c->inv_lambda.push_back(1.0 / lambda);
    }
    c->prepare();
    if (!usable_inverse_diagonal(c->inverse_diagonal())) {
        out.failure = CorrelationFailure::singular;
        return out;
    }
    out.correlation = std::move(c);
    return out;
}

}  // namespace

CorrelationTree::CorrelationTree(const Node& root) {
    // Pre-order, the order in which find_tip_by_name meets the nodes.
    std::vector<std::pair<const Node*, int>> stack{{&root, -1}};
    while (!stack.empty()) {
        const auto [node, up] = stack.back();
        stack.pop_back();
        const auto index = static_cast<int>(nodes_.size());
        nodes_.push_back(node);
        parent_.push_back(up);
        index_.emplace(node, index);
        const auto& children = node->descendants();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(it->get(), index);
    }
}

int CorrelationTree::index_of(const Node* node) const {
    const auto it = index_.find(node);
    return it == index_.end() ? -1 : it->second;
}

FactorisedCorrelation factorise_study_correlation(const std::vector<std::string>& tip_names, const Node& root,
                                                  CorrelationMethod method) {
    // Each name's node: the first in pre-order, as find_tip_by_name gives it.
    const CorrelationTree tree(root);
    std::unordered_map<std::string_view, const Node*> node_of_name;
    for (const std::string& name : tip_names) node_of_name.try_emplace(name, nullptr);
    std::size_t unresolved = node_of_name.size();
    for (std::size_t k = 0; k < tree.nodes().size() && unresolved > 0; ++k) {
        const auto it = node_of_name.find(tree.nodes()[k]->name());
        if (it != node_of_name.end() && it->second == nullptr) {
            it->second = tree.nodes()[k];
            --unresolved;
        }
    }
    if (unresolved > 0) return {nullptr, CorrelationFailure::undefined, nullptr};
    std::vector<const Node*> nodes;
    nodes.reserve(tip_names.size());
    for (const std::string& name : tip_names) nodes.push_back(node_of_name.find(name)->second);
    return factorise_study_correlation(nodes, tree, method);
}

FactorisedCorrelation factorise_study_correlation(const std::vector<const Node*>& study_nodes,
                                                  const CorrelationTree& tree, CorrelationMethod method) {
    const bool try_tree = method == CorrelationMethod::tree ||
                          (method == CorrelationMethod::automatic && study_nodes.size() > TREE_PATH_MIN_STUDIES);
    if (try_tree) {
        TreeOutcome outcome = tree_correlation(study_nodes, tree);
        if (outcome.correlation) return {std::move(outcome.correlation), CorrelationFailure::none, outcome.reference};
        if (outcome.failure != CorrelationFailure::unsupported || method == CorrelationMethod::tree)
            return {nullptr, outcome.failure, nullptr};
        if (study_nodes.size() > DENSE_PATH_MAX_STUDIES) return {nullptr, CorrelationFailure::undefined, nullptr};
    }
    for (const Node* node : study_nodes)
        if (tree.index_of(node) < 0) return {nullptr, CorrelationFailure::undefined, nullptr};
    return dense_correlation(study_nodes);
}

}  // namespace vantric
