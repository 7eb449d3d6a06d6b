#pragma once
// One analysis run from end to end: the "Analysis" heading, the report of choices, the chosen
// analysis and the reference list.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/analysis/analysis_options.h"
#include "core/analysis/analysis_results.h"
#include "core/data/table.h"

namespace vantric {

class Node;

struct MetaAnalysisResult {
    std::vector<OutputBlock> blocks;
    std::unique_ptr<ChartData> chart;
    // The basic analysis's summary values; absent for jackknife and cumulative runs and with
    // fewer than two studies.
    std::optional<simple_ma_values> values;
    std::vector<std::string> citations;  // the choices' keys, then the analysis's
    // False when the chosen structure's analysis is not part of this build; the report says so.
    bool available = true;
    // The records behind the analysis's tables (its chart moved to `chart` above).
    std::variant<std::monostate, SimpleMetaAnalysisResult, JackknifeMetaAnalysisResult,
                 CumulativeMetaAnalysisResult>
        analysis;
};

// Whether this build runs the analysis of `structure` (the window disables the others' buttons).
bool analysis_available(int structure);

// `options.norm_ci` is overwritten with `run.norm_ci`. `phylogeny` is for the phylogenetic
// analysis (may be null).
MetaAnalysisResult do_meta_analysis(const VantricData& data, MetaAnalysisOptions& options, const AnalysisRun& run = {},
                                    const Node* phylogeny = nullptr);

}  // namespace vantric
