/*
 * Fits a linear mixed model to the effect sizes and turns the fit into the figures that the report
 * and JSON views show. The choices are checked first, then the rows are read with moderators,
 * random terms and cluster in one list of categorical columns, which is later cut apart by
 * position. Terms become numbered levels, a phylogenetic term is also tied to nodes of the
 * converted tree, and both go to the fitter with the design matrix. Terms, fitter input and result
 * components share one order, so a single index links them. Each early return leaves `fitted`
 * false, which the views test before showing numbers.
 */
#include "core/analysis/multilevel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "core/analysis/forest_chart.h"
#include "core/analysis/glm.h"
#include "core/analysis/mixed_model.h"
#include "core/analysis/model_data.h"
#include "core/phylogeny/node.h"
#include "core/report/report_text.h"
#include "core/stats/distributions.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// The distinct values in plain text order, and each row's place among them.
struct Levels {
    std::vector<std::string> names;
    std::vector<int> of_row;
};

// The first pass collects the distinct values, the second numbers them in map order, and the last
// looks each row up. Rows "b", "a", "b" give the names a, b and the row indexes 1, 0, 1.
Levels levels_of(const std::vector<std::string>& values) {
    std::map<std::string, int> sorted;
    for (const std::string& v : values) sorted.emplace(v, 0);
    Levels out;
    int index = 0;
    for (auto& [name, slot] : sorted) {
        slot = index++;
        out.names.push_back(name);
    }
    out.of_row.reserve(values.size());
    for (const std::string& v : values) out.of_row.push_back(sorted.find(v)->second);
    return out;
}

// The loaded tree in pre-order as parent links and branch lengths (a tree without any length
// counts every branch as 1, as the node gives it), with the node of each tip name: the first tip
// in pre-order that carries it.
struct ConvertedTree {
    MixedTree tree;
    std::unordered_map<std::string, int> tip_node;
    std::vector<double> depth;  // root-to-node length, the root's own branch left out
    bool usable = true;         // every length finite and >= 0
};

// Walks the tree with an explicit stack, so a deep tree cannot exhaust the call stack. A node gets
// its id when it is popped and only then pushes its children, so a parent's id is lower than its
// children's and its depth is already stored when they read it.
ConvertedTree convert_tree(const Node& root) {
    ConvertedTree out;
    std::vector<std::pair<const Node*, int>> stack{{&root, -1}};
    while (!stack.empty()) {
        const auto [node, parent] = stack.back();
        stack.pop_back();
        const int id = static_cast<int>(out.tree.parent.size());
        const double length = parent < 0 ? 0.0 : node->branch_length();
        // A bad length only marks the tree here; the caller turns the mark into a failure once the
        // terms are built.
        if (!std::isfinite(length) || length < 0.0) out.usable = false;
        out.tree.parent.push_back(parent);
        out.tree.length.push_back(length);
        out.depth.push_back(parent < 0 ? 0.0 : out.depth[static_cast<std::size_t>(parent)] + length);
        if (node->is_tip()) out.tip_node.try_emplace(node->name(), id);
        const auto& children = node->descendants();
        // Children are pushed in reverse so that the first child is popped first, which keeps the
        // pre-order that the choice among equal tip names depends on.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(it->get(), id);
    }
    return out;
}

// Whether constant correlation rho within blocks of the given sizes leaves V positive definite:
// a block of m rows has eigenvalues 1 + (m - 1) rho and 1 - rho.
bool sampling_positive_definite(const std::vector<int>& cluster, double rho) {
    // Rows with a negative cluster number belong to no block and are left out of the sizes.
    std::unordered_map<int, int> size;
    for (const int c : cluster)
        if (c >= 0) ++size[c];
    // The largest block sets the bound for a negative rho. With rho = -0.5 a block of 2 gives 0.5
    // and passes, while a block of 3 gives 1 - 2 * 0.5 = 0 and fails. The small threshold keeps a
    // value that is zero but for rounding from passing.
    for (const auto& [c, m] : size)
        if (m > 1 && 1.0 + (m - 1) * rho <= 1e-12) return false;
    return rho < 1.0;
}

// `df2` stays empty, and that is how the views tell a chi-square test from an F test.
MultilevelTest chi2_test(double statistic, int df) {
    return {statistic, df, std::nullopt, chi2_upper_tail(statistic, df)};
}

}  // namespace

MultilevelMetaAnalysisResult multilevel_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                      const Node* tree, const AnalysisRun& run) {
    MultilevelMetaAnalysisResult result;
    set_run_choices(result, options, run);
    result.random_effects = false;
    result.method = options.multilevel_method.value_or(MultilevelMethod::reml);
    result.t_tests = options.t_tests;
    result.cluster = options.cluster ? options.cluster->label() : std::string();
    // A correlation set without a cluster column has no effect on the model, so it is not recorded
    // as a choice.
    result.rho = options.cluster ? options.rho : std::nullopt;
    result.prediction_asked = options.prediction_interval;

    const bool has_phylo = !options.phylo_terms.empty();
    if (options.random_terms.empty() && !has_phylo && !options.observation_term) {
        result.stop(AnalysisMessage::multilevel_no_random_term);
        return result;
    }
    if (has_phylo && tree == nullptr) {
        result.stop(AnalysisMessage::multilevel_no_tree);
        return result;
    }

    // The term and cluster cells are read as categorical cells (each must be filled); they follow
    // the moderators in the list handed to the reader.
    std::vector<VantricCol*> cells = options.categorical_vars;
    // Marks where the terms begin in the joined list: moderators, independent terms, the
    // phylogenetic term, the cluster. With two moderators and one independent term, the moderators
    // are columns 0 and 1, that term is 2, the phylogenetic one 3 and the cluster 4. The slices
    // below rely on this order.
    const std::size_t first_term = cells.size();
    cells.insert(cells.end(), options.random_terms.begin(), options.random_terms.end());
    if (has_phylo) cells.push_back(options.phylo_terms.front());
    if (options.cluster) cells.push_back(options.cluster);
    std::unordered_set<std::string> tip_set;
    if (tree)
        for (std::string& name : tree->tip_names()) tip_set.insert(std::move(name));
    // Holds a pointer to `tip_set`, so the set must stay alive and unchanged until the rows are
    // read.
    const TipColumn tips{has_phylo ? options.phylo_terms.front() : nullptr, &tip_set};
    ModelStudyData studies = read_model_study_data(data, options.effect_data, options.effect_vars,
                                                   options.continuous_vars, cells, has_phylo ? &tips : nullptr);
    result.filtered_studies = studies.filtered;
    result.invalid_studies = studies.invalid;
    result.n = studies.n();
    const int n = result.n;
    std::vector<std::vector<std::string>> moderators(
        studies.categorical.begin(), studies.categorical.begin() + static_cast<std::ptrdiff_t>(first_term));
    const std::vector<std::string> cat_labels = column_labels(options.categorical_vars);
    if (!check_data_for_glm(result, n, moderators, cat_labels)) return result;

    // The terms in the order given: the independent ones, the phylogenetic one at its place, the
    // observation term last.
    struct TermRead {
        MultilevelTermKind kind;
        std::string label;
        Levels levels;
    };
    std::vector<TermRead> terms;
    for (std::size_t t = 0; t < options.random_terms.size(); ++t)
        terms.push_back({MultilevelTermKind::independent, options.random_terms[t]->label(),
                         levels_of(studies.categorical[first_term + t])});
    if (has_phylo) {
        // Without a position the term goes after the independent ones, and a position past the end
        // is clamped so the insert iterator stays valid: position 5 among two terms becomes 2.
        const std::size_t at = std::min(options.phylo_term_position.value_or(terms.size()), terms.size());
        terms.insert(terms.begin() + static_cast<std::ptrdiff_t>(at),
                     {MultilevelTermKind::phylogenetic, options.phylo_terms.front()->label(),
                      levels_of(studies.categorical[first_term + options.random_terms.size()])});
    }
    // A term with one level shifts all rows alike and cannot be told from the intercept. An
    // independent term with one level per row would duplicate the observation term, so it is
    // refused only when that term is also asked for. The phylogenetic term is exempt from this
    // second test because the tree relates its levels to each other. The loop runs on after a hit,
    // and the return waits for its end.
    for (const TermRead& t : terms) {
        if (t.levels.names.size() == 1) {
            result.stop(StructureProblem{StructureProblem::Kind::term_one_level, {}, t.label});
        } else if (options.observation_term && t.kind == MultilevelTermKind::independent &&
                   static_cast<int>(t.levels.names.size()) == n) {
            result.stop(StructureProblem{StructureProblem::Kind::term_levels_as_rows, {}, t.label});
        }
    }
    if (!result.problems.empty()) return result;
    // Levels are numbered by row and not through `levels_of`, because two rows with the same label
    // must remain two levels.
    if (options.observation_term) {
        Levels rows;
        rows.names = studies.labels;
        for (int i = 0; i < n; ++i) rows.of_row.push_back(i);
        terms.push_back({MultilevelTermKind::observation, "observation", std::move(rows)});
    }

    MixedModelInput input;
    input.y = Eigen::Map<const Eigen::VectorXd>(studies.e.data(), n);
    input.sampling.v = Eigen::Map<const Eigen::VectorXd>(studies.v.data(), n);
    input.method = result.method == MultilevelMethod::ml ? MixedMethod::ml : MixedMethod::reml;
    if (options.cluster) {
        // The cluster was appended last, so it is the last column read. Only the block numbers are
        // needed here, not the names.
        input.sampling.cluster = levels_of(studies.categorical.back()).of_row;
        // A cluster without a given rho counts as uncorrelated; the report prints the same 0 for
        // it.
        input.sampling.rho = options.rho.value_or(0.0);
        if (!sampling_positive_definite(input.sampling.cluster, input.sampling.rho)) {
            result.fail(AnalysisMessage::multilevel_sampling_not_positive_definite);
            return result;
        }
    }
    ConvertedTree converted;
    if (has_phylo) {
        converted = convert_tree(*tree);
        // A tree without any lengths is still used, with each branch as 1, so this is a note and
        // not a failure.
        if (!any_branch_length_given(*tree)) result.messages.push_back(AnalysisMessage::tree_without_lengths);
    }
    for (const TermRead& t : terms) {
        MixedTerm term;
        term.kind = t.kind == MultilevelTermKind::independent    ? MixedTerm::Kind::independent
                    : t.kind == MultilevelTermKind::phylogenetic ? MixedTerm::Kind::phylogenetic
                                                                 : MixedTerm::Kind::observation;
        term.level = t.levels.of_row;
        term.levels = static_cast<int>(t.levels.names.size());
        if (t.kind == MultilevelTermKind::phylogenetic) {
            // The term points into `converted`, which therefore has to outlive the call to the
            // fitter.
            term.tree = &converted.tree;
            for (const std::string& name : t.levels.names) {
                // Relies on the reader having rejected rows whose cell names no tip of this tree,
                // so the name is taken to be present.
                const int node = converted.tip_node.find(name)->second;
                // Each tip in use must lie at a positive distance from the root; the negated
                // comparison also catches a NaN depth. Tips that no row names are not held to
                // this.
                if (!(converted.depth[static_cast<std::size_t>(node)] > 0.0)) converted.usable = false;
                term.level_node.push_back(node);
            }
        }
        input.terms.push_back(std::move(term));
    }
    // `usable` starts as true, so a model without a phylogenetic term passes.
    if (!converted.usable) {
        result.fail(AnalysisMessage::multilevel_tree_unusable);
        return result;
    }

    // The prediction code below depends on this column layout: the intercept first, then the
    // continuous moderators, then the coded columns of each categorical moderator in turn.
    const GlmDesign design =
        glm_design(studies.continuous, column_labels(options.continuous_vars), moderators, cat_labels, n);
    input.x = design.x;
    const auto p = static_cast<int>(design.x.cols());
    result.p = p;
    // Filled in the order of `input.terms`, because the fit's estimates are copied in by index
    // further down.
    for (const TermRead& t : terms) {
        MultilevelComponent c;
        c.term = t.label;
        c.kind = t.kind;
        c.levels = static_cast<int>(t.levels.names.size());
        c.level_names = t.levels.names;
        result.components.push_back(std::move(c));
    }

    MixedModelOptions fit_options;
    fit_options.alpha = run.alpha;
    fit_options.progress = run.progress;
    // Large models take seconds: the window shows how far the fit and its refits are.
    const bool show_progress = run.progress != nullptr && n >= STEP_PROGRESS_MIN_STUDIES;
    // The fitter must not report steps to a progress display that was never started.
    if (!show_progress) fit_options.progress = nullptr;
    // The step total grows with the number of terms: three terms give 1 + 2 * 3 = 7 steps.
    if (show_progress)
        run.progress->start(get_text("Multilevel Meta-Analysis"), get_text("Fitting the Multilevel Model"),
                            1 + 2 * static_cast<int>(input.terms.size()));
    const MixedModelFit fit = fit_mixed_model(input, fit_options);
    // Closed before the outcome is looked at, so the display also ends when the fit fails or is
    // stopped.
    if (show_progress) run.progress->finish();
    // Only a singular model keeps its own reason; other failures and a stopped run are reported as
    // unknown. Lack of convergence is not handled here: such a fit goes on and gets a warning.
    if (fit.status != ModelFailure::none || fit.stopped) {
        result.failure = fit.status == ModelFailure::singular ? ModelFailure::singular : ModelFailure::unknown;
        result.fail(result.failure == ModelFailure::singular ? AnalysisMessage::model_singular
                                                             : AnalysisMessage::model_failed);
        return result;
    }
    result.fitted = true;
    result.converged = fit.converged;

    // Higgins and Thompson's typical sampling variance.
    const Eigen::ArrayXd w = input.sampling.v.array().inverse();
    const double sum_w = w.sum();
    // With equal variances this gives back that variance: five rows at 0.1 have weights of 10, so
    // 4 * 50 / (2500 - 500) = 0.1.
    result.typical_variance = (n - 1) * sum_w / (sum_w * sum_w - w.square().sum());
    const double sum_sigma2 = fit.sigma2.sum();
    const double total = sum_sigma2 + result.typical_variance;
    bool boundary = false;
    for (std::size_t j = 0; j < result.components.size(); ++j) {
        MultilevelComponent& c = result.components[j];
        const auto jj = static_cast<Eigen::Index>(j);
        c.sigma2 = fit.sigma2(jj);
        // The fit's lists may be shorter than the components, hence the index tests; a component
        // without an entry keeps its empty or default value.
        if (j < fit.sigma2_lower.size()) c.lower = fit.sigma2_lower[j];
        if (j < fit.sigma2_upper.size()) c.upper = fit.sigma2_upper[j];
        c.on_boundary = j < fit.on_boundary.size() && fit.on_boundary[j];
        boundary = boundary || c.on_boundary;
        // A statistic that is not finite leaves both the value and its p empty, so the views show
        // no test for that term.
        if (j < fit.likelihood_ratio.size() && std::isfinite(fit.likelihood_ratio[j].statistic)) {
            c.lrt = fit.likelihood_ratio[j].statistic;
            c.lrt_p = fit.likelihood_ratio[j].p;
        }
        // Each component's share of the summed components plus the typical sampling variance.
        // Components of 0.3 and 0.1 with a typical variance of 0.1 give a total of 0.5, so I² is
        // 60 and 20 percent, and 80 in total.
        c.i2 = 100.0 * c.sigma2 / total;
        if (j < fit.blups.size()) {
            const MixedBlups& b = fit.blups[j];
            c.blup.assign(b.value.data(), b.value.data() + b.value.size());
            c.blup_se.assign(b.se.data(), b.se.data() + b.se.size());
        }
    }
    result.i2_total = 100.0 * sum_sigma2 / total;
    if (!fit.converged) result.messages.push_back(AnalysisMessage::multilevel_not_converged);
    if (boundary) result.messages.push_back(AnalysisMessage::multilevel_component_on_boundary);

    // Without residual degrees of freedom a t distribution is undefined, so tests and intervals
    // fall back to the normal one.
    const int df_t = n - p;
    const bool t = options.t_tests && df_t > 0;
    for (int b = 0; b < p; ++b) {
        const double se = std::sqrt(fit.beta_cov(b, b));
        const double beta = fit.beta(b);
        predictor_test_tuple row{format_text("β{} ({})", {b, design.labels[static_cast<std::size_t>(b)]}), beta, se,
                                 prob_z_score(beta / se), std::nullopt};
        // The row starts with the normal p-value, which is replaced by the two-sided t one.
        // Setting `t_df` records which distribution was used.
        if (t) {
            row.t_df = df_t;
            row.p_norm = 2.0 * t_upper_tail(std::fabs(beta / se), df_t);
        }
        result.predictors.push_back(row);
    }
    if (p > 1) {
        const int m = p - 1;
        // The intercept is the first coefficient and is left out, so this tests all moderator
        // coefficients jointly. The Wald statistic b' C⁻¹ b comes from an LDLT solve, without
        // forming the inverse.
        const Eigen::VectorXd b = fit.beta.tail(m);
        const Eigen::MatrixXd c = fit.beta_cov.bottomRightCorner(m, m);
        const double qm = b.dot(c.ldlt().solve(b));
        // Dividing by the number of coefficients turns the statistic into an F value: 6 on two
        // coefficients becomes F = 3 with 2 and `df_t` degrees of freedom.
        if (t)
            result.qm = MultilevelTest{qm / m, m, df_t, f_upper_tail(qm / m, m, df_t)};
        else
            result.qm = chi2_test(qm, m);
        // The fixed predictions' variance (n - 1 in the denominator) over that plus every component.
        const Eigen::VectorXd f = design.x * fit.beta;
        const double var_f = n > 1 ? (f.array() - f.mean()).square().sum() / (n - 1) : 0.0;
        // For example, a prediction variance of 0.2 beside components summing to 0.3 gives 0.2 /
        // 0.5 = 0.4.
        result.r2_marginal = var_f / (var_f + sum_sigma2);
    }
    result.qe = chi2_test(fit.qe, fit.qe_df);
    result.loglik = fit.loglik;
    result.deviance = fit.deviance;
    result.aic = fit.aic;
    result.bic = fit.bic;
    result.aicc = fit.aicc;

    // The chart is drawn from the predictions, so they are worked out for it even when no interval
    // was asked for.
    if (options.prediction_interval || options.create_graph) {
        const double crit = t ? t_upper_quantile(run.alpha / 2.0, df_t) : normal_upper_quantile(run.alpha / 2.0);
        // The interval covers a new true effect: the variance of the estimate plus all components,
        // without any sampling variance. With se 0.3 and components summing to 0.16 the root is
        // sqrt(0.09 + 0.16) = 0.5, so a critical value of 1.96 gives a half-width of 0.98.
        const auto predict = [&](std::string label, const Eigen::VectorXd& x0) {
            const double estimate = x0.dot(fit.beta);
            const double se = std::sqrt(x0.dot(fit.beta_cov * x0));
            const double half = crit * std::sqrt(se * se + sum_sigma2);
            result.predictions.push_back({std::move(label), estimate, se, estimate - half, estimate + half});
        };
        // The continuous moderators at their means, the categorical ones at 0 in effect coding.
        Eigen::VectorXd base = Eigen::VectorXd::Zero(p);
        base(0) = 1.0;
        const auto n_cont = static_cast<Eigen::Index>(options.continuous_vars.size());
        for (Eigen::Index j = 1; j <= n_cont; ++j) base(j) = design.x.col(j).mean();
        if (moderators.empty()) {
            predict(get_text("Mean"), base);
        } else {
            // First design column of the current moderator; it moves on by that moderator's column
            // count after each pass.
            Eigen::Index col = 1 + n_cont;
            for (std::size_t k = 0; k < moderators.size(); ++k) {
                const Levels lv = levels_of(moderators[k]);
                // Effect coding gives a moderator one column fewer than it has levels.
                const auto extra = static_cast<Eigen::Index>(lv.names.size()) - 1;
                for (Eigen::Index level = 0; level <= extra; ++level) {
                    Eigen::VectorXd x0 = base;
                    // The first level in text order has no column of its own and is coded -1 in
                    // all of them. For levels A, B and C the codes are (-1, -1), (1, 0) and (0,
                    // 1). This has to match the coding of `glm_design`, or the labels would stand
                    // beside the wrong estimates.
                    if (level == 0)
                        x0.segment(col, extra).setConstant(-1.0);
                    else
                        x0(col + level - 1) = 1.0;
                    predict(cat_labels[k] + " = " + lv.names[static_cast<std::size_t>(level)], x0);
                }
                col += extra;
            }
        }
        if (options.create_graph) {
            // The chart's rows: each mean with its confidence interval, and its prediction interval.
            const double z = t ? t_upper_quantile(run.alpha / 2.0, df_t) : normal_upper_quantile(run.alpha / 2.0);
            std::vector<mean_data_tuple> rows;
            std::vector<Interval> predictions;
            int order = 0;
            for (const MultilevelPrediction& p : result.predictions) {
                mean_data_tuple row;
                row.name = p.label;
                row.order = order++;
                row.n = n;
                row.mean = p.estimate;
                row.variance = p.se * p.se;
                // The confidence limits use the standard error alone, so they are never wider than
                // the prediction limits, which add the components.
                row.lower_ci = p.estimate - z * p.se;
                row.upper_ci = p.estimate + z * p.se;
                rows.push_back(row);
                // Pushed in step with `rows`, so both lists describe the same prediction at the
                // same index.
                predictions.push_back({p.lower, p.upper});
            }
            result.chart = multilevel_forest_chart(result.effect_label, rows, run.alpha, !t, predictions);
        }
        // Drops the predictions that were made only for the chart, so the views don't show
        // intervals nobody asked for.
        if (!options.prediction_interval) result.predictions.clear();
    }
    return result;
}

}  // namespace vantric
