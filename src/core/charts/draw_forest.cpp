/*
 * Builds the chart of individual studies from an effect column and a variance column. One walk
 * over the table filters the rows, computes an interval for each usable study and collects rows
 * and weights in step. These are then moved into a source record from which the chart is built. A
 * missing column or an empty selection ends the run early with a message and no chart.
 */
#include "core/charts/draw_forest.h"

#include "core/charts/forest_plot.h"
#include "core/stats/result_records.h"
#include "core/stats/weighted_stats.h"

namespace vantric {

DrawForestResult draw_forest_plot(const VantricData& data, const VantricCol* effect_col, const VantricCol* var_col,
                                  double alpha, const RunText& text) {
    const ScopedRunText run_text(text);
    DrawForestResult result;
    if (!effect_col || !var_col) {
        result.messages.push_back(DrawMessage::no_valid_data);
        result.status = RunStatus::stopped;
        return result;
    }
    std::vector<mean_data_tuple> rows;
    std::vector<double> weights;  // a plot of studies weighs each by its own inverse variance
    const int e_col = effect_col->position();
    const int v_col = var_col->position();
    for (const VantricRow* row : data.rows()) {
        if (!row->not_filtered()) {
            ++result.rows_filtered;
            continue;
        }
        const std::optional<double> e = data.check_number(row->position(), e_col);
        const std::optional<double> v = data.check_number(row->position(), v_col);
        // Written as a negated comparison so that a nan variance is rejected too; `*v <= 0.0`
        // would let it through.
        if (!e || !v || !(*v > 0.0)) {
            ++result.rows_unusable;
            continue;
        }
        const Interval ci = study_confidence_interval(*e, *v, alpha);
        // Usable rows are numbered from 1, so the first study sits on the top line.
        rows.push_back({row->label(), static_cast<int>(rows.size()) + 1, 0, *e, std::nullopt, 0.0, 0.0, ci.lower,
                        ci.upper, 0.0, 0.0, 0.0, 0.0});
        // Pushed together with the row, so that weights[i] belongs to rows[i]. A variance of 0.25
        // gives a weight of 4.
        weights.push_back(1.0 / *v);
    }
    // Counted before the vector is moved into the source below.
    result.studies = static_cast<int>(rows.size());
    if (rows.empty()) {
        result.messages.push_back(DrawMessage::no_valid_data);
        result.status = RunStatus::stopped;
        return result;
    }
    ForestPlotSource source;
    source.analysis_type = "forest plot";
    source.effect_name = effect_col->label();
    source.rows = std::move(rows);
    source.weights = std::move(weights);
    source.weight_kind = ForestWeights::inverse_variance;
    source.alpha = alpha;
    result.chart = std::make_unique<ChartData>(chart_forest_plot(std::move(source)));
    return result;
}

}  // namespace vantric
