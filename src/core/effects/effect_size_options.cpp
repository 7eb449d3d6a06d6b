#include "core/effects/effect_size_options.h"

#include <stdexcept>
#include <utility>

#include "core/data/table.h"
#include "core/report/references.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

namespace {

std::string arrow_line(const char* role, const std::string& value) {
    return format_text("→ {}: ", {get_text(role)}) + value;
}

// The input columns of the measure's data type as (role, column) in report order. The data type
// is read off the measure, so columns left over from another data type never show up.
std::vector<std::pair<const char*, const VantricCol*>> input_columns(const EffectSizeOptions& o) {
    const EffectCalculation calc = o.effect_size->calculate;
    if (calc == calculate_hedges_d || calc == calculate_ln_rr)
        return {{"Control Means", o.control_means},
                {"Control Sample Sizes", o.control_n},
                {"Control Standard Deviations", o.control_sd},
                {"Treatment Means", o.treatment_means},
                {"Treatment Sample Sizes", o.treatment_n},
                {"Treatment Standard Deviations", o.treatment_sd}};
    if (calc == calculate_fishers_z)
        return {{"Correlations", o.correlation}, {"Sample Size", o.correlation_n}};
    if (calc == calculate_logit)
        return {{"Probabilities", o.probability}, {"Sample Size", o.probability_n}};
    return {{"Control Response Count", o.control_response},
            {"Control No Response Count", o.control_no_response},
            {"Treatment Response Count", o.treatment_response},
            {"Treatment No Response Count", o.treatment_no_response}};
}

}  // namespace

EffectChoicesReport EffectSizeOptions::report_choices() const {
    if (!effect_size) throw std::invalid_argument("effect-size options without a measure");
    const VantricEffectFunction& measure = *effect_size;
    EffectChoicesReport report;
    report.blocks.push_back(h3_block(get_text("Calculate Effect Sizes")));

    report.blocks.push_back({measure.name, citation_annotation(measure.citations)});

    OutputBlock columns{get_text("Data obtained from columns:")};
    auto add = [&columns](const char* role, const VantricCol* col) {
        // Column labels come from the user's file: escaped so they cannot change the report.
        columns.push_back(arrow_line(role, col != nullptr ? html_escape(col->label()) : ""));
    };
    for (const auto& [role, col] : input_columns(*this)) add(role, col);
    if (polarity != nullptr) add("Effect Size Polarity Indicator", polarity);
    report.blocks.push_back(std::move(columns));

    report.citations = measure.citations;
    return report;
}

}  // namespace vantric
