#pragma once
// The views of each test's own result, beside the result types, so that the run's holder reaches
// them (core/report/result_holder.h): its report blocks and the JSON keys of its own.

#include <vector>

#include "core/pubbias/egger_regression.h"
#include "core/pubbias/funnel_plot.h"
#include "core/pubbias/rank_correlation.h"
#include "core/pubbias/trim_and_fill.h"
#include "core/report/json_writer.h"
#include "core/report/output_block.h"
#include "core/report/report_settings.h"

namespace vantric {

// The test's own blocks, after the report of choices: the studies left out, the count and the
// results (or the message that stopped the test). Every view writes in `settings.language`.
std::vector<OutputBlock> report(const TrimAndFillResult& result, const ReportSettings& settings);
std::vector<OutputBlock> report(const RankCorrelationResult& result, const ReportSettings& settings);
std::vector<OutputBlock> report(const FunnelPlotResult& result, const ReportSettings& settings);
std::vector<OutputBlock> report(const EggerResult& result, const ReportSettings& settings);

// The keys each test adds to the pubbias command's JSON object, after its status.
void write_json_extras(JsonWriter& json, const TrimAndFillResult& result);
void write_json_extras(JsonWriter& json, const RankCorrelationResult& result);
void write_json_extras(JsonWriter& json, const FunnelPlotResult& result);
void write_json_extras(JsonWriter& json, const EggerResult& result);

}  // namespace vantric
