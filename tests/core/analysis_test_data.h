#pragma once
// Small study tables for the analysis tests.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/analysis_options.h"
#include "core/analysis/analysis_report.h"
#include "core/analysis/dispatch.h"
#include "core/data/table.h"

namespace vantric::testing {

struct StudyRow {
    std::string label;
    std::optional<CellContent> e;
    std::optional<CellContent> v;
    std::optional<CellContent> order = std::nullopt;
};

// Columns "e", "v" and "order"; empty optionals leave the cell empty.
inline std::unique_ptr<VantricData> study_table(const std::vector<StudyRow>& rows) {
    auto data = std::make_unique<VantricData>();
    data->add_col("e");
    data->add_col("v");
    data->add_col("order");
    for (const StudyRow& r : rows) {
        const int i = data->add_row(r.label)->position();
        if (r.e) data->add_value(i, 0, *r.e);
        if (r.v) data->add_value(i, 1, *r.v);
        if (r.order) data->add_value(i, 2, *r.order);
    }
    return data;
}

inline MetaAnalysisOptions options_for(const VantricData& data, Structure structure) {
    MetaAnalysisOptions o;
    o.structure = structure;
    o.effect_data = data.col(0);
    o.effect_vars = data.col(1);
    if (structure == CUMULATIVE_MA) o.cumulative_order = data.col(2);
    return o;
}

// Every line of every block, for searching a report.
inline std::string joined(const std::vector<std::vector<std::string>>& blocks) {
    std::string all;
    for (const auto& b : blocks)
        for (const auto& line : b) all += line + "\n";
    return all;
}

// A result's report blocks at `decimal_places`, and all their lines as one text.
template <class Result>
std::vector<OutputBlock> blocks_of(const Result& result, int decimal_places = 4) {
    return report(result, ReportSettings{decimal_places});
}
template <class Result>
std::string report_text(const Result& result, int decimal_places = 4) {
    return joined(blocks_of(result, decimal_places));
}

}  // namespace vantric::testing
