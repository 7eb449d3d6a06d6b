/*
 * Works in two steps: a run's options are first flattened into a record of plain labels and
 * settings, and that record alone is then turned into the report's text blocks and the list of
 * citation keys. The record holds column labels as they are; escaping happens when a line is
 * formatted. Which column lines appear, and under which names, is decided by the descriptor row of
 * the chosen structure. A key is added to the list whenever its citation is printed, so the two
 * must be changed together.
 */
#include "core/analysis/choices_report.h"

#include "core/analysis/analysis_descriptors.h"
#include "core/data/table.h"
#include "core/report/references.h"
#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

namespace {

const std::string ARROW = "\u2192 ";

// Each label is escaped before joining, so the ", " between labels is the only text here that does
// not go through html_escape.
std::string escaped_list(const std::vector<std::string>& labels) {
    std::string joined;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) joined += ", ";
        joined += html_escape(labels[i]);
    }
    return joined;
}

// "→ Citation: ..." for one key, "→ Citations: ..., ..." for several.
std::string citation_line(const std::vector<std::string>& keys) {
    std::string joined;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) joined += ", ";
        joined += get_citation(keys[i]);
    }
    // The citations are appended after formatting, so a brace inside one cannot be read as a
    // placeholder. An empty list would still give a "Citations: " line, so callers pass at least
    // one key.
    return format_text(ARROW + "{}: ", {get_text(keys.size() == 1 ? "Citation" : "Citations")}) + joined;
}

// `value` goes in as it is, outside the format string: the caller escapes anything that came from
// a column label.
std::string value_line(std::string_view key, const std::string& value) {
    return format_text(ARROW + "{}: ", {get_text(key)}) + value;
}

std::string iterations_line(std::string_view key, int count) {
    // Counts without digit grouping: "100000 iterations".
    return format_text(ARROW + "{}: {} {}", {get_text(key), integer_text(count), get_text("iterations")});
}

// A column that was not chosen (null) becomes an empty label, which report_choices reads as "not
// chosen".
std::string label_of(const VantricCol* col) {
    return col ? col->label() : std::string();
}

}  // namespace

Choices choices_of(const MetaAnalysisOptions& o, IntervalDistribution interval) {
    Choices c;
    c.structure = o.structure;
    c.effect_data = label_of(o.effect_data);
    c.effect_vars = label_of(o.effect_vars);
    // The slots hold member pointers into both structs, so one loop copies every column choice.
    // All slots are copied, whatever the structure; report_choices later picks those of the
    // structure's row.
    for (const ColumnSlot* slot : all_column_slots()) {
        if (slot->is_list()) {
            for (const VantricCol* col : o.*slot->columns) (c.*slot->labels).push_back(label_of(col));
        } else {
            c.*slot->label = label_of(o.*slot->column);
        }
    }
    c.random_effects = o.random_effects;
    // Without these extras the method stays unset in the record, and report_choices then leaves
    // out the whole between-study variance block.
    if (heterogeneity_extras(o)) {
        c.tau2_method = tau2_method_of(o);
        c.knapp_hartung = o.knapp_hartung;
        c.prediction_interval = o.prediction_interval;
    }
    c.interval = interval;
    c.bootstrap_mean = o.bootstrap_mean;
    c.randomize_model = o.randomize_model;
    c.randomize_phylogeny = o.randomize_phylogeny;
    // These settings are copied for a multilevel run only. A correlation without a cluster column
    // is dropped, and a method left open is recorded as REML, so the report names the method even
    // if the user picked none.
    if (o.structure == MULTILEVEL_MA) {
        c.phylo_term_position = o.phylo_term_position;
        c.observation_term = o.observation_term;
        c.rho = o.cluster ? o.rho : std::nullopt;
        c.multilevel_method = o.multilevel_method.value_or(MultilevelMethod::reml);
        c.t_tests = o.t_tests;
        c.prediction_interval = o.prediction_interval;
    }
    return c;
}

ChoicesReport report_choices(const MetaAnalysisOptions& options, IntervalDistribution interval) {
    return report_choices(choices_of(options, interval));
}

// Builds the blocks in reading order: structure, data and model, between-study variance, interval
// and bootstrap, then the randomization tests. Without a structure there is no row to read, so
// both the blocks and the citations stay empty.
ChoicesReport report_choices(const Choices& o) {
    ChoicesReport report;
    if (!o.structure) return report;
    const Structure s = *o.structure;

    const AnalysisDescriptor& row = analysis_descriptor(s);
    // The same structure can cite different works under fixed and random effects, so the key list
    // is chosen before anything is printed.
    const std::vector<std::string_view>& keys = o.random_effects ? row.random_citations : row.citations;
    OutputBlock first{row.named ? format_text("{}: {}", {get_text("Structure"), get_text(row.structure_text)})
                                : get_text(row.structure_text)};
    report.citations.assign(keys.begin(), keys.end());
    if (!keys.empty()) first.push_back(citation_line(report.citations));
    report.blocks.push_back(first);

    OutputBlock data{value_line("Effect Sizes", html_escape(o.effect_data)),
                     value_line("Effect Size Variances", html_escape(o.effect_vars))};
    // The structure's columns in the row's order; an empty list of predictors has no line.
    for (const ColumnSlot& slot : row.columns) {
        if (slot.is_list()) {
            // An optional slot left empty gets no line, while a required one (min_count above 0)
            // is printed even with nothing after the colon. The single-column case below follows
            // the same rule.
            if (!(o.*slot.labels).empty() || slot.min_count > 0)
                data.push_back(value_line(slot.choices_text, escaped_list(o.*slot.labels)));
        } else if (!(o.*slot.label).empty() || slot.min_count > 0) {
            data.push_back(value_line(slot.choices_text, html_escape(o.*slot.label)));
        }
    }
    if (s == MULTILEVEL_MA) {
        // The model's own random terms stand in for the fixed or random-effects model.
        if (o.observation_term) data.push_back(format_text(ARROW + "{}", {get_text("Observation-Level Term")}));
        // `cluster` is a label here, so empty means no cluster column. A correlation that was not
        // given is shown as 0.
        if (!o.cluster.empty())
            data.push_back(value_line("Sampling Correlation", real_value_text(o.rho.value_or(0.0))));
        data.push_back(format_text(ARROW + "{}",
                                   {get_text(o.multilevel_method == MultilevelMethod::ml ? "multilevel_method_ml"
                                                                                         : "multilevel_method_reml")}));
        if (o.t_tests) data.push_back(format_text(ARROW + "{}", {get_text("multilevel_choice_t_tests")}));
        if (o.prediction_interval) data.push_back(format_text(ARROW + "{}", {get_text("tau2_choice_prediction")}));
        report.blocks.push_back(data);
    } else {
        const std::string model = o.random_effects ? std::string(row.random_model_text) : "Fixed Effects Model";
        data.push_back(format_text(ARROW + "{}", {get_text(model)}));
        report.blocks.push_back(data);
    }

    // Both conditions matter: the method may only be dereferenced when it is set, and a
    // fixed-effects run has no between-study variance to describe.
    if (o.random_effects && o.tau2_method) {
        const std::string key = tau2_citation_key(*o.tau2_method);
        OutputBlock tau2{value_line("Between-study variance", tau2_method_name(*o.tau2_method)), citation_line({key})};
        report.citations.push_back(key);
        if (o.knapp_hartung) {
            tau2.push_back(format_text(ARROW + "{}", {get_text("tau2_choice_knapp_hartung")}));
            tau2.push_back(citation_line({"Knapp_Hartung_2003"}));
            report.citations.push_back("Knapp_Hartung_2003");
        }
        if (o.prediction_interval) {
            tau2.push_back(format_text(ARROW + "{}", {get_text("tau2_choice_prediction")}));
            tau2.push_back(citation_line({"Higgins_et_2009"}));
            report.citations.push_back("Higgins_et_2009");
        }
        report.blocks.push_back(tau2);
    }

    OutputBlock ci{format_text(ARROW + "{}",
                               {get_text(o.interval == IntervalDistribution::normal ? "ci from norm" : "ci from t")})};
    // The count doubles as the switch: an unset optional means no bootstrap.
    if (o.bootstrap_mean) {
        ci.push_back(iterations_line("Use bootstrap for confidence intervals around means", *o.bootstrap_mean));
        ci.push_back(citation_line({"Adams_et_1997", "Dixon_1993"}));
        report.citations.push_back("Adams_et_1997");
        report.citations.push_back("Dixon_1993");
    }
    report.blocks.push_back(ci);

    if (o.randomize_model) {
        report.blocks.push_back({iterations_line("Use randomization to test model structure", *o.randomize_model),
                                 citation_line({"Adams_et_1997"})});
        // With the bootstrap also on, this key is in the list twice; the list is allowed to repeat
        // keys.
        report.citations.push_back("Adams_et_1997");
    }
    if (o.randomize_phylogeny)
        report.blocks.push_back(
            {iterations_line("Use randomization to test phylogenetic structure", *o.randomize_phylogeny)});
    return report;
}

}  // namespace vantric
