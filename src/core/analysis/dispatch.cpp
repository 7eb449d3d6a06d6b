#include "core/analysis/dispatch.h"

#include "core/analysis/basic.h"
#include "core/analysis/cumulative.h"
#include "core/analysis/jackknife.h"
#include "core/report/references.h"
#include "core/text/text.h"

namespace vantric {

namespace {

template <class Result>
void take(MetaAnalysisResult& out, Result&& result) {
    out.blocks.insert(out.blocks.end(), result.blocks.begin(), result.blocks.end());
    out.citations.insert(out.citations.end(), result.citations.begin(), result.citations.end());
    out.chart = std::move(result.chart);
    out.analysis = std::forward<Result>(result);
}

}  // namespace

bool analysis_available(int structure) {
    return structure == SIMPLE_MA || structure == JACKKNIFE || structure == CUMULATIVE_MA;
}

MetaAnalysisResult do_meta_analysis(const VantricData& data, MetaAnalysisOptions& options, const AnalysisRun& run,
                                    const Node* /*phylogeny*/) {
    MetaAnalysisResult out;
    out.blocks.push_back({"<h2>" + get_text("Analysis") + "</h2>"});
    options.norm_ci = run.norm_ci;
    ChoicesReport choices = report_choices(options);
    out.blocks.insert(out.blocks.end(), choices.blocks.begin(), choices.blocks.end());
    out.citations = std::move(choices.citations);

    switch (options.structure.value_or(-1)) {
        case SIMPLE_MA: {
            SimpleMetaAnalysisResult r = simple_meta_analysis(data, options, run);
            out.values = r.values;
            take(out, std::move(r));
            break;
        }
        case JACKKNIFE: take(out, jackknife_meta_analysis(data, options, run)); break;
        case CUMULATIVE_MA: take(out, cumulative_meta_analysis(data, options, run)); break;
        default:
            // The window keeps these structures' buttons disabled; a caller that still asks gets
            // a clear line instead of an empty report.
            out.available = false;
            out.blocks.push_back({get_text("analysis_not_available")});
            break;
    }
    const std::vector<OutputBlock> references = create_reference_list(out.citations);
    out.blocks.insert(out.blocks.end(), references.begin(), references.end());
    return out;
}

}  // namespace vantric
