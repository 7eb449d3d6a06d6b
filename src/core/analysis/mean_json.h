#pragma once
// A mean record as the command line's JSON writes it, shared by every command that reports means.

#include "core/report/json_writer.h"
#include "core/stats/result_records.h"

namespace vantric {

// {"name","order","n","mean","median","variance","avg_var","lower_ci","upper_ci","lower_bs_ci",
// "upper_bs_ci","lower_bias_ci","upper_bias_ci"}; absent values are null.
void write_mean_json(JsonWriter& json, const mean_data_tuple& m);

}  // namespace vantric
