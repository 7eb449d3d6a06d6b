/*
 * Runs the chosen analysis and gathers its result with the choices and citation keys, then lays
 * that result out as report blocks. The report is built from the stored result alone, so it can be
 * made again with other settings without a new run.
 */
#include "core/analysis/dispatch.h"

#include "core/report/references.h"
#include "core/text/text.h"

namespace vantric {

const ChartData* MetaAnalysisResult::chart() const {
    const AnalysisOutput* out = output();
    return out ? out->chart.get() : nullptr;
}

ChartData* MetaAnalysisResult::chart() {
    AnalysisOutput* out = analysis.output();
    return out ? out->chart.get() : nullptr;
}

std::unique_ptr<ChartData> MetaAnalysisResult::take_chart() {
    AnalysisOutput* out = analysis.output();
    // Ownership moves to the caller, so chart() returns null afterwards.
    return out ? std::move(out->chart) : nullptr;
}

MetaAnalysisResult do_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options, const AnalysisRun& run,
                                    const Node* phylogeny) {
    // Must outlive every step below, since the choices, the analysis and the citations are all
    // produced under it.
    const ScopedRunText text(run);
    MetaAnalysisResult out;
    out.choices = choices_of(options, run.interval);
    // Only the keys are kept here; report() builds the blocks again under its own settings.
    out.citations = report_choices(out.choices).citations;
    if (!options.structure) return out;
    out.analysis = analysis_descriptor(*options.structure).run(data, options, run, phylogeny);
    if (const AnalysisOutput* result = out.analysis.output()) {
        out.citations.insert(out.citations.end(), result->citations.begin(), result->citations.end());
        // The tau² lines cite the Q-profile interval (the prediction interval's work comes with
        // the choice).
        if (result->tau2) out.citations.push_back("Viechtbauer_2007");
    }
    return out;
}

std::vector<OutputBlock> report(const MetaAnalysisResult& result, const ReportSettings& settings) {
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks{h2_block(get_text("Analysis"))};
    // Rebuilt from the recorded choices, so the options and their columns are no longer needed.
    ChoicesReport choices = report_choices(result.choices);
    blocks.insert(blocks.end(), choices.blocks.begin(), choices.blocks.end());
    std::vector<OutputBlock> analysis = result.analysis.report_blocks(settings);
    blocks.insert(blocks.end(), analysis.begin(), analysis.end());
    const std::vector<OutputBlock> references = create_reference_list(result.citations);
    blocks.insert(blocks.end(), references.begin(), references.end());
    return blocks;
}

}  // namespace vantric
