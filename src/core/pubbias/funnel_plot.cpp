/*
 * Reads the studies, turns each variance into a height on the chosen axis, and draws the chart
 * around the fixed-effects mean. The axis is settled first because it decides whether the
 * sample-size column is read, and so which rows count as valid. The arrays passed to the chart
 * share one index, so position i is the same study in effects, heights and weights.
 */
#include "core/pubbias/funnel_plot.h"

#include <cmath>
#include <vector>

#include "core/charts/funnel_chart.h"
#include "core/stats/weighted_stats.h"

namespace vantric {

FunnelPlotResult funnel_plot_setup(const VantricData& data, const PubBiasOptions& options) {
    FunnelPlotResult result;
    result.funnel_y = options.funnel_y.value_or(FUNNEL_AXES.default_value);
    result.effect_label = options.effect_data ? options.effect_data->label() : std::string();
    // Sample sizes are read (and can make a row invalid) only when they are the axis.
    const bool by_size = result.funnel_y == FunnelAxis::sample_size;
    // A null sample-size column turns the size check off, so a row with a missing or zero size
    // still counts when the axis comes from the variance.
    const PubBiasStudies studies =
        read_pub_bias_studies(data, options.effect_data, options.effect_vars, by_size ? options.sample_size : nullptr);
    if (by_size && !options.sample_size) {
        // No column to read: every row lacks the value its height needs.
        result.filtered_studies = studies.filtered;
        result.invalid_studies = studies.invalid;
        for (const VantricRow* row : data.rows())
            if (row->not_filtered()) result.invalid_studies.push_back(row->label());
        result.stop(PubBiasMessage::too_few_studies);
        return result;
    }
    // Past this point at least two studies are present, so the mean below has data to work on.
    if (!open_pub_bias_result(result, studies)) return result;

    std::vector<double> heights(studies.e.size());
    std::vector<double> w(studies.e.size());
    for (std::size_t i = 0; i < studies.e.size(); ++i) {
        const double v = studies.v[i];
        // Reading kept only variances above 0, so neither this division nor those in the switch
        // divide by zero. A variance of 0.04 gives an inverse variance of 25, a standard error of
        // 0.2 and a precision of 5.
        w[i] = 1.0 / v;
        switch (result.funnel_y) {
            case FunnelAxis::sample_size: heights[i] = studies.sample_size[i]; break;
            case FunnelAxis::variance: heights[i] = v; break;
            case FunnelAxis::inverse_variance: heights[i] = 1.0 / v; break;
            case FunnelAxis::standard_error: heights[i] = std::sqrt(v); break;
            case FunnelAxis::precision: heights[i] = 1.0 / std::sqrt(v); break;
        }
    }
    // The weights are plain inverse variances with no between-study variance added, which makes
    // this the fixed-effects mean.
    result.mean = mean_effect_var_and_q(studies.e, w).mean;
    const bool overlays = !by_size;
    if (overlays && options.pseudo_ci) result.citations.push_back("Sterne_Egger_2001");
    if (overlays && options.contour_ci) result.citations.push_back("Peters_et_2008");
    if (overlays && options.sunset_power) result.citations.push_back("Kossmeier_et_2020");
    result.chart = chart_funnel_plot(studies.e, heights, *result.mean, result.effect_label, result.funnel_y,
                                     options.pseudo_ci, options.contour_ci, options.sunset_power);
    return result;
}

}  // namespace vantric
