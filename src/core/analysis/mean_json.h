#pragma once
// A mean record as the command line's JSON writes it, shared by every command that reports means.

#include "core/report/json_writer.h"
#include "core/stats/result_records.h"

namespace vantric {

// {"name","order","n","mean","median","variance","avg_var","lower_ci","upper_ci","lower_bs_ci",
// "upper_bs_ci","lower_bias_ci","upper_bias_ci"}; absent values are null. For a log-transformed
// measure also "back_transformed": {"mean","median","lower_ci","upper_ci","lower_bs_ci",
// "upper_bs_ci","lower_bias_ci","upper_bias_ci"}, the values of the report's back-transformed row.
void write_mean_json(JsonWriter& json, const mean_data_tuple& m, bool log_transformed = false);

}  // namespace vantric
