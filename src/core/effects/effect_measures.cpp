/*
 * Holds the catalogue of effect-size measures and the input columns that each data type needs. A
 * measure names its data type, the data type selects a layout, and the layout's roles point to
 * members of EffectSizeOptions, so other code can go from a measure to the chosen columns without
 * a switch. The tables are built on first use and live until the program ends, which is why the
 * lookups can hand out pointers and references into them.
 */
#include "core/effects/effect_measures.h"

#include <algorithm>
#include <stdexcept>

namespace vantric {

namespace {

using O = EffectSizeOptions;

// A role's first entry is a pointer to the options member that holds the chosen column, followed
// by its option key and its report label. The correlation and probability layouts both use the key
// "sample-size" but point to different members, so that key has a definite meaning only together
// with a data type.
std::vector<EffectDataLayout> make_layouts() {
    return {
        {EffectDataType::pairs_of_means,
         "Pairs of Means",
         {"Control", "Treatment"},
         {"Mean", "Standard Deviation", "Sample Size"},
         3,
         {{&O::control_means, "control-mean", "Control Means", 0, 0, 0},
          {&O::treatment_means, "treatment-mean", "Treatment Means", 3, 0, 1},
          {&O::control_sd, "control-sd", "Control Standard Deviations", 2, 1, 0},
          {&O::treatment_sd, "treatment-sd", "Treatment Standard Deviations", 5, 1, 1},
          {&O::control_n, "control-n", "Control Sample Sizes", 1, 2, 0},
          {&O::treatment_n, "treatment-n", "Treatment Sample Sizes", 4, 2, 1}}},
        // Each count comes from the drop-down under its own group head and in its own row.
        {EffectDataType::two_by_two,
         "Two x Two Contingency Table",
         {"Control", "Treatment"},
         {"Response", "No Response", ""},
         2,
         {{&O::control_response, "control-response", "Control Response Count", 0, 0, 0},
          {&O::control_no_response, "control-no-response", "Control No Response Count", 1, 1, 0},
          {&O::treatment_response, "treatment-response", "Treatment Response Count", 2, 0, 1},
          {&O::treatment_no_response, "treatment-no-response", "Treatment No Response Count", 3, 1, 1}}},
        {EffectDataType::correlations,
         "Correlation Coefficients",
         {"Correlation", "Sample Size"},
         {"", "", ""},
         1,
         {{&O::correlation, "correlation", "Correlations", 0, 0, 0},
          {&O::correlation_n, "sample-size", "Sample Size", 1, 0, 1}}},
        {EffectDataType::probabilities,
         "Probabilities",
         {"Probability", "Sample Size"},
         {"", "", ""},
         1,
         {{&O::probability, "probability", "Probabilities", 0, 0, 0},
          {&O::probability_n, "sample-size", "Sample Size", 1, 0, 1}}},
    };
}

}  // namespace

const std::vector<EffectDataLayout>& effect_data_layouts() {
    // Built once and constant afterwards; role pointers given out by roles_in_report_order stay
    // valid because this vector is never changed or rebuilt.
    static const std::vector<EffectDataLayout> layouts = make_layouts();
    return layouts;
}

const EffectDataLayout& effect_data_layout(EffectDataType type) {
    for (const EffectDataLayout& layout : effect_data_layouts())
        if (layout.type == type) return layout;
    // Reached only when a data type has no entry in make_layouts, so a new enum value needs a
    // layout there before a measure can use it.
    throw std::invalid_argument("effect data type without a layout");
}

// Entries store the factory function, not a finished record, so calling `function()` builds a
// fresh record with its name and citations. The order here is also the order in which
// effect_measures_of lists the measures.
const std::vector<EffectMeasure>& effect_measures() {
    static const std::vector<EffectMeasure> measures{
        {"hedges-d", hedges_d_function, EffectDataType::pairs_of_means},
        {"ln-response-ratio", ln_rr_function, EffectDataType::pairs_of_means},
        {"ln-odds-ratio", odds_ratio_function, EffectDataType::two_by_two},
        {"rate-difference", rate_difference_function, EffectDataType::two_by_two},
        {"ln-relative-rate", relative_rate_function, EffectDataType::two_by_two},
        {"fishers-z", fishers_z_function, EffectDataType::correlations},
        {"logit", logit_function, EffectDataType::probabilities},
    };
    return measures;
}

// The pointers refer to the static catalogue, not to copies, so they outlast the returned vector.
// Two-by-two tables, for example, give three measures: odds ratio, rate difference and relative
// rate.
std::vector<const EffectMeasure*> effect_measures_of(EffectDataType type) {
    std::vector<const EffectMeasure*> out;
    for (const EffectMeasure& measure : effect_measures())
        if (measure.data_type == type) out.push_back(&measure);
    return out;
}

// The key must match exactly, including case; an unknown one gives null, which the caller has to
// check.
const EffectMeasure* find_effect_measure(std::string_view key) {
    for (const EffectMeasure& measure : effect_measures())
        if (measure.key == key) return &measure;
    return nullptr;
}

// Takes a record that may have been copied or renamed and finds its entry. If two entries shared
// one calculation, the earlier would win for both; a record with no calculation matches none.
const EffectMeasure* find_effect_measure(const VantricEffectFunction& function) {
    // The calculation identifies the measure: names are display texts and may be translated.
    for (const EffectMeasure& measure : effect_measures())
        if (measure.function().calculate == function.calculate) return &measure;
    return nullptr;
}

// Kept outside the layouts because polarity applies to any data type. Functions that walk the
// layouts therefore do not report it, and callers add it themselves.
const EffectRole& effect_polarity_role() {
    static const EffectRole polarity{&O::polarity, "polarity", "Effect Size Polarity Indicator", 0, 0, 0};
    return polarity;
}

// The layouts have 6 + 4 + 2 + 2 = 14 roles, but "sample-size" occurs twice, so the list has 13
// keys. They keep the order of their first appearance.
std::vector<std::string_view> effect_role_options() {
    std::vector<std::string_view> options;
    for (const EffectDataLayout& layout : effect_data_layouts())
        for (const EffectRole& role : layout.roles)
            if (std::find(options.begin(), options.end(), role.option) == options.end()) options.push_back(role.option);
    return options;
}

std::vector<const EffectRole*> roles_in_report_order(EffectDataType type) {
    std::vector<const EffectRole*> roles;
    for (const EffectRole& role : effect_data_layout(type).roles) roles.push_back(&role);
    // Pointers are sorted, so the layout itself keeps its own order. The sort is not stable, so
    // roles of one layout need distinct report positions to come out in a fixed order.
    std::sort(roles.begin(), roles.end(),
              [](const EffectRole* a, const EffectRole* b) { return a->report_position < b->report_position; });
    return roles;
}

}  // namespace vantric
