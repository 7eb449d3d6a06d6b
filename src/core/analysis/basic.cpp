/*
 * Runs one meta-analysis from the table to a filled result. The valid studies' effects and
 * variances are read once, and one summary of them feeds the tau² lines, the bootstrap, the
 * tables, the fail-safe numbers and the chart. Messages and citations are appended as the steps
 * run, so moving a step can change their order in the output. The chart comes last because it
 * draws on the forest rows, the weights and the prediction interval set before it.
 */
#include "core/analysis/basic.h"

#include "core/analysis/between_study.h"
#include "core/analysis/forest_chart.h"
#include "core/analysis/resampling.h"
#include "core/analysis/study_data.h"
#include "core/analysis/study_summary.h"
#include "core/report/tables.h"
#include "core/stats/i2.h"

namespace vantric {

SimpleMetaAnalysisResult simple_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                              const AnalysisRun& run) {
    SimpleMetaAnalysisResult result;
    set_run_choices(result, options, run);
    StudyData studies = read_study_data(data, options.effect_data, options.effect_vars);
    // On this early return `values`, `heterogeneity` and `i2` stay absent, so readers must test
    // them first. `n` is read only after this call.
    if (!open_study_result(result, studies)) return result;
    const int n = result.n;
    const bool norm_ci = run.interval == IntervalDistribution::normal;

    SummaryScratch scratch;
    const StudySummary s = summarize_studies(studies.e, studies.v, options.random_effects, true, run.alpha, norm_ci,
                                             scratch, random_effects_model(options));
    if (heterogeneity_extras(options))
        set_tau2_summary(result, summarize_tau2(options, {s.pooled_var, s.tau2_converged}, studies.e, studies.v,
                                                run.alpha, norm_ci, s.mean, s.var, s.df));

    // Neither stops nor fails the run: the status is untouched and the tables below are still
    // filled.
    if (!s.heterogeneity_defined()) result.messages.push_back(AnalysisMessage::heterogeneity_undefined);
    // The model's weights, for the forest plot's squares: the summary leaves them in its scratch.
    std::vector<double> plot_weights;
    if (options.create_graph) {
        plot_weights.reserve(static_cast<std::size_t>(n) + 1);
        // Keeps the weights in step with `forest_data`, whose first row is the mean: 3 studies
        // give 4 entries in both.
        plot_weights.push_back(MISSING_VALUE);  // the mean's row
        plot_weights.insert(plot_weights.end(), scratch.w.begin(), scratch.w.end());
    }

    BootstrapLimits limits;
    if (options.bootstrap_mean) {
        // Without a bootstrap no generator or counter is made, and the four limits keep their
        // initial state.
        Rng rng = Rng::from(run.seed);
        ProgressCounter counter(run.progress);
        start_bootstrap_progress(counter, *options.bootstrap_mean);
        BootstrapWorkspace workspace;
        limits = bootstrap_means(options.bootstrap_mean, studies.e, studies.v, s.mean, s.pooled_var,
                                 options.random_effects, run.alpha, rng, counter, workspace);
        counter.finish();
    }

    mean_data_tuple mean{"Mean",
                         0,
                         n,
                         s.mean,
                         s.median,
                         s.var,
                         s.avg_var,
                         s.ci.lower,
                         s.ci.upper,
                         limits.lower_bs_ci,
                         limits.upper_bs_ci,
                         limits.lower_bias_ci,
                         limits.upper_bias_ci};
    const I2Result i2 = calc_i2(s.q, n, run.alpha);

    result.forest_data.reserve(static_cast<std::size_t>(n) + 1);
    result.forest_data.push_back(mean);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Takes no `norm_ci`: the run's choice of interval reaches the mean but not the single
        // studies.
        const Interval ci = study_confidence_interval(studies.e[k], studies.v[k], run.alpha);
        // Order 1 stays empty: a gap between the mean and the studies.
        result.forest_data.push_back({studies.labels[k], i + 2, 0, studies.e[k], std::nullopt, 0.0, 0.0, ci.lower,
                                      ci.upper, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    }

    // The forest data already holds its own copy, so its row keeps the name "Mean".
    mean.name.clear();  // the report's row carries no label
    result.heterogeneity = heterogeneity_test_tuple{"Total", s.q, s.df, s.p, std::nullopt};
    result.i2 = i2_values{"Total", i2.i2, i2.i2_lower, i2.i2_upper};
    result.values = simple_ma_values{mean, s.pooled_var, s.q, s.df, s.p, i2.i2};
    // Q here comes from the summary's fixed part, while the "Total" row above uses the model's
    // `s.q`; both share the same degrees of freedom.
    if (options.random_effects) result.fixed_weights = {fixed_weights_row("Total", s.fixed.q, s.df, run.alpha)};
    result.failsafe =
        failsafe_numbers(options, studies.e, studies.v, s.mean, s.pooled_var, s.fixed.sum_w, s.fixed.sum_ew);
    result.citations = global_output_citations();
    for (std::string& key : result.failsafe.citations()) result.citations.push_back(std::move(key));
    // What the fail-safe section says in place of a random-effects number, in the report's order.
    if (const auto& d = result.failsafe.dovrin; d && d->random_effects) {
        // A pooled variance that isn't positive gives one message for both numbers. Otherwise each
        // missing number adds its own, so the same message can appear twice.
        if (!d->pooled_var_positive) {
            result.messages.push_back(AnalysisMessage::dovrin_pooled_variance_negative);
        } else {
            for (const std::optional<double>& number : {d->t_one_study, d->t_n_studies})
                if (!number) result.messages.push_back(AnalysisMessage::dovrin_number_undefined);
        }
    }

    // `plot_weights` is moved away here and must not be read afterwards. `prediction()` is empty
    // unless the tau² summary was set above.
    if (options.create_graph)
        result.chart = analysis_forest_chart("basic analysis", result.effect_label, result.forest_data, run.alpha,
                                             options.bootstrap_mean, normal_mean_intervals(options, norm_ci), {},
                                             std::move(plot_weights), result.prediction());
    return result;
}

}  // namespace vantric
