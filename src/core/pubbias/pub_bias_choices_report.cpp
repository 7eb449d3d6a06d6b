/*
 * Builds the report of choices from the chosen test's descriptor row rather than from code for
 * each test. The row says which columns, options and interval line apply, and the options record
 * supplies the values. Citation keys are collected along the way, the test's own first and then
 * those of the chosen values.
 */
#include "core/pubbias/pub_bias_choices_report.h"

#include "core/pubbias/pub_bias_tests.h"
#include "core/report/references.h"
#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

namespace {

const std::string ARROW = "\u2192 ";

// The value is appended after formatting, so braces in a column label are not taken for
// placeholders.
std::string value_line(std::string_view key, const std::string& value) {
    return format_text(ARROW + "{}: ", {get_text(key)}) + value;
}

std::string model_line(bool random_effects) {
    return format_text(ARROW + "{}", {get_text(random_effects ? "Random Effects Model" : "Fixed Effects Model")});
}

}  // namespace

ChoicesReport report_choices(const PubBiasOptions& options) {
    return report_choices(options, labels_of(options));
}

ChoicesReport report_choices(const PubBiasOptions& o, const PubBiasLabels& labels) {
    ChoicesReport report;
    if (!o.pub_bias_test) return report;
    const PubBiasDescriptor& row = pub_bias_descriptor(*o.pub_bias_test);

    // The test and its citations; the line says "Citations" even over a single one.
    std::string cited;
    for (const std::string_view key : row.citations) {
        cited += (cited.empty() ? "" : ", ") + get_citation(key);
        report.citations.emplace_back(key);
    }
    OutputBlock first{get_text(row.title), value_line("Citations", cited)};
    // The model is named only for tests that take this option; for others the flag is ignored.
    if (row.takes(PubBiasOption::random_effects)) first.push_back(model_line(o.random_effects));
    report.blocks.push_back(std::move(first));

    // The columns, then the choices named with their values (fixed texts, as on the buttons).
    OutputBlock data;
    // An optional column is listed only when one was chosen. A required one is listed regardless,
    // with an empty label if it is unset.
    for (const PubBiasColumnSlot& slot : row.columns)
        if (!slot.choices_text.empty() && (slot.required || o.*slot.field))
            data.push_back(value_line(slot.choices_text, html_escape(labels.*slot.label)));
    for (const PubBiasTestOption& use : row.options) {
        const PubBiasOptionDescriptor& d = pub_bias_option(use.option);
        if (d.kind != PubBiasOptionDescriptor::Kind::choice || d.choices_text.empty()) continue;
        const ChoiceText& value = d.choice->at(d.choice->get(o));
        // The table's report text is already HTML, such as "Kendall's &tau;", so it is not escaped
        // as the column labels are.
        data.push_back(value_line(d.choices_text, std::string(value.report)));
        if (!value.citation.empty()) {
            data.push_back(citation_annotation({std::string(value.citation)}));
            report.citations.emplace_back(value.citation);
        }
    }
    report.blocks.push_back(std::move(data));

    if (row.reports_interval)
        report.blocks.push_back({format_text(ARROW + "{}", {get_text(o.norm_ci ? "ci from norm" : "ci from t")})});
    for (const PubBiasTestOption& use : row.options) {
        const PubBiasOptionDescriptor& d = pub_bias_option(use.option);
        // A record without a count reports the descriptor's default, so the line still shows a
        // number.
        if (d.kind != PubBiasOptionDescriptor::Kind::count || d.choices_text.empty()) continue;
        // Counts without digit grouping, as in the analyses' report of choices: "999 iterations".
        const int count = (o.*d.count).value_or(d.default_count);
        report.blocks.push_back({format_text(ARROW + "{}: {} {}",
                                             {get_text(d.choices_text), integer_text(count), get_text("iterations")})});
    }
    return report;
}

}  // namespace vantric
