#include "core/pubbias/pub_bias.h"

#include <type_traits>

#include "core/text/text.h"

namespace vantric {

const PubBiasOutput* PubBiasResult::output() const {
    return std::visit(
        [](const auto& r) -> const PubBiasOutput* {
            if constexpr (std::is_base_of_v<PubBiasOutput, std::decay_t<decltype(r)>>)
                return &r;
            else
                return nullptr;
        },
        test);
}

const ChartData* PubBiasResult::chart() const {
    const PubBiasOutput* out = output();
    return out ? out->chart.get() : nullptr;
}

std::unique_ptr<ChartData> PubBiasResult::take_chart() {
    return std::visit(
        [](auto& r) -> std::unique_ptr<ChartData> {
            if constexpr (std::is_base_of_v<PubBiasOutput, std::decay_t<decltype(r)>>)
                return std::move(r.chart);
            else
                return nullptr;
        },
        test);
}

PubBiasResult do_pub_bias(const VantricData& data, const PubBiasOptions& options, const AnalysisRun& run) {
    const ScopedRunText text(run);
    PubBiasResult out;
    out.options = options;
    out.options.norm_ci = run.interval == IntervalDistribution::normal;
    const PubBiasLabels labels = labels_of(options);
    out.effect_label = labels.effect_data;
    out.variance_label = labels.effect_vars;
    out.sample_size_label = labels.sample_size;
    out.citations = report_choices(out.options, labels).citations;
    const auto take = [&](auto&& result) {
        out.citations.insert(out.citations.end(), result.citations.begin(), result.citations.end());
        out.test = std::move(result);
    };
    if (!options.pub_bias_test) return out;
    switch (*options.pub_bias_test) {
        case TRIM_FILL: take(trim_and_fill_analysis(data, out.options, run)); break;
        case RANKCOR: take(rank_correlation_analysis(data, out.options, run)); break;
        case FUNNEL: take(funnel_plot_setup(data, out.options)); break;
        case EGGER: take(egger_regression(data, out.options, run)); break;
    }
    return out;
}

}  // namespace vantric
