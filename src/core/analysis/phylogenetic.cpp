#include "core/analysis/phylogenetic.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/analysis/glm.h"
#include "core/analysis/model_common.h"
#include "core/analysis/model_data.h"
#include "core/analysis/resampling.h"
#include "core/analysis/study_summary.h"
#include "core/phylogeny/node.h"
#include "core/report/tables.h"
#include "core/stats/i2.h"
#include "core/stats/pooled_variance.h"
#include "core/stats/weighted_stats.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// One fit with V = S P S, S = diag(sqrt(v)). W = V^-1 is never formed: it is applied as
// S^-1 P^-1 S^-1 through P's factorisation, to the design and the effects together.
struct GlsFit {
    GlmFit fit;
    Eigen::MatrixXd wx;    // W X
    double trace_w = 0.0;  // sum of (P^-1)_ii / v_i
};

GlsFit gls_fit(const StudyCorrelation& p, const Eigen::MatrixXd& x, const Eigen::VectorXd& e,
               const Eigen::VectorXd& v) {
    const Eigen::Index q = x.cols();
    // S^-1 is applied once before the solve and once after it, so each study is divided by its
    // standard error twice: with v = 4 the factor is 0.5, and an uncorrelated study ends with
    // weight 0.25. The effects travel as the last column of z so that one solve serves both
    // products.
    const Eigen::VectorXd inv_s = v.cwiseSqrt().cwiseInverse();
    Eigen::MatrixXd z(x.rows(), q + 1);
    z.leftCols(q) = inv_s.asDiagonal() * x;
    z.col(q) = inv_s.cwiseProduct(e);
    const Eigen::MatrixXd u = p.solve(z);
    GlsFit out;
    out.wx = inv_s.asDiagonal() * u.leftCols(q);
    const Eigen::VectorXd we = inv_s.cwiseProduct(u.col(q));
    out.trace_w = p.inverse_diagonal().cwiseQuotient(v).sum();
    out.fit = GlmModel::from_products(x, out.wx).fit(e, we);
    return out;
}

// The analysis's fit for one correlation: the fixed-effects fit, then under random effects tau²
// by the moment estimator of that fit and the refit with v + tau². The observed tree and every
// rearranged one go through here, so that their likelihoods are made the same way.
struct ArrangementFit {
    GlsFit gls;
    std::optional<double> pooled_var;  // once the fixed-effects fit stood
    double fixed_qm = 0.0;             // Q of the model and of the error with the sampling
    double fixed_qe = 0.0;             // covariance alone (no between-study variance)
    ModelFailure status = ModelFailure::none;
    double log_likelihood = 0.0;  // restricted (REML) log-likelihood of the final fit; NaN if undefined
    double scale = 0.0;           // sum of the sizes of its terms, for the tie tolerance
};

ArrangementFit fit_arrangement(const StudyCorrelation& p, const Eigen::MatrixXd& x, const Eigen::VectorXd& e,
                               const Eigen::VectorXd& v, bool random_effects) {
    ArrangementFit out;
    const auto n = static_cast<int>(x.rows());
    const auto q = static_cast<int>(x.cols());
    out.gls = gls_fit(p, x, e, v);
    out.status = out.gls.fit.status;
    if (out.status != ModelFailure::none) return out;
    out.fixed_qm = out.gls.fit.qm;
    out.fixed_qe = out.gls.fit.qe;
    // As in the GLM: with no residual degrees of freedom tau² stays 0.
    const int df_e = n - q;
    out.pooled_var = df_e > 0 ? pooled_var_glm_products(out.gls.fit.qe, n, out.gls.trace_w, out.gls.wx, x) : 0.0;
    const Eigen::VectorXd v_fit = random_effects ? (v.array() + *out.pooled_var).matrix() : v;
    if (random_effects) {
        out.gls = gls_fit(p, x, e, v_fit);
        out.status = out.gls.fit.status;
        if (out.status != ModelFailure::none) return out;
    }
    // l_R = -(1/2) [(n - q) log 2 pi + log|V| + log|X'WX| + r'Wr], V = S P S. The term
    // (1/2) log|X'X| that some authors add depends on the design alone and is left out.
    const double log_v = p.log_determinant() + v_fit.array().log().sum();
    const Eigen::LLT<Eigen::MatrixXd> c_llt(out.gls.fit.c);
    const double log_xwx = -2.0 * c_llt.matrixLLT().diagonal().array().log().sum();
    const double constant = (n - q) * std::log(2.0 * std::numbers::pi);
    const double qe = out.gls.fit.qe;
    out.log_likelihood = c_llt.info() == Eigen::Success ? -0.5 * (constant + log_v + log_xwx + qe)
                                                        : std::numeric_limits<double>::quiet_NaN();
    out.scale = 0.5 * (std::fabs(constant) + std::fabs(log_v) + std::fabs(log_xwx) + std::fabs(qe));
    return out;
}

// Each study's node: the first node in pre-order with its tip name, as the correlation finds it.
std::vector<const Node*> study_nodes_of(const std::vector<std::string>& tips, const CorrelationTree& tree) {
    std::unordered_map<std::string_view, const Node*> node_of_name;
    for (const std::string& name : tips) node_of_name.try_emplace(name, nullptr);
    for (const Node* node : tree.nodes()) {
        const auto it = node_of_name.find(node->name());
        if (it != node_of_name.end() && it->second == nullptr) it->second = node;
    }
    std::vector<const Node*> nodes;
    nodes.reserve(tips.size());
    for (const std::string& name : tips) nodes.push_back(node_of_name.find(name)->second);
    return nodes;
}

// The species that sit on tips, once each, and for every study its species' place among them (-1
// for a study whose name found an inner node: it stays where it is).
struct TipSpecies {
    std::vector<const Node*> species;
    std::vector<int> slot;
};

TipSpecies tip_species_of(const std::vector<const Node*>& nodes) {
    TipSpecies out;
    std::unordered_map<const Node*, int> slot_of;
    out.slot.reserve(nodes.size());
    for (const Node* node : nodes) {
        if (!node->is_tip()) {
            out.slot.push_back(-1);
            continue;
        }
        const auto [it, added] = slot_of.try_emplace(node, static_cast<int>(out.species.size()));
        if (added) out.species.push_back(node);
        out.slot.push_back(it->second);
    }
    return out;
}

}  // namespace

PhylogeneticMetaAnalysisResult phylogenetic_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                          const Node* tree, const AnalysisRun& run,
                                                          CorrelationMethod method) {
    PhylogeneticMetaAnalysisResult result;
    set_run_choices(result, options, run);
    result.randomize_model = options.randomize_model;
    std::unordered_set<std::string> tip_set;
    if (tree)
        for (std::string& name : tree->tip_names()) tip_set.insert(std::move(name));
    const TipColumn tips{options.tip_names, &tip_set};
    const ModelStudyData studies = read_model_study_data(data, options.effect_data, options.effect_vars,
                                                         options.continuous_vars, options.categorical_vars, &tips);
    result.filtered_studies = studies.filtered;
    result.invalid_studies = studies.invalid;
    result.n = studies.n();
    const std::vector<std::string> cat_labels = column_labels(options.categorical_vars);
    if (!check_data_for_glm(result, result.n, studies.categorical, cat_labels) || tree == nullptr) return result;
    const int n = result.n;

    const GlmDesign design =
        glm_design(studies.continuous, column_labels(options.continuous_vars), studies.categorical, cat_labels, n);
    const auto p = static_cast<int>(design.x.cols());
    result.has_predictors = p > 1;
    const Eigen::VectorXd e = Eigen::Map<const Eigen::VectorXd>(studies.e.data(), n);
    const Eigen::VectorXd v = Eigen::Map<const Eigen::VectorXd>(studies.v.data(), n);

    // The report prints the failure as its own block; the message carries it into the JSON.
    const auto stop = [&](ModelFailure failure) {
        result.failure = failure;
        result.fail(failure == ModelFailure::singular ? AnalysisMessage::model_singular
                                                      : AnalysisMessage::model_failed);
        return std::move(result);
    };
    const bool random_effects = options.random_effects;
    // P is the same for both fits: only S changes with tau².
    const CorrelationTree correlation_tree(*tree);
    const std::vector<const Node*> nodes = study_nodes_of(studies.tips, correlation_tree);
    const FactorisedCorrelation correlation = factorise_study_correlation(nodes, correlation_tree, method);
    if (!correlation.correlation)
        return stop(correlation.failure == CorrelationFailure::singular ? ModelFailure::singular
                                                                        : ModelFailure::unknown);
    result.randomize_phylogeny = options.randomize_phylogeny;
    // Lengths the file did not give count as 1. When R is the root, the root's own branch enters
    // the depth D, so its assumed 1 is measured in the unit of the other lengths.
    if (!any_branch_length_given(*tree))
        result.messages.push_back(AnalysisMessage::tree_without_lengths);
    else if (correlation.reference == tree && !tree->branch_length_given())
        result.messages.push_back(AnalysisMessage::tree_root_length_assumed);

    const ArrangementFit observed = fit_arrangement(*correlation.correlation, design.x, e, v, random_effects);
    // The random-effects report prints tau² even when the refit with it failed.
    result.pooled_var = observed.pooled_var;
    if (observed.status != ModelFailure::none) return stop(observed.status);
    const GlsFit& gls = observed.gls;
    const int df_m = p - 1;
    const int df_e = n - df_m - 1;
    const double pooled_var = *observed.pooled_var;
    if (options.random_effects) {
        // "Fixed weights" here: the generalized least squares with the sampling covariance alone
        // (the studies' correlation on the tree kept, no between-study variance).
        const std::string total = get_text("Total");
        const double qt_fixed = observed.fixed_qm + observed.fixed_qe;
        if (result.has_predictors)
            result.fixed_weights_model = {fixed_weights_row(get_text("Error"), observed.fixed_qe, df_e, run.alpha),
                                          fixed_weights_row(total, qt_fixed, n - 1, run.alpha)};
        else
            result.fixed_weights_global = {fixed_weights_row(total, qt_fixed, n - 1, run.alpha)};
    }
    const GlmFit& fit = gls.fit;

    const double qt = fit.qm + fit.qe;
    const int df = n - 1;
    result.total = heterogeneity_test_tuple{get_text("Total"), qt, df, q_probability(qt, df), std::nullopt};
    for (int b = 0; b < p; ++b) {
        const double se = std::sqrt(fit.c(b, b));
        const double beta = fit.beta(b);
        result.values.predictors.push_back({format_text("β{} ({})", {b, design.labels[static_cast<std::size_t>(b)]}),
                                            beta, se, prob_z_score(beta / se), std::nullopt});
    }

    // Model structure first, then phylogenetic structure, both from the run's one generator.
    const int model_replicates = result.has_predictors ? options.randomize_model.value_or(0) : 0;
    const int phylogeny_replicates = options.randomize_phylogeny.value_or(0);
    Rng rng = Rng::from(run.seed);
    ProgressCounter counter(run.progress);
    if (model_replicates + phylogeny_replicates > 0)
        start_model_progress(counter, std::nullopt, model_replicates + phylogeny_replicates);
    if (result.has_predictors) {
        heterogeneity_test_tuple model_het = model_row(get_text("Model"), fit.qm, df_m);
        if (model_replicates > 0) {
            // X and the weight matrix of the final fit stay; only the effects move, so each
            // replicate is X'We and two small solves with the factorisation of the observed fit.
            const GlmModel model = GlmModel::from_products(design.x, gls.wx);
            model_het.p_rand = randomization_test(
                model_replicates, studies.e, fit.qm,
                [&] { return [m = model](std::span<const double> pe) mutable { return m.model_q(pe); }; }, rng, counter,
                std::nullopt, static_cast<std::int64_t>(n) * p);
        }
        result.values.model_het_values = model_het;
        result.values.error_het_values = model_row(get_text("Error"), fit.qe, df_e);
    }
    if (phylogeny_replicates > 0 && std::isfinite(observed.log_likelihood)) {
        // The species change places among the tips they occupy; each arrangement is fitted as
        // the analysis fits the observed tree (its own P, tau² re-estimated under random effects)
        // and counts when its restricted log-likelihood reaches the observed one. An arrangement
        // whose fit fails counts as not reaching it.
        const TipSpecies tips = tip_species_of(nodes);
        const auto factory = [&] {
            return [&, arranged = nodes](std::span<const Node* const> species) mutable {
                for (std::size_t i = 0; i < arranged.size(); ++i)
                    if (tips.slot[i] >= 0) arranged[i] = species[static_cast<std::size_t>(tips.slot[i])];
                const FactorisedCorrelation c = factorise_study_correlation(arranged, correlation_tree, method);
                if (!c.correlation) return -std::numeric_limits<double>::infinity();
                const ArrangementFit f = fit_arrangement(*c.correlation, design.x, e, v, random_effects);
                if (f.status != ModelFailure::none || !std::isfinite(f.log_likelihood))
                    return -std::numeric_limits<double>::infinity();
                return f.log_likelihood;
            };
        };
        heterogeneity_test_tuple row{get_text("Phylogeny"), 0.0, 0, 0.0, std::nullopt};
        row.randomization_only = true;
        row.p_rand = permutation_test<const Node*>(phylogeny_replicates, std::span<const Node* const>(tips.species),
                                                   observed.log_likelihood, factory, rng, counter, observed.scale,
                                                   static_cast<std::int64_t>(n) * n);
        result.phylogeny_het = row;
    }
    counter.finish();
    if (result.has_predictors) return result;
    // Without predictors the global mean is the model's intercept, with the model's variance.
    const double mean = fit.beta(0);
    const double var = fit.c(0, 0);
    const Interval ci = mean_confidence_interval(mean, var, n, run.alpha, run.interval == IntervalDistribution::normal);
    const mean_data_tuple global{get_text("Global"), 0,        n,        mean,         std::nullopt, var,
                                 v.mean(),           ci.lower, ci.upper, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt};
    const I2Result i2 = calc_i2(qt, n, run.alpha);
    result.i2 = i2_values{get_text("Total"), i2.i2, i2.i2_lower, i2.i2_upper};
    result.values.global_values = simple_ma_values{global, pooled_var, qt, df, result.total->p_chi, i2.i2};
    result.citations = global_output_citations();
    return result;
}

}  // namespace vantric
