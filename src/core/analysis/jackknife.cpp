#include "core/analysis/jackknife.h"

#include <cstdint>

#include "core/analysis/between_study.h"
#include "core/analysis/forest_chart.h"
#include "core/analysis/leave_one_out.h"
#include "core/analysis/resampling.h"
#include "core/analysis/study_data.h"
#include "core/analysis/study_summary.h"
#include "core/report/tables.h"
#include "core/stats/i2.h"
#include "core/text/text.h"

namespace vantric {

namespace {

mean_data_tuple mean_record(std::string name, int order, const StudySummary& s, const BootstrapLimits& b) {
    return {std::move(name), order,      s.n,           s.mean,        s.median,        s.var,          s.avg_var,
            s.ci.lower,      s.ci.upper, b.lower_bs_ci, b.upper_bs_ci, b.lower_bias_ci, b.upper_bias_ci};
}

}  // namespace

JackknifeMetaAnalysisResult jackknife_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                    const AnalysisRun& run) {
    JackknifeMetaAnalysisResult result;
    set_run_choices(result, options, run);
    const StudyData studies = read_study_data(data, options.effect_data, options.effect_vars);
    if (!open_study_result(result, studies)) return result;
    const int n = result.n;
    const bool norm_ci = run.interval == IntervalDistribution::normal;

    const std::optional<int> boot = options.bootstrap_mean;
    Rng rng = Rng::from(run.seed);
    ProgressCounter counter(run.progress);
    BootstrapWorkspace workspace;
    if (boot) start_bootstrap_progress(counter, *boot, n + 1);  // the global mean and n sets

    SummaryScratch scratch;
    const RandomEffectsModel model = random_effects_model(options);
    const StudySummary global =
        summarize_studies(studies.e, studies.v, options.random_effects, true, run.alpha, norm_ci, scratch, model);
    if (heterogeneity_extras(options))
        set_tau2_summary(result, summarize_tau2(options, {global.pooled_var, global.tau2_converged}, studies.e,
                                                studies.v, run.alpha, norm_ci, global.mean, global.var, global.df));
    BootstrapLimits global_limits;
    if (boot)
        global_limits = bootstrap_means(boot, studies.e, studies.v, global.mean, global.pooled_var,
                                        options.random_effects, run.alpha, rng, counter, workspace);
    const I2Result i2 = calc_i2(global.q, n, run.alpha);
    if (!global.heterogeneity_defined()) result.messages.push_back(AnalysisMessage::heterogeneity_undefined);

    // Under random effects every set re-weights all the other studies; a large run shows its
    // progress per set (with bootstrap the replicates already do).
    const bool set_progress = options.random_effects && !boot && n >= STEP_PROGRESS_MIN_STUDIES;
    if (set_progress) counter.start(get_text("Jackknife Meta-Analysis"), get_text("Conducting Jackknife Analysis"), n);

    LeaveOneOut loo(studies.e, studies.v, options.random_effects, run.alpha, norm_ci, model);
    std::vector<double> sub_e, sub_v;
    if (boot) {
        sub_e.resize(static_cast<std::size_t>(n) - 1);
        sub_v.resize(static_cast<std::size_t>(n) - 1);
    }
    result.leave_one_out_means.reserve(static_cast<std::size_t>(n));
    result.leave_one_out_heterogeneity.reserve(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        const auto jj = static_cast<std::size_t>(j);
        const StudySummary s = loo.without(jj);
        if (!s.tau2_converged && !result.has(AnalysisMessage::tau2_not_converged))
            result.messages.push_back(AnalysisMessage::tau2_not_converged);
        if (!s.heterogeneity_defined() && !result.has(AnalysisMessage::heterogeneity_undefined))
            result.messages.push_back(AnalysisMessage::heterogeneity_undefined);
        BootstrapLimits limits;
        if (boot) {
            // The set's mean comes from updated totals; the bootstrap compares its replicates with
            // the mean summed from the set's own effects and weights, which a replicate drawing
            // the same studies reproduces up to summation order (a difference taken from the
            // totals can be off by far more when a heavy study leaves).
            const double extra = options.random_effects ? s.pooled_var : 0.0;
            double sum_w = 0.0, sum_ew = 0.0;
            std::size_t m = 0;
            for (std::size_t i = 0; i < studies.e.size(); ++i) {
                if (i == jj) continue;
                sub_e[m] = studies.e[i];
                sub_v[m] = studies.v[i];
                const double w = 1.0 / (sub_v[m] + extra);
                sum_w += w;
                sum_ew += w * sub_e[m];
                ++m;
            }
            limits = bootstrap_means(boot, sub_e, sub_v, sum_ew / sum_w, s.pooled_var, options.random_effects,
                                     run.alpha, rng, counter, workspace);
        }
        // "w/o " is a fixed prefix, not a looked-up text.
        std::string name = "w/o " + studies.labels[jj];
        result.leave_one_out_heterogeneity.push_back({name + " Qtotal", s.q, s.df, s.p, std::nullopt});
        if (options.random_effects)
            result.fixed_weights_steps.push_back(fixed_weights_row(name + " Qtotal", s.fixed.q, s.df, run.alpha));
        result.leave_one_out_means.push_back(mean_record(std::move(name), j + 2, s, limits));
        if (set_progress) counter.step();
    }
    counter.finish();

    // One study left in each set: Q has no degrees of freedom and no between-study variance can
    // be estimated; the report says what the rows show rather than print undefined numbers.
    if (n == 2) result.messages.push_back(AnalysisMessage::jackknife_single_study);

    const mean_data_tuple global_mean = mean_record("", 0, global, global_limits);
    result.global_heterogeneity = heterogeneity_test_tuple{"Total", global.q, global.df, global.p, std::nullopt};
    result.global_i2 = i2_values{"Total", i2.i2, i2.i2_lower, i2.i2_upper};
    result.global_values = simple_ma_values{global_mean, global.pooled_var, global.q, global.df, global.p, i2.i2};
    if (options.random_effects)
        result.fixed_weights_global = {fixed_weights_row("Total", global.fixed.q, global.df, run.alpha)};
    result.citations = global_output_citations();

    if (options.create_graph) {
        std::vector<mean_data_tuple> records;
        records.reserve(static_cast<std::size_t>(n) + 1);
        records.push_back(mean_record("Mean", 0, global, global_limits));
        records.insert(records.end(), result.leave_one_out_means.begin(), result.leave_one_out_means.end());
        result.chart = analysis_forest_chart("jackknife analysis", result.effect_label, records, run.alpha, boot,
                                             normal_mean_intervals(options, norm_ci), {}, {}, result.prediction());
    }
    return result;
}

}  // namespace vantric
