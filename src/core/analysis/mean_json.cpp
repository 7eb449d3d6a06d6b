/*
 * Writes one mean record into the caller's JSON writer as a complete object, so it can stand as a
 * value inside a larger document. The record's fields go out in a fixed key order; for a
 * log-transformed measure, back_transformed converts the same record and its results follow in a
 * nested object.
 */
#include "core/analysis/mean_json.h"

#include "core/stats/back_transform.h"

namespace vantric {

void write_mean_json(JsonWriter& json, const mean_data_tuple& m, bool log_transformed) {
    json.begin_object();
    json.key("name").value(m.name);
    json.key("order").value(m.order);
    json.key("n").value(m.n);
    json.key("mean").value(m.mean);
    json.key("median").value(m.median);
    json.key("variance").value(m.variance);
    json.key("avg_var").value(m.avg_var);
    json.key("lower_ci").value(m.lower_ci);
    json.key("upper_ci").value(m.upper_ci);
    json.key("lower_bs_ci").value(m.lower_bs_ci);
    json.key("upper_bs_ci").value(m.upper_bs_ci);
    json.key("lower_bias_ci").value(m.lower_bias_ci);
    json.key("upper_bias_ci").value(m.upper_bias_ci);
    // The nested object has no name, order, n, variance or avg_var, only the means, medians and
    // limits.
    if (log_transformed) {
        const BackTransformedMean b = back_transformed(m);
        json.key("back_transformed").begin_object();
        json.key("mean").value(b.mean);
        json.key("median").value(b.median);
        json.key("lower_ci").value(b.lower_ci);
        json.key("upper_ci").value(b.upper_ci);
        json.key("lower_bs_ci").value(b.lower_bs_ci);
        json.key("upper_bs_ci").value(b.upper_bs_ci);
        json.key("lower_bias_ci").value(b.lower_bias_ci);
        json.key("upper_bias_ci").value(b.upper_bias_ci);
        json.end_object();
    }
    json.end_object();
}

}  // namespace vantric
