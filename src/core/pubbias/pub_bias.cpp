/*
 * Runs the chosen test and gathers its options, labels and citations into one result that the
 * report and JSON views read. Labels are copied as strings up front, so those views need no column
 * pointers.
 */
#include "core/pubbias/pub_bias.h"

#include "core/text/text.h"

namespace vantric {

const PubBiasOutput* PubBiasResult::output() const {
    return test.output();
}

const ChartData* PubBiasResult::chart() const {
    const PubBiasOutput* out = output();
    return out ? out->chart.get() : nullptr;
}

// Moves the chart out of the held result, so a later chart() or take_chart() returns null.
std::unique_ptr<ChartData> PubBiasResult::take_chart() {
    PubBiasOutput* out = test.output();
    return out ? std::move(out->chart) : nullptr;
}

PubBiasResult do_pub_bias(const VantricData& data, const PubBiasOptions& options, const AnalysisRun& run) {
    const ScopedRunText text(run);
    PubBiasResult out;
    out.options = options;
    // The run's interval setting overrides whatever norm_ci the caller passed. The test and the
    // report of choices therefore get out.options, not options.
    out.options.norm_ci = run.interval == IntervalDistribution::normal;
    const PubBiasLabels labels = labels_of(options);
    out.effect_label = labels.effect_data;
    out.variance_label = labels.effect_vars;
    out.sample_size_label = labels.sample_size;
    out.citations = report_choices(out.options, labels).citations;
    if (!options.pub_bias_test) return out;
    out.test = pub_bias_descriptor(*options.pub_bias_test).run(data, out.options, run);
    if (const PubBiasOutput* result = out.test.output())
        out.citations.insert(out.citations.end(), result->citations.begin(), result->citations.end());
    return out;
}

}  // namespace vantric
