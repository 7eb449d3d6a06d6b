// The large-model solver: Henderson's mixed-model equations as one sparse symmetric system
//
//     C = [Z X]' R^-1 [Z X] + diag(G^-1, 0),   R = V + sigma_obs^2 I,
//
// the random effects first in a fill-reducing order, the coefficients last, so that one LDL'
// factor gives log|C|, the leading block's log-determinant (the ML likelihood) and, through the
// Takahashi recursion on the factor's pattern, the entries of C^-1 the score and the standard
// errors need. An independent term's block of G^-1 is I / sigma^2. A phylogenetic term enters
// through the Brownian process over the tree's nodes: each node is its parent plus N(0, sigma^2 x
// branch), the root fixed at 0, so its precision has one entry per edge; a row loads its tip's
// node by 1 / sqrt(root-to-tip length). Zero-length branches are contracted and subtrees without a
// tip in use are left out. The observation term adds to R's diagonal. A component at 0 leaves the
// system; each set of components in the system has its own ordering and symbolic analysis.

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include "core/analysis/mixed_model_internal.h"

namespace vantric::mixed_detail {

namespace {

using SpMat = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
using Triplet = Eigen::Triplet<double, int>;

// One random term's variables: the columns of Z it fills and the structure of its precision.
struct TermBlock {
    int variables = 0;
    std::vector<Triplet> z;        // (row, variable, value)
    std::vector<Triplet> q;        // precision without 1 / sigma^2, lower triangle, variables
    double log_det_structure = 0;  // log|A| of the term's covariance structure (sigma^2 = 1)
    // Per level: the variable and the loading (1 for an independent term).
    std::vector<int> level_variable;
    std::vector<double> level_loading;
};

TermBlock independent_block(const MixedTerm& term, int k) {
    TermBlock b;
    const bool observation = term.kind == MixedTerm::Kind::observation;
    b.variables = observation ? k : term.levels;
    for (int i = 0; i < k; ++i) b.z.emplace_back(i, observation ? i : term.level[i], 1.0);
    for (int l = 0; l < b.variables; ++l) {
        b.q.emplace_back(l, l, 1.0);
        b.level_variable.push_back(l);
        b.level_loading.push_back(1.0);
    }
    return b;
}

TermBlock phylogenetic_block(const MixedTerm& term, int k) {
    const MixedTree& tree = *term.tree;
    const int n = static_cast<int>(tree.parent.size());
    const std::vector<double> depth = node_depths(tree);
    // The nodes above a tip in use.
    std::vector<char> used(n, 0);
    for (int node : term.level_node) {
        for (int at = node; at >= 0 && !used[at]; at = tree.parent[at]) used[at] = 1;
    }
    // Each used node's representative: itself, its parent's when its branch has length 0, -1 for
    // the root.
    std::vector<int> rep(n, -2);
    std::vector<int> path;
    for (int start = 0; start < n; ++start) {
        if (!used[start] || rep[start] != -2) continue;
        int at = start;
        while (at >= 0 && rep[at] == -2) {
            path.push_back(at);
            at = tree.parent[at];
        }
        while (!path.empty()) {
            const int node = path.back();
            path.pop_back();
            if (tree.parent[node] < 0) {
                rep[node] = -1;
            } else {
                rep[node] = tree.length[node] > 0.0 ? node : rep[tree.parent[node]];
            }
        }
    }
    TermBlock b;
    std::vector<int> variable(n, -1);
    for (int node = 0; node < n; ++node) {
        if (used[node] && rep[node] == node) variable[node] = b.variables++;
    }
    for (int node = 0; node < n; ++node) {
        const int a = variable[node];
        if (a < 0) continue;
        const double w = 1.0 / tree.length[node];
        b.log_det_structure += std::log(tree.length[node]);
        b.q.emplace_back(a, a, w);
        const int up = rep[tree.parent[node]];
        if (up >= 0) {
            const int c = variable[up];
            b.q.emplace_back(c, c, w);
            b.q.emplace_back(std::max(a, c), std::min(a, c), -w);
        }
    }
    for (int l = 0; l < term.levels; ++l) {
        const int node = term.level_node[l];
        b.level_variable.push_back(variable[rep[node] >= 0 ? rep[node] : node]);
        b.level_loading.push_back(1.0 / std::sqrt(depth[node]));
    }
    for (int i = 0; i < k; ++i) {
        const int l = term.level[i];
        b.z.emplace_back(i, b.level_variable[l], b.level_loading[l]);
    }
    return b;
}

// The system of one set of components in the model: W = [Z X] with its columns in the final order,
// each term's precision embedded, the symbolic factorisation.
struct System {
    std::vector<int> terms;   // the random terms in the system, input order
    std::vector<int> offset;  // per term in `terms`: where its variables start (before ordering)
    std::vector<int> perm;    // original unknown -> position
    int nu = 0, n = 0;
    SpMat w;               // k x n
    std::vector<SpMat> q;  // per term in `terms`: n x n, lower
    Eigen::SimplicialLDLT<SpMat, Eigen::Lower, Eigen::NaturalOrdering<int>> ldlt;
    bool analysed = false;
    // With V diagonal, C is assembled in place: `c` holds the pattern of W'W + sum Q (lower), each
    // row's products w_ia w_ib sit at `row_pos` (rows delimited by `row_start`), each Q entry at
    // `q_pos`.
    bool assembled = false;
    SpMat c;
    std::vector<int> row_start, row_pos;
    std::vector<double> row_prod;
    std::vector<std::vector<int>> q_pos;
};

class SparseEvaluator final : public Evaluator {
public:
    explicit SparseEvaluator(const MixedModelInput& input) : input_(input), k_(static_cast<int>(input.y.size())) {
        const int m = static_cast<int>(input.terms.size());
        for (int j = 0; j < m; ++j) {
            const MixedTerm& term = input.terms[j];
            if (term.kind == MixedTerm::Kind::observation && observation_ < 0) {
                observation_ = j;
                blocks_.emplace_back();
                continue;
            }
            blocks_.push_back(term.kind == MixedTerm::Kind::phylogenetic ? phylogenetic_block(term, k_)
                                                                         : independent_block(term, k_));
        }
        sampling_blocks_ = sampling_blocks(input.sampling, k_);
        constant_ = loglik_constant(input);
    }

    Evaluation evaluate(const Eigen::VectorXd& sigma2, bool derivatives) override {
        Evaluation out;
        if (!factor(sigma2)) return out;
        out.ok = true;
        out.loglik = loglik_;
        if (!derivatives) return out;
        const System& s = *system_;
        const bool reml = input_.method == MixedMethod::reml;
        const int limit = reml ? s.n : s.nu;
        selected_inverse(limit);
        const int m = static_cast<int>(sigma2.size());
        out.gradient = Eigen::VectorXd::Zero(m);
        out.information = Eigen::MatrixXd::Zero(m, m);
        // D_j P y for each component in the model.
        std::vector<int> comps;
        std::vector<Eigen::VectorXd> dpy;
        for (std::size_t t = 0; t < s.terms.size(); ++t) {
            const int j = s.terms[t];
            const SpMat& q = s.q[t];
            const double sj = sigma2[j];
            const int nj = blocks_[j].variables;
            Eigen::VectorXd u = Eigen::VectorXd::Zero(s.n);
            double trace = 0.0, quad = 0.0;
            for (int c = 0; c < q.outerSize(); ++c) {
                for (SpMat::InnerIterator it(q, c); it; ++it) {
                    const int r = static_cast<int>(it.row());
                    const double f = r == c ? 1.0 : 2.0;
                    trace += f * it.value() * inverse_entry(r, c);
                    quad += f * it.value() * solution_[r] * solution_[c];
                }
            }
            out.gradient[j] = -0.5 * (nj / sj - trace / (sj * sj) - quad / (sj * sj));
            for (int c = 0; c < s.n; ++c) {
                if (in_term(t, c)) u[c] = solution_[c];
            }
            comps.push_back(j);
            dpy.push_back(s.w * u / sj);
        }
        if (observation_ >= 0 && sigma2[observation_] > 0.0) {
            // tr(P) = tr(R^-1) - tr(C^-1 W'R^-2 W), the second restricted to the random effects
            // under ML.
            SpMat m2;
            if (s.assembled) {
                weighted_products(s, r_inv_.diagonal().cwiseAbs2(), work_);
                m2 = s.c;
                std::copy(work_.begin(), work_.end(), m2.valuePtr());
            } else {
                const SpMat rw = r_inv_ * s.w;
                m2 = SpMat(rw.transpose() * rw).triangularView<Eigen::Lower>();
            }
            double trace = r_inv_trace_;
            for (int c = 0; c < m2.outerSize(); ++c) {
                for (SpMat::InnerIterator it(m2, c); it; ++it) {
                    const int r = static_cast<int>(it.row());
                    if (r >= limit) continue;
                    trace -= (r == c ? 1.0 : 2.0) * it.value() * inverse_entry(r, c);
                }
            }
            out.gradient[observation_] = -0.5 * trace + 0.5 * py_.squaredNorm();
            comps.push_back(observation_);
            dpy.push_back(py_);
        }
        // Average information: 1/2 (D_i P y)' M (D_j P y), M = P (REML) or Sigma^-1 (ML).
        std::vector<Eigen::VectorXd> mw;
        for (const auto& w : dpy) mw.push_back(apply_m(w, limit));
        for (std::size_t a = 0; a < comps.size(); ++a) {
            for (std::size_t b = 0; b <= a; ++b) {
                const double v = 0.5 * dpy[a].dot(mw[b]);
                out.information(comps[a], comps[b]) = out.information(comps[b], comps[a]) = v;
            }
        }
        return out;
    }

    bool finish(const Eigen::VectorXd& sigma2, bool blups, MixedModelFit& fit) override {
        if (!factor(sigma2)) return false;
        const System& s = *system_;
        selected_inverse(s.n);
        const int p = static_cast<int>(input_.x.cols());
        fit.beta = solution_.tail(p);
        fit.beta_cov.resize(p, p);
        for (int a = 0; a < p; ++a) {
            for (int b = 0; b <= a; ++b) {
                fit.beta_cov(a, b) = fit.beta_cov(b, a) = inverse_entry(s.nu + a, s.nu + b);
            }
        }
        if (!blups) return true;
        fit.blups.clear();
        const int m = static_cast<int>(input_.terms.size());
        for (int j = 0; j < m; ++j) {
            const MixedTerm& term = input_.terms[j];
            MixedBlups b;
            if (j == observation_) {
                b.value = Eigen::VectorXd::Zero(k_);
                b.se = Eigen::VectorXd::Zero(k_);
                if (sigma2[j] > 0.0) {
                    // u = sigma^2 P y; Var(u - u_hat) = sigma^2 - sigma^4 P_ii.
                    b.value = sigma2[j] * py_;
                    const SpMat q = SpMat(s.w.transpose() * r_inv_);  // n x k
                    for (int i = 0; i < k_; ++i) {
                        double quad = 0.0;
                        for (SpMat::InnerIterator a(q, i); a; ++a) {
                            for (SpMat::InnerIterator c(q, i); c; ++c) {
                                quad += a.value() * c.value() * inverse_entry(a.row(), c.row());
                            }
                        }
                        const double pii = r_inv_.coeff(i, i) - quad;
                        b.se[i] = std::sqrt(std::max(0.0, sigma2[j] - sigma2[j] * sigma2[j] * pii));
                    }
                }
                fit.blups.push_back(std::move(b));
                continue;
            }
            const int levels = term.kind == MixedTerm::Kind::observation ? k_ : term.levels;
            b.value = Eigen::VectorXd::Zero(levels);
            b.se = Eigen::VectorXd::Zero(levels);
            const auto where = std::find(s.terms.begin(), s.terms.end(), j);
            if (where != s.terms.end()) {
                const int t = static_cast<int>(where - s.terms.begin());
                for (int l = 0; l < levels; ++l) {
                    const int c = s.perm[s.offset[t] + blocks_[j].level_variable[l]];
                    const double f = blocks_[j].level_loading[l];
                    b.value[l] = f * solution_[c];
                    b.se[l] = f * std::sqrt(std::max(0.0, inverse_entry(c, c)));
                }
            }
            fit.blups.push_back(std::move(b));
        }
        return true;
    }

private:
    bool in_term(std::size_t t, int position) const { return position_term_[position] == static_cast<int>(t); }

    System& system_for(const Eigen::VectorXd& sigma2) {
        std::vector<int> terms;
        for (int j = 0; j < static_cast<int>(sigma2.size()); ++j) {
            if (j != observation_ && sigma2[j] > 0.0) terms.push_back(j);
        }
        auto& slot = systems_[terms];
        if (slot) return *slot;
        slot = std::make_unique<System>();
        System& s = *slot;
        s.terms = terms;
        const int p = static_cast<int>(input_.x.cols());
        for (int j : terms) {
            s.offset.push_back(s.nu);
            s.nu += blocks_[j].variables;
        }
        s.n = s.nu + p;
        // Fill-reducing order of the random effects: AMD on the pattern of Z'Z + sum Q.
        std::vector<Triplet> zt, pattern;
        for (std::size_t t = 0; t < terms.size(); ++t) {
            for (const Triplet& e : blocks_[terms[t]].z) zt.emplace_back(e.row(), s.offset[t] + e.col(), e.value());
            for (const Triplet& e : blocks_[terms[t]].q) {
                pattern.emplace_back(s.offset[t] + e.row(), s.offset[t] + e.col(), 1.0);
                pattern.emplace_back(s.offset[t] + e.col(), s.offset[t] + e.row(), 1.0);
            }
        }
        SpMat z(k_, s.nu);
        z.setFromTriplets(zt.begin(), zt.end());
        SpMat b(s.nu, s.nu);
        b.setFromTriplets(pattern.begin(), pattern.end());
        SpMat ztz = SpMat(z.transpose() * blocked_pattern() * z) + b;
        Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> order;
        Eigen::AMDOrdering<int> amd;
        amd(ztz, order);
        // AMD gives the inverse permutation; keep old -> new.
        s.perm.assign(s.n, 0);
        const Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> forward = order.inverse();
        for (int i = 0; i < s.nu; ++i) s.perm[i] = forward.indices()[i];
        for (int i = 0; i < p; ++i) s.perm[s.nu + i] = s.nu + i;
        std::vector<Triplet> wt;
        for (std::size_t t = 0; t < terms.size(); ++t) {
            for (const Triplet& e : blocks_[terms[t]].z) {
                wt.emplace_back(e.row(), s.perm[s.offset[t] + e.col()], e.value());
            }
        }
        for (int c = 0; c < p; ++c) {
            for (int i = 0; i < k_; ++i) {
                if (input_.x(i, c) != 0.0) wt.emplace_back(i, s.nu + c, input_.x(i, c));
            }
        }
        s.w.resize(k_, s.n);
        s.w.setFromTriplets(wt.begin(), wt.end());
        for (std::size_t t = 0; t < terms.size(); ++t) {
            std::vector<Triplet> qt;
            for (const Triplet& e : blocks_[terms[t]].q) {
                const int r = s.perm[s.offset[t] + e.row()], c = s.perm[s.offset[t] + e.col()];
                qt.emplace_back(std::max(r, c), std::min(r, c), e.value());
            }
            SpMat q(s.n, s.n);
            q.setFromTriplets(qt.begin(), qt.end());
            s.q.push_back(std::move(q));
        }
        if (std::all_of(sampling_blocks_.begin(), sampling_blocks_.end(),
                        [](const auto& b) { return b.size() == 1; })) {
            assemble(s);
        }
        return s;
    }

    static int position(const SpMat& m, int row, int col) {
        const int* begin = m.innerIndexPtr() + m.outerIndexPtr()[col];
        const int* end = m.innerIndexPtr() + m.outerIndexPtr()[col + 1];
        return static_cast<int>(std::lower_bound(begin, end, row) - m.innerIndexPtr());
    }

    void assemble(System& s) const {
        SpMat pattern = SpMat(SpMat(s.w.transpose() * s.w).triangularView<Eigen::Lower>());
        for (const SpMat& q : s.q) pattern += q;
        pattern.makeCompressed();
        s.c = pattern;
        const Eigen::SparseMatrix<double, Eigen::RowMajor, int> rows = s.w;
        s.row_start.assign(1, 0);
        for (int i = 0; i < k_; ++i) {
            for (Eigen::SparseMatrix<double, Eigen::RowMajor, int>::InnerIterator a(rows, i); a; ++a) {
                for (Eigen::SparseMatrix<double, Eigen::RowMajor, int>::InnerIterator b(rows, i); b; ++b) {
                    if (b.col() > a.col()) break;
                    s.row_pos.push_back(position(s.c, static_cast<int>(a.col()), static_cast<int>(b.col())));
                    s.row_prod.push_back(a.value() * b.value());
                }
            }
            s.row_start.push_back(static_cast<int>(s.row_pos.size()));
        }
        for (const SpMat& q : s.q) {
            std::vector<int> at;
            for (int c = 0; c < q.outerSize(); ++c) {
                for (SpMat::InnerIterator it(q, c); it; ++it)
                    at.push_back(position(s.c, static_cast<int>(it.row()), c));
            }
            s.q_pos.push_back(std::move(at));
        }
        s.assembled = true;
    }

    // The lower triangle of W' diag(weight) W on C's pattern (other entries 0).
    void weighted_products(const System& s, const Eigen::VectorXd& weight, std::vector<double>& values) const {
        values.assign(s.c.nonZeros(), 0.0);
        for (int i = 0; i < k_; ++i) {
            for (int e = s.row_start[i]; e < s.row_start[i + 1]; ++e) values[s.row_pos[e]] += weight[i] * s.row_prod[e];
        }
    }

    // The pattern of R^-1 (ones), for the ordering.
    SpMat blocked_pattern() const {
        std::vector<Triplet> t;
        for (const auto& block : sampling_blocks_) {
            for (int a : block) {
                for (int b : block) t.emplace_back(a, b, 1.0);
            }
        }
        SpMat r(k_, k_);
        r.setFromTriplets(t.begin(), t.end());
        return r;
    }

    bool residual_inverse(double obs) {
        std::vector<Triplet> t;
        log_det_r_ = 0.0;
        r_inv_trace_ = 0.0;
        const auto& v = input_.sampling.v;
        const double rho = input_.sampling.rho;
        for (const auto& block : sampling_blocks_) {
            const int n = static_cast<int>(block.size());
            if (n == 1) {
                const double r = v[block[0]] + obs;
                if (!(r > 0.0)) return false;
                t.emplace_back(block[0], block[0], 1.0 / r);
                log_det_r_ += std::log(r);
                r_inv_trace_ += 1.0 / r;
                continue;
            }
            Eigen::MatrixXd r(n, n);
            for (int a = 0; a < n; ++a) {
                for (int b = 0; b < n; ++b) {
                    r(a, b) = a == b ? v[block[a]] + obs : rho * std::sqrt(v[block[a]] * v[block[b]]);
                }
            }
            Eigen::LLT<Eigen::MatrixXd> llt(r);
            if (llt.info() != Eigen::Success) return false;
            for (int a = 0; a < n; ++a) log_det_r_ += 2.0 * std::log(llt.matrixL()(a, a));
            const Eigen::MatrixXd inv = llt.solve(Eigen::MatrixXd::Identity(n, n));
            for (int a = 0; a < n; ++a) {
                r_inv_trace_ += inv(a, a);
                for (int b = 0; b < n; ++b) t.emplace_back(block[a], block[b], inv(a, b));
            }
        }
        r_inv_.resize(k_, k_);
        r_inv_.setFromTriplets(t.begin(), t.end());
        return true;
    }

    bool factor(const Eigen::VectorXd& sigma2) {
        const double obs = observation_ >= 0 ? sigma2[observation_] : 0.0;
        if (!residual_inverse(obs)) return false;
        System& s = system_for(sigma2);
        system_ = &s;
        SpMat assembled_c;
        if (!s.assembled) assembled_c = SpMat(SpMat(s.w.transpose() * r_inv_ * s.w).triangularView<Eigen::Lower>());
        SpMat& c = s.assembled ? s.c : assembled_c;
        if (s.assembled) {
            weighted_products(s, r_inv_.diagonal(), work_);
            std::copy(work_.begin(), work_.end(), s.c.valuePtr());
        }
        double log_det_g = 0.0;
        for (std::size_t t = 0; t < s.terms.size(); ++t) {
            const int j = s.terms[t];
            if (s.assembled) {
                const SpMat& q = s.q[t];
                for (Eigen::Index e = 0; e < q.nonZeros(); ++e)
                    s.c.valuePtr()[s.q_pos[t][e]] += q.valuePtr()[e] / sigma2[j];
            } else {
                c += s.q[t] / sigma2[j];
            }
            log_det_g += blocks_[j].variables * std::log(sigma2[j]) + blocks_[j].log_det_structure;
        }
        if (!s.analysed) {
            s.ldlt.analyzePattern(c);
            s.analysed = true;
            position_term_.clear();
        }
        s.ldlt.factorize(c);
        if (s.ldlt.info() != Eigen::Success) return false;
        const Eigen::VectorXd& d = s.ldlt.vectorD();
        if (!(d.array() > 0.0).all()) return false;
        double log_det_c = 0.0, log_det_cu = 0.0;
        for (int i = 0; i < s.n; ++i) {
            log_det_c += std::log(d[i]);
            if (i == s.nu - 1) log_det_cu = log_det_c;
        }
        const Eigen::VectorXd ry = r_inv_ * input_.y;
        const Eigen::VectorXd rhs = s.w.transpose() * ry;
        solution_ = s.ldlt.solve(rhs);
        py_ = r_inv_ * (input_.y - s.w * solution_);
        const double quad = input_.y.dot(ry) - rhs.dot(solution_);
        const bool reml = input_.method == MixedMethod::reml;
        loglik_ = constant_ - 0.5 * (log_det_r_ + log_det_g + (reml ? log_det_c : log_det_cu)) - 0.5 * quad;
        // Which term each position belongs to (for the BLUP vectors of the score).
        position_term_.assign(s.n, -1);
        for (std::size_t t = 0; t < s.terms.size(); ++t) {
            for (int a = 0; a < blocks_[s.terms[t]].variables; ++a)
                position_term_[s.perm[s.offset[t] + a]] = static_cast<int>(t);
        }
        inverse_ready_ = false;
        return std::isfinite(loglik_);
    }

    // Entries of C^-1 (or, with `limit` = nu, of the leading block's inverse) on the factor's
    // pattern: the Takahashi recursion from the last column back.
    void selected_inverse(int limit) {
        const System& s = *system_;
        const SpMat& l = s.ldlt.matrixL().nestedExpression();
        const Eigen::VectorXd& d = s.ldlt.vectorD();
        inv_values_.assign(l.nonZeros(), 0.0);
        inv_diag_.assign(s.n, 0.0);
        lower_ = &l;
        const int* outer = l.outerIndexPtr();
        const int* inner = l.innerIndexPtr();
        const double* value = l.valuePtr();
        std::vector<int> rows;
        std::vector<std::ptrdiff_t> at;
        std::vector<double> lv, acc;
        for (int j = limit - 1; j >= 0; --j) {
            rows.clear();
            at.clear();
            lv.clear();
            for (std::ptrdiff_t q = outer[j]; q < outer[j + 1]; ++q) {
                if (inner[q] > j && inner[q] < limit) {
                    rows.push_back(inner[q]);
                    at.push_back(q);
                    lv.push_back(value[q]);
                }
            }
            // acc = Z[rows, rows] l: each entry below the diagonal is read once, walking column
            // rows[b] of Z beside the later rows (a column's later rows all lie in it).
            const std::size_t n = rows.size();
            acc.assign(n, 0.0);
            for (std::size_t b = 0; b < n; ++b) {
                const int rb = rows[b];
                acc[b] += lv[b] * inv_diag_[rb];
                std::ptrdiff_t q = outer[rb];
                const std::ptrdiff_t end = outer[rb + 1];
                for (std::size_t a = b + 1; a < n && q < end;) {
                    if (inner[q] < rows[a]) {
                        ++q;
                    } else if (inner[q] == rows[a]) {
                        const double z = inv_values_[q];
                        acc[a] += lv[b] * z;
                        acc[b] += lv[a] * z;
                        ++a;
                        ++q;
                    } else {
                        ++a;
                    }
                }
            }
            double diag = 1.0 / d[j];
            for (std::size_t a = 0; a < n; ++a) {
                diag += lv[a] * acc[a];
                inv_values_[at[a]] = -acc[a];
            }
            inv_diag_[j] = diag;
        }
        inverse_ready_ = true;
    }

    std::ptrdiff_t find(int row, int col) const {
        const int* begin = lower_->innerIndexPtr() + lower_->outerIndexPtr()[col];
        const int* end = lower_->innerIndexPtr() + lower_->outerIndexPtr()[col + 1];
        const int* at = std::lower_bound(begin, end, row);
        return at - lower_->innerIndexPtr();
    }

    double inverse_entry(Eigen::Index a, Eigen::Index b) const {
        if (a == b) return inv_diag_[a];
        const int r = static_cast<int>(std::max(a, b)), c = static_cast<int>(std::min(a, b));
        return inv_values_[find(r, c)];
    }

    // M w with M = R^-1 - R^-1 W C^-1 W' R^-1, C restricted to its first `limit` unknowns.
    Eigen::VectorXd apply_m(const Eigen::VectorXd& w, int limit) const {
        const System& s = *system_;
        const Eigen::VectorXd rw = r_inv_ * w;
        Eigen::VectorXd t = s.w.transpose() * rw;
        if (limit == s.n) {
            t = s.ldlt.solve(t);
        } else {
            const SpMat& l = s.ldlt.matrixL().nestedExpression();
            const Eigen::VectorXd& d = s.ldlt.vectorD();
            for (int j = 0; j < limit; ++j) {
                for (SpMat::InnerIterator it(l, j); it; ++it) {
                    if (it.row() > j && it.row() < limit) t[it.row()] -= it.value() * t[j];
                }
            }
            for (int j = 0; j < limit; ++j) t[j] /= d[j];
            for (int j = limit - 1; j >= 0; --j) {
                for (SpMat::InnerIterator it(l, j); it; ++it) {
                    if (it.row() > j && it.row() < limit) t[j] -= it.value() * t[it.row()];
                }
            }
            t.tail(s.n - limit).setZero();
        }
        return rw - r_inv_ * (s.w * t);
    }

    const MixedModelInput& input_;
    int k_;
    int observation_ = -1;
    std::vector<TermBlock> blocks_;
    std::vector<std::vector<int>> sampling_blocks_;
    double constant_ = 0.0;
    std::map<std::vector<int>, std::unique_ptr<System>> systems_;
    System* system_ = nullptr;
    SpMat r_inv_;
    double log_det_r_ = 0.0, r_inv_trace_ = 0.0;
    Eigen::VectorXd solution_, py_;
    double loglik_ = 0.0;
    std::vector<int> position_term_;
    const SpMat* lower_ = nullptr;
    std::vector<double> inv_values_, inv_diag_, work_;
    bool inverse_ready_ = false;
};

}  // namespace

std::unique_ptr<Evaluator> make_sparse_evaluator(const MixedModelInput& input) {
    return std::make_unique<SparseEvaluator>(input);
}

}  // namespace vantric::mixed_detail
