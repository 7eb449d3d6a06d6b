#include "core/pubbias/pub_bias_options.h"

#include "core/data/table.h"
#include "core/report/references.h"
#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

namespace {

const std::string ARROW = "\u2192 ";

std::string label_of(const VantricCol* col) {
    return col ? col->label() : std::string();
}

std::string value_line(std::string_view key, const std::string& value) {
    return format_text(ARROW + "{}: ", {get_text(key)}) + value;
}

// The funnel and Egger lines say "Citations" over their single reference.
std::string plural_citation_line(std::string_view key) {
    return value_line("Citations", get_citation(key));
}

std::string model_line(bool random_effects) {
    return format_text(ARROW + "{}", {get_text(random_effects ? "Random Effects Model" : "Fixed Effects Model")});
}

}  // namespace

PubBiasLabels labels_of(const PubBiasOptions& options) {
    return {label_of(options.effect_data), label_of(options.effect_vars), label_of(options.sample_size)};
}

ChoicesReport report_choices(const PubBiasOptions& options) {
    return report_choices(options, labels_of(options));
}

ChoicesReport report_choices(const PubBiasOptions& o, const PubBiasLabels& labels) {
    ChoicesReport report;
    if (!o.pub_bias_test) return report;
    const PubBiasTest test = *o.pub_bias_test;

    OutputBlock first;
    switch (test) {
        case TRIM_FILL:
            report.citations = {"Duval_Tweedie_2000a", "Duval_Tweedie_2000b"};
            first = {get_text("Trim and Fill Analysis"), citation_annotation(report.citations),
                     model_line(o.random_effects)};
            break;
        case RANKCOR:
            report.citations = {"Begg_1994", "Begg_Mazumdar_1994"};
            first = {get_text("Rank Correlation Analysis"), citation_annotation(report.citations)};
            break;
        case FUNNEL:
            report.citations = {"Light_Pillemer_1984"};
            first = {get_text("Funnel Plot"), plural_citation_line("Light_Pillemer_1984")};
            break;
        case EGGER:
            report.citations = {"Egger_et_1997"};
            first = {get_text("Egger Regression"), plural_citation_line("Egger_et_1997"), model_line(o.random_effects)};
            break;
    }
    report.blocks.push_back(std::move(first));

    OutputBlock data{value_line("Effect Sizes", html_escape(labels.effect_data)),
                     value_line("Effect Size Variances", html_escape(labels.effect_vars))};
    if (test == TRIM_FILL)
        data.push_back(
            value_line("Estimator of Missing Studies", std::string(TRIM_FILL_ESTIMATORS[o.k_estimator].report)));
    if (test == RANKCOR) {
        // The method names are fixed texts, as on the dialog's buttons.
        const ChoiceText& method = RANK_CORRELATION_METHODS[o.cor_test];
        const std::string key(method.citation);
        data.push_back(value_line("Rank Correlation Method", std::string(method.report)));
        data.push_back(citation_annotation({key}));
        report.citations.push_back(key);
    }
    if (test == FUNNEL && o.sample_size) data.push_back(value_line("Sample Sizes", html_escape(labels.sample_size)));
    report.blocks.push_back(std::move(data));

    if (test == TRIM_FILL)
        report.blocks.push_back({format_text(ARROW + "{}", {get_text(o.norm_ci ? "ci from norm" : "ci from t")})});
    if (test == RANKCOR) {
        // Counts without digit grouping, as in the analyses' report of choices: "999 iterations".
        const int iterations = o.randomize_model.value_or(DEFAULT_RANK_CORRELATION_ITERATIONS);
        report.blocks.push_back({format_text(ARROW + "{}: {} {}", {get_text("Randomization to test correlation"),
                                                                   integer_text(iterations), get_text("iterations")})});
    }
    return report;
}

}  // namespace vantric
