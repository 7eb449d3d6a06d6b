#include "core/analysis/phylogenetic.h"

#include <cmath>
#include <unordered_set>

#include "core/analysis/glm.h"
#include "core/analysis/model_common.h"
#include "core/analysis/model_data.h"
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

std::vector<std::string> labels_of(const std::vector<VantricCol*>& cols) {
    std::vector<std::string> labels;
    labels.reserve(cols.size());
    for (const VantricCol* c : cols) labels.push_back(c->label());
    return labels;
}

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
    const std::vector<std::string> cat_labels = labels_of(options.categorical_vars);
    if (!check_data_for_glm(result, result.n, studies.categorical, cat_labels) || tree == nullptr) return result;
    const int n = result.n;

    const GlmDesign design =
        glm_design(studies.continuous, labels_of(options.continuous_vars), studies.categorical, cat_labels, n);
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
    // P is the same for both fits: only S changes with tau².
    const FactorisedCorrelation correlation = factorise_study_correlation(studies.tips, *tree, method);
    if (!correlation.correlation)
        return stop(correlation.failure == CorrelationFailure::singular ? ModelFailure::singular
                                                                        : ModelFailure::unknown);
    GlsFit gls = gls_fit(*correlation.correlation, design.x, e, v);
    if (gls.fit.status != ModelFailure::none) return stop(gls.fit.status);
    const int df_m = p - 1;
    const int df_e = n - df_m - 1;
    // As in the GLM: with no residual degrees of freedom tau² stays 0.
    const double pooled_var = df_e > 0 ? pooled_var_glm_products(gls.fit.qe, n, gls.trace_w, gls.wx, design.x) : 0.0;
    result.pooled_var = pooled_var;
    if (options.random_effects) {
        // "Fixed weights" here: the generalized least squares with the sampling covariance alone
        // (the studies' correlation on the tree kept, no between-study variance), as just fitted.
        const std::string total = get_text("Total");
        const double qt_fixed = gls.fit.qm + gls.fit.qe;
        if (result.has_predictors)
            result.fixed_weights_model = {fixed_weights_row(get_text("Error"), gls.fit.qe, df_e, run.alpha),
                                          fixed_weights_row(total, qt_fixed, n - 1, run.alpha)};
        else
            result.fixed_weights_global = {fixed_weights_row(total, qt_fixed, n - 1, run.alpha)};
        gls = gls_fit(*correlation.correlation, design.x, e, (v.array() + pooled_var).matrix());
        if (gls.fit.status != ModelFailure::none) return stop(gls.fit.status);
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
    if (result.has_predictors) {
        // The randomization tests are announced but not run: their column stays empty.
        result.values.model_het_values = model_row(get_text("Model"), fit.qm, df_m);
        result.values.error_het_values = model_row(get_text("Error"), fit.qe, df_e);
        return result;
    }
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
