#include "core/pubbias/pub_bias_tests.h"

#include <algorithm>

namespace vantric {

namespace {

struct TestEntry {
    PubBiasTest test;
    std::string_view name;
    PubBiasTestChoices choices;
};

// The four test dialogs: which controls each one shows.
const std::array<TestEntry, 4>& entries() {
    static const std::array<TestEntry, 4> list{{
        {FUNNEL, "funnel", {.sample_size = true, .funnel_axis = true, .chart = true}},
        {EGGER, "egger", {.random_effects = true, .graph = true, .chart = true}},
        {TRIM_FILL,
         "trim-fill",
         {.random_effects = true, .log_transformed = true, .estimator = true, .graph = true, .chart = true}},
        {RANKCOR, "rank-correlation", {.cor_method = true, .randomize = true, .sample_size = true}},
    }};
    return list;
}

const TestEntry& entry(PubBiasTest test) {
    const auto& list = entries();
    return *std::find_if(list.begin(), list.end(), [&](const TestEntry& e) { return e.test == test; });
}

}  // namespace

const PubBiasTestChoices& pub_bias_test_choices(PubBiasTest test) {
    return entry(test).choices;
}

const std::array<PubBiasTest, 4>& all_pub_bias_tests() {
    static const std::array<PubBiasTest, 4> list{FUNNEL, EGGER, TRIM_FILL, RANKCOR};
    return list;
}

std::string_view pub_bias_test_name(PubBiasTest test) {
    return entry(test).name;
}

std::optional<PubBiasTest> pub_bias_test_from_name(std::string_view name) {
    for (const TestEntry& e : entries())
        if (e.name == name) return e.test;
    return std::nullopt;
}

}  // namespace vantric
