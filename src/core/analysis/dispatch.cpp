/*
 * Runs the analysis that the options' structure selects and turns its result into report blocks.
 * do_meta_analysis records the choices and their citations first, then moves the chosen analysis's
 * result into a variant and appends its citations. The accessors and report visit that variant,
 * telling at compile time whether the alternative derives from AnalysisOutput or is the empty
 * monostate. A structure that cannot run leaves the variant empty and clears the available flag,
 * which report reads before visiting.
 */
#include "core/analysis/dispatch.h"

#include "core/analysis/analysis_report.h"
#include "core/analysis/basic.h"
#include "core/analysis/cumulative.h"
#include "core/analysis/glm.h"
#include "core/analysis/jackknife.h"
#include "core/analysis/model_report.h"
#include "core/analysis/phylogenetic.h"
#include "core/analysis/regression.h"
#include "core/report/references.h"
#include "core/text/text.h"

namespace vantric {

// The pointer refers into the variant itself, so it lasts only until the analysis is replaced or
// the result is moved or destroyed.
const AnalysisOutput* MetaAnalysisResult::output() const {
    return std::visit(
        [](const auto& r) -> const AnalysisOutput* {
            if constexpr (std::is_base_of_v<AnalysisOutput, std::decay_t<decltype(r)>>)
                return &r;
            else
                return nullptr;
        },
        analysis);
}

const ChartData* MetaAnalysisResult::chart() const {
    const AnalysisOutput* out = output();
    return out ? out->chart.get() : nullptr;
}

// Needs no const_cast: a const unique_ptr still hands out a pointer to a mutable chart.
ChartData* MetaAnalysisResult::chart() {
    const AnalysisOutput* out = output();
    return out ? out->chart.get() : nullptr;
}

// Visits by mutable reference so the chart can be moved out to the caller. Afterwards both chart()
// overloads return null, while the rest of the analysis stays usable.
std::unique_ptr<ChartData> MetaAnalysisResult::take_chart() {
    return std::visit(
        [](auto& r) -> std::unique_ptr<ChartData> {
            if constexpr (std::is_base_of_v<AnalysisOutput, std::decay_t<decltype(r)>>)
                return std::move(r.chart);
            else
                return nullptr;
        },
        analysis);
}

MetaAnalysisResult do_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options, const AnalysisRun& run,
                                    const Node* phylogeny) {
    MetaAnalysisResult out;
    out.choices = choices_of(options, run.interval);
    out.citations = report_choices(out.choices).citations;
    // Accepts each result type: the tau2 test compiles only for types that have that member. The
    // move must stay last, because the lines before it still read the result.
    const auto take = [&](auto&& result) {
        out.citations.insert(out.citations.end(), result.citations.begin(), result.citations.end());
        // The tau² lines cite the Q-profile interval (the prediction interval's work comes with
        // the choice).
        if constexpr (requires { result.tau2; })
            if (result.tau2) out.citations.push_back("Viechtbauer_2007");
        out.analysis = std::move(result);
    };
    if (!options.structure || !analysis_available(*options.structure)) {
        // The window keeps these structures' buttons disabled; a caller that still asks gets a
        // clear line instead of an empty report.
        out.available = false;
        // Choices and their citations are already filled in, so the report still shows them along
        // with the not-available line.
        return out;
    }
    switch (*options.structure) {
        case SIMPLE_MA: take(simple_meta_analysis(data, options, run)); break;
        case JACKKNIFE: take(jackknife_meta_analysis(data, options, run)); break;
        case CUMULATIVE_MA: take(cumulative_meta_analysis(data, options, run)); break;
        case REGRESSION_MA: take(regression_meta_analysis(data, options, run)); break;
        case COMPLEX_MA: take(complex_meta_analysis(data, options, run)); break;
        case GROUPED_MA: take(grouped_meta_analysis(data, options, run)); break;
        case NESTED_MA: take(nested_meta_analysis(data, options, run)); break;
        case PHYLOGENETIC_MA: take(phylogenetic_meta_analysis(data, options, phylogeny, run)); break;
        default: out.available = false; break;
    }
    return out;
}

std::vector<OutputBlock> report(const MetaAnalysisResult& result, const ReportSettings& settings) {
    std::vector<OutputBlock> blocks{h2_block(get_text("Analysis"))};
    ChoicesReport choices = report_choices(result.choices);
    blocks.insert(blocks.end(), choices.blocks.begin(), choices.blocks.end());
    if (!result.available) {
        blocks.push_back({get_text("analysis_not_available")});
    } else {
        std::visit(
            [&](const auto& r) {
                // monostate holds nothing to report, so it is skipped at compile time. For the
                // others, overload resolution on the concrete result type picks that analysis's
                // own report function.
                if constexpr (!std::is_same_v<std::decay_t<decltype(r)>, std::monostate>) {
                    std::vector<OutputBlock> analysis = report(r, settings);
                    blocks.insert(blocks.end(), analysis.begin(), analysis.end());
                }
            },
            result.analysis);
    }
    const std::vector<OutputBlock> references = create_reference_list(result.citations);
    blocks.insert(blocks.end(), references.begin(), references.end());
    return blocks;
}

}  // namespace vantric
