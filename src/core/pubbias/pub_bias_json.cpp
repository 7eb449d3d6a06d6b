// The JSON view of a publication-bias run, as `vantric-cli pubbias --json` writes it.
#include <algorithm>

#include "core/analysis/mean_json.h"
#include "core/pubbias/pub_bias.h"
#include "core/pubbias/pub_bias_tests.h"

namespace vantric {

// Writes every key whatever the outcome, using null or an empty array for what is absent, so a
// reader of the JSON can rely on the same set of keys.
void write_json_extras(JsonWriter& json, const TrimAndFillResult& r) {
    // The "Estimate of pooled variance" line (tau²) of a random-effects run, keyed as the analyses
    // key it; null under fixed effects.
    json.key("pooled_var").value(r.pooled_var);
    json.key("k_missing");
    if (r.k_missing)
        json.value(*r.k_missing);
    else
        json.null();
    // The side field is not optional and holds a value even when nothing was computed, so the
    // presence of the original mean decides whether it is written.
    json.key("side");
    if (r.original)
        json.value(r.side == TrimSide::right ? "right" : "left");
    else
        json.null();
    // The array's length shows how far the test got: empty without an original mean, one entry
    // without an adjusted mean, otherwise two with the original first.
    json.key("means").begin_array();
    if (r.original) write_mean_json(json, *r.original, r.log_transformed);
    if (r.adjusted) write_mean_json(json, *r.adjusted, r.log_transformed);
    json.end_array();
}

// The method is written under its command-line name, "tau" or "rho", not the HTML text the report
// uses.
void write_json_extras(JsonWriter& json, const RankCorrelationResult& r) {
    json.key("method").value(RANK_CORRELATION_METHODS[r.method].name);
    json.key("statistic").value(r.statistic);
    json.key("p");
    if (r.p)
        json.value(r.p->p());
    else
        json.null();
    json.key("iterations").value(r.iterations);
}

// An undefined regression leaves predictors empty and gives an empty array, not null.
void write_json_extras(JsonWriter& json, const EggerResult& r) {
    json.key("predictors").begin_array();
    for (const EggerPredictor& p : r.predictors) {
        json.begin_object();
        json.key("predictor").value(p.predictor);
        json.key("value").value(p.value);
        json.key("se").value(p.se);
        json.key("df").value(p.df);
        json.key("lower_ci").value(p.lower_ci);
        json.key("upper_ci").value(p.upper_ci);
        json.key("p").value(p.p);
        json.end_object();
    }
    json.end_array();
}

void write_json_extras(JsonWriter& json, const FunnelPlotResult& r) {
    json.key("mean").value(r.mean);
}

void to_json(JsonWriter& json, const PubBiasResult& result) {
    const PubBiasOutput* output = result.output();
    // Works on a copy because the result is const and its own order is kept. Sorting comes first
    // since std::unique drops only adjacent repeats: B, A, B becomes A, B, B and then A, B.
    std::vector<std::string> citations = result.citations;
    std::sort(citations.begin(), citations.end());
    citations.erase(std::unique(citations.begin(), citations.end()), citations.end());

    json.begin_object();
    json.key("command").value("pubbias");
    json.key("test");
    if (result.options.pub_bias_test)
        json.value(pub_bias_test_name(*result.options.pub_bias_test));
    else
        json.null();
    json.key("n").value(output ? output->n : 0);
    json.key("filtered").value(output ? output->filtered_studies : std::vector<std::string>{});
    json.key("invalid").value(output ? output->invalid_studies : std::vector<std::string>{});
    // Without a test nothing was computed: "stopped".
    write_messages_json(json, output ? message_texts(*output) : std::vector<std::string>{},
                        output ? message_codes(*output) : std::vector<std::string>{},
                        output ? output->status : RunStatus::stopped);
    // The test's own keys go into the same object, between the shared messages and the citations,
    // so they must not reuse a key written here.
    result.test.write_extra_keys(json);
    json.key("citations").value(citations);
    json.end_object();
}

}  // namespace vantric
