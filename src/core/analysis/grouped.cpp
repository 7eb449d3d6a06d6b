/*
 * Partitions the valid studies by the values of one column and computes each group's mean and
 * heterogeneity, the between-groups Q and the global results. Studies are first sorted so that a
 * group is a run of positions, and the effects, variances, weights and group offsets share that
 * order. A first pass with weights 1 / v estimates tau²; under random effects the weights are then
 * overwritten, so whatever the fixed-effects tables need is saved beforehand. Bootstrap and
 * randomization draw on one generator and one progress counter. A failed data check returns a
 * result without values.
 */
#include "core/analysis/grouped.h"

#include <cmath>
#include <cstdint>

#include "core/analysis/between_study.h"
#include "core/analysis/forest_chart.h"
#include "core/analysis/group_data.h"
#include "core/analysis/resampling.h"
#include "core/analysis/study_summary.h"
#include "core/report/tables.h"
#include "core/stats/i2.h"
#include "core/stats/pooled_variance.h"
#include "core/stats/weighted_stats.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

// The first two checks return at once, while small groups are all collected so that the user sees
// every one of them. Group sizes 5, 1 and 1 record two too_few_in_group problems and then one
// filter_data.
bool check_data_for_group(AnalysisOutput& out, int n, std::span<const GroupCount> groups,
                          const std::string& group_label) {
    if (n < 2) {
        out.stop(AnalysisMessage::too_few_studies);
        return false;
    }
    if (groups.size() < 2) {
        out.stop({StructureProblem::Kind::too_few_groups, {}, group_label});
        return false;
    }
    for (const GroupCount& g : groups)
        if (g.n < 2) out.stop({StructureProblem::Kind::too_few_in_group, g.name, group_label});
    // This looks at everything recorded in `out`, so a problem left there by the caller also makes
    // the check fail.
    if (out.problems.empty()) return true;
    // The report closes the list of small groups by asking for a filter; so do the messages.
    out.stop({StructureProblem::Kind::filter_data, {}, group_label});
    return false;
}

// The weights and offsets are viewed, not copied, so both arrays must outlive this object and its
// copies and keep their values. Weights belong to positions and only the effects are rearranged,
// which is why their sums can be taken once here.
GroupedModelQ::GroupedModelQ(std::span<const double> w, std::span<const std::size_t> offsets)
    : w_(w), offsets_(offsets) {
    group_sum_w_.reserve(offsets.size());
    // There is one more offset than there are groups: {0, 2, 5} means positions 0-1 and 2-4.
    for (std::size_t j = 0; j + 1 < offsets.size(); ++j) {
        double sum_w = 0.0;
        for (std::size_t i = offsets[j]; i < offsets[j + 1]; ++i) sum_w += w[i];
        group_sum_w_.push_back(sum_w);
        total_w_ += sum_w;
    }
    // Sized here so that each call only overwrites the entries.
    group_mean_.assign(group_sum_w_.size(), 0.0);
}

double GroupedModelQ::operator()(std::span<const double> e) {
    // Q_between = sum over groups of W_g (mean_g - mean)^2, which is Q_T - Q_E of these very
    // effects. The observed Q_T cannot stand in for the permuted one: with unequal weights the
    // weighted grand mean and Q_T change with the arrangement, and Q_T(observed) - Q_E(permuted)
    // is then no arrangement's Q_between (it made a Q_M of 0.16, chi-square p 0.92, look
    // significant at p 0.005).
    const double* ed = e.data();
    const double* wd = w_.data();
    double total_ew = 0.0;
    // The undivided sums are added up as well, so one pass over the effects yields both the group
    // means and the grand mean.
    for (std::size_t j = 0; j < group_sum_w_.size(); ++j) {
        double sum_ew = 0.0;
        for (std::size_t i = offsets_[j]; i < offsets_[j + 1]; ++i) sum_ew += wd[i] * ed[i];
        group_mean_[j] = sum_ew / group_sum_w_[j];
        total_ew += sum_ew;
    }
    const double mean = total_ew / total_w_;
    // With unit weights and groups {1, 3} and {5, 7}, the group means are 2 and 6 and the grand
    // mean is 4, so Q is 2 * 4 + 2 * 4 = 16.
    double qm = 0.0;
    for (std::size_t j = 0; j < group_sum_w_.size(); ++j) {
        const double d = group_mean_[j] - mean;
        qm += group_sum_w_[j] * d * d;
    }
    return qm;
}

namespace {

mean_data_tuple mean_record(std::string name, int order, int n, const MeanEffectVarQ& s, double median,
                            std::optional<double> avg_var, const Interval& ci, const BootstrapLimits& b) {
    return {std::move(name), order,    n,        s.mean,        median,        s.var,
            avg_var,         ci.lower, ci.upper, b.lower_bs_ci, b.upper_bs_ci, b.lower_bias_ci,
            b.upper_bias_ci};
}

// Works on a copy, so the stored summary keeps its own variance while the record shows the one
// that belongs to its interval.
MeanEffectVarQ with_var(MeanEffectVarQ s, double var) {
    s.var = var;
    return s;
}

}  // namespace

GroupedMetaAnalysisResult grouped_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                const AnalysisRun& run) {
    GroupedMetaAnalysisResult result;
    set_run_choices(result, options, run);
    result.group_label = options.groups ? options.groups->label() : std::string();
    result.randomize_model = options.randomize_model;
    const VantricCol* const group_cols[] = {options.groups};
    const GroupedStudies grouped = read_grouped_studies(data, options.effect_data, options.effect_vars, group_cols);
    const StudyData& studies = grouped.studies;
    // Stored before the checks, because the report lists the excluded studies even when the run
    // stops.
    result.filtered_studies = studies.filtered;
    result.invalid_studies = studies.invalid;
    result.n = studies.n();
    const int n = result.n;

    // The studies rearranged group by group: each group is one run of positions.
    const std::vector<std::size_t> order = grouped_order(grouped);
    std::vector<double> e(order.size()), v(order.size());
    std::vector<std::size_t> offsets{0};
    std::vector<GroupCount> groups;
    // Relies on equal names being adjacent. Names a, a, b, b, b give offsets {0, 2, 5} and counts
    // 2 and 3; the first group adds no offset because the 0 is already there, and the last one is
    // closed after the loop.
    for (std::size_t i = 0; i < order.size(); ++i) {
        e[i] = studies.e[order[i]];
        v[i] = studies.v[order[i]];
        const std::string& name = grouped.name(order[i], 0);
        if (groups.empty() || groups.back().name != name) {
            if (!groups.empty()) offsets.push_back(i);
            groups.push_back({name, 0});
        }
        ++groups.back().n;
    }
    offsets.push_back(order.size());
    if (!check_data_for_group(result, n, groups, result.group_label)) return result;
    const std::size_t g = groups.size();
    // Returns a view, so a span taken from `w` shows whichever weights it holds at that moment. It
    // fits any vector in the grouped order.
    const auto span_of = [&](const std::vector<double>& x, std::size_t j) {
        return std::span<const double>(x.data() + offsets[j], offsets[j + 1] - offsets[j]);
    };
    const bool norm_ci = run.interval == IntervalDistribution::normal;

    // Fixed-effects pass: the within-group Qs that estimate the between-study variance.
    std::vector<double> w(e.size());
    for (std::size_t i = 0; i < e.size(); ++i) w[i] = 1.0 / v[i];
    std::vector<WeightSums> group_w_sums(g);
    std::vector<double> qw_fixed(g);
    double qe_fixed = 0.0;
    // The Qs are kept per group because `w` may be overwritten further down, and the fixed-effects
    // tables still need them.
    for (std::size_t j = 0; j < g; ++j) {
        const MeanEffectVarQ s = mean_effect_var_and_q(span_of(e, j), span_of(w, j));
        group_w_sums[j] = {s.sum_w, s.sum_w2};
        qw_fixed[j] = s.q;
        qe_fixed += s.q;
    }
    // Under random effects the report also gives the partition with these weights.
    const double qt_fixed = options.random_effects ? mean_effect_var_and_q(e, w).q : 0.0;
    double tau2 = pooled_var_group_structure(qe_fixed, group_w_sums, n, static_cast<int>(g));
    // Another estimator: tau² of the model whose moderators are the groups (one mean per group),
    // of which the structure's own estimate is the moment version.
    const RandomEffectsModel re_model = random_effects_model(options);
    const bool extras = heterogeneity_extras(options);
    Eigen::MatrixXd design;
    Eigen::VectorXd y, v_vec;
    // The structure's own estimate stands unless another one is chosen below; a non-finite
    // estimate is never replaced.
    ChosenTau2 chosen{tau2, true};
    if (re_model.other_estimator() || extras) {
        const auto rows = static_cast<Eigen::Index>(e.size());
        // One indicator column per group and no intercept, so each row holds a single 1. Groups of
        // 2 and 3 studies give a 5 x 2 matrix with two rows (1, 0) and three rows (0, 1).
        design = Eigen::MatrixXd::Zero(rows, static_cast<Eigen::Index>(g));
        for (std::size_t j = 0; j < g; ++j)
            for (std::size_t i = offsets[j]; i < offsets[j + 1]; ++i)
                design(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = 1.0;
        y = Eigen::Map<const Eigen::VectorXd>(e.data(), rows);
        v_vec = Eigen::Map<const Eigen::VectorXd>(v.data(), rows);
        if (std::isfinite(tau2)) chosen = chosen_tau2(re_model, tau2, y, v_vec, design);
        tau2 = chosen.tau2;
    }
    // Under random effects every mean and every Q below uses 1 / (v + tau^2), tau^2 being the
    // grouped structure's fixed-effects estimate.
    if (options.random_effects)
        for (std::size_t i = 0; i < e.size(); ++i) w[i] = 1.0 / (v[i] + tau2);

    std::vector<std::pair<double, double>> median_scratch;
    const MeanEffectVarQ global = mean_effect_var_and_q(e, w);
    const double global_median = median_effect(e, w, median_scratch);
    // This adds a note and does not stop the run: the remaining results are still computed.
    if (!std::isfinite(global.q) || !std::isfinite(tau2))
        result.messages.push_back(AnalysisMessage::heterogeneity_undefined);

    const std::optional<int> boot = options.bootstrap_mean;
    const std::optional<int> replicates = options.randomize_model;
    // The group bootstraps, the global bootstrap and the randomization use this generator in that
    // order, so reordering them can change the results for a given seed.
    Rng rng = Rng::from(run.seed);
    ProgressCounter counter(run.progress);
    // One bootstrap per group plus one for the global mean. With 3 groups and 999 replicates of
    // both kinds, that is 999 + 4 * 999 = 4995 steps. The cast makes the product 64-bit.
    const std::int64_t total_steps =
        (replicates ? *replicates : 0) + static_cast<std::int64_t>(g + 1) * (boot ? *boot : 0);
    if (boot) counter.start(get_text("Resampling Progress"), get_text("Conducting Bootstrap Analysis"), total_steps);
    BootstrapWorkspace workspace;

    // Knapp and Hartung (2003): the group means' variances scale by the weighted residual variance
    // of the group model, Q_E / (n - g); the global mean's by Q_T / (n - 1).
    std::vector<MeanEffectVarQ> group_sums(g);
    double qe = 0.0;
    // A separate loop, because the Knapp-Hartung scale needs the complete Q_E before the first
    // group interval is formed.
    for (std::size_t j = 0; j < g; ++j) {
        group_sums[j] = mean_effect_var_and_q(span_of(e, j), span_of(w, j));
        qe += group_sums[j].q;
    }
    const bool knapp_hartung = re_model.knapp_hartung;
    const int gi = static_cast<int>(g);
    // With Q_E = 12, 10 studies and 3 groups the scale is 12 / 7, about 1.71. Every group has at
    // least two studies by now, so n exceeds the number of groups.
    const double kh_groups = n > gi ? qe / (n - gi) : 1.0;

    group_ma_values values;
    for (std::size_t j = 0; j < g; ++j) {
        const std::span<const double> ej = span_of(e, j), wj = span_of(w, j);
        const MeanEffectVarQ& s = group_sums[j];
        const int nj = groups[j].n;
        const MeanInterval interval =
            model_mean_interval(s.mean, s.var, nj, run.alpha, norm_ci, knapp_hartung, kh_groups, n - gi);
        const std::string label = groups[j].name + " (within)";
        values.group_het_values.push_back({label, s.q, nj - 1, q_probability(s.q, nj - 1), std::nullopt});
        // Takes the number of studies, whereas q_probability above takes the degrees of freedom.
        const I2Result i2 = calc_i2(s.q, nj, run.alpha);
        result.group_i2.push_back({label, i2.i2, i2.i2_lower, i2.i2_upper});
        BootstrapLimits limits;
        if (boot)
            limits = bootstrap_means(boot, ej, span_of(v, j), s.mean, tau2, options.random_effects, run.alpha, rng,
                                     counter, workspace);
        values.group_mean_values.push_back(mean_record(groups[j].name, static_cast<int>(j) + 2, nj,
                                                       with_var(s, interval.var), median_effect(ej, wj, median_scratch),
                                                       std::nullopt, interval.ci, limits));
    }

    // Averages the sampling variances themselves, without tau²; only the global record carries
    // this average.
    double sum_v = 0.0;
    for (const double x : v) sum_v += x;
    BootstrapLimits global_limits;
    if (boot)
        global_limits =
            bootstrap_means(boot, e, v, global.mean, tau2, options.random_effects, run.alpha, rng, counter, workspace);
    const MeanInterval global_interval =
        set_mean_interval(global.mean, global.var, global.q, n, run.alpha, norm_ci, knapp_hartung);
    const mean_data_tuple global_record = mean_record("Global", 0, n, with_var(global, global_interval.var),
                                                      global_median, sum_v / n, global_interval.ci, global_limits);
    // `y`, `v_vec` and `design` are filled in this case, since `extras` is also one of the
    // conditions under which they are built.
    if (extras)
        set_tau2_summary(result, summarize_tau2(options, chosen, y, v_vec, design, run.alpha, norm_ci, global.mean,
                                                global_interval.var, n - 1));
    // The subtraction holds because both Qs use the same weights, with one tau² for all groups.
    // For the effects 1, 3 and 5, 7 with unit weights, 20 - 4 = 16, which matches GroupedModelQ.
    const double qm = global.q - qe;
    heterogeneity_test_tuple model{format_text("{} ({})", {get_text("Model"), get_text("Between")}), qm, gi - 1,
                                   q_probability(qm, gi - 1), std::nullopt};
    if (replicates) {
        // Restarted with the same maximum: the bar goes on from where the bootstrap left it,
        // under the randomization's label.
        counter.start(get_text("Resampling Progress"), get_text("Conducting Randomization Analysis"), total_steps);
        GroupedModelQ statistic(w, offsets);
        // Computed by the same routine as the replicates rather than taken from `qm`, whose
        // subtraction can round differently. The lambda hands out copies, each with its own
        // workspace for the group means.
        const double observed = statistic(e);
        model.p_rand = randomization_test(
            *replicates, e, observed, [&] { return statistic; }, rng, counter, global.q);
    }
    counter.finish();
    // The row is copied in, so it must come after the randomization has filled `p_rand`.
    values.model_het_values.push_back(model);
    values.error_het_values = {format_text("{} ({})", {get_text("Error"), get_text("Within")}), qe, n - gi,
                               q_probability(qe, n - gi), std::nullopt};
    if (knapp_hartung) values.model_f = knapp_hartung_model_test(qm, gi - 1, qe, n - gi);
    const double p_total = q_probability(global.q, n - 1);
    result.total = heterogeneity_test_tuple{"Total", global.q, n - 1, p_total, std::nullopt};
    const I2Result i2 = calc_i2(global.q, n, run.alpha);
    result.global_i2 = i2_values{"Total", i2.i2, i2.i2_lower, i2.i2_upper};
    values.global_values = simple_ma_values{global_record, tau2, global.q, n - 1, p_total, i2.i2};
    if (options.random_effects) {
        // Uses the Qs saved from the first pass, as `w` now includes tau². The row names are taken
        // from the main tables so that the two agree.
        for (std::size_t j = 0; j < g; ++j)
            result.fixed_weights_groups.push_back(
                fixed_weights_row(values.group_het_values[j].source, qw_fixed[j], groups[j].n - 1, run.alpha));
        result.fixed_weights_model = {
            fixed_weights_row(values.model_het_values[0].source, qt_fixed - qe_fixed, gi - 1, run.alpha, false),
            fixed_weights_row(values.error_het_values.source, qe_fixed, n - gi, run.alpha),
            fixed_weights_row("Total", qt_fixed, n - 1, run.alpha)};
        // Depends on the total being the last of the three model rows.
        result.fixed_weights_global = {result.fixed_weights_model.back()};
    }

    // Copies the group records, so this has to happen before `values` is moved into the result.
    result.forest_data.reserve(g + 1);
    result.forest_data.push_back(global_record);
    result.forest_data.insert(result.forest_data.end(), values.group_mean_values.begin(),
                              values.group_mean_values.end());
    // The report takes the presence of `values` as the sign of a complete run and then
    // dereferences `total` and `global_i2`, so those must be set on every path that reaches this
    // point.
    result.values = std::move(values);
    result.citations = global_output_citations();
    if (options.create_graph)
        result.chart =
            analysis_forest_chart("grouped analysis", result.effect_label, result.forest_data, run.alpha, boot,
                                  normal_mean_intervals(options, norm_ci), result.group_label, {}, result.prediction());
    return result;
}

}  // namespace vantric
