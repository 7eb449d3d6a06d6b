#include "core/analysis/analysis_options.h"

#include "core/analysis/analysis_descriptors.h"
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

std::vector<std::string> labels_of(const std::vector<VantricCol*>& cols) {
    std::vector<std::string> labels;
    labels.reserve(cols.size());
    for (const VantricCol* col : cols) labels.push_back(label_of(col));
    return labels;
}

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
    return format_text(ARROW + "{}: ", {get_text(keys.size() == 1 ? "Citation" : "Citations")}) + joined;
}

std::string value_line(std::string_view key, const std::string& value) {
    return format_text(ARROW + "{}: ", {get_text(key)}) + value;
}

std::string iterations_line(std::string_view key, int count) {
    // Counts without digit grouping: "100000 iterations".
    return format_text(ARROW + "{}: {} {}", {get_text(key), integer_text(count), get_text("iterations")});
}

}  // namespace

std::string tau2_method_name(Tau2Method method) {
    switch (method) {
        case Tau2Method::DL: return get_text("tau2_name_DL");
        case Tau2Method::HE: return get_text("tau2_name_HE");
        case Tau2Method::HS: return get_text("tau2_name_HS");
        case Tau2Method::SJ: return get_text("tau2_name_SJ");
        case Tau2Method::ML: return get_text("tau2_name_ML");
        case Tau2Method::REML: return get_text("tau2_name_REML");
        case Tau2Method::EB: return get_text("tau2_name_EB");
        case Tau2Method::PM: return get_text("tau2_name_PM");
    }
    return {};
}

std::string tau2_citation_key(Tau2Method method) {
    switch (method) {
        case Tau2Method::DL: return "DerSimonian_Laird_1986";
        case Tau2Method::HE: return "Hedges_1983";
        case Tau2Method::HS: return "Hunter_Schmidt_2004";
        case Tau2Method::SJ: return "Sidik_Jonkman_2005";
        case Tau2Method::ML: return "Hardy_Thompson_1996";
        case Tau2Method::REML: return "Viechtbauer_2005";
        case Tau2Method::EB: return "Morris_1983";
        case Tau2Method::PM: return "Paule_Mandel_1982";
    }
    return {};
}

Tau2Method tau2_method_of(const MetaAnalysisOptions& options) {
    return options.random_effects ? options.tau2_method.value_or(Tau2Method::DL) : Tau2Method::DL;
}

bool heterogeneity_extras(const MetaAnalysisOptions& options) {
    return options.random_effects && (options.tau2_method || options.knapp_hartung || options.prediction_interval);
}

Choices choices_of(const MetaAnalysisOptions& o, IntervalDistribution interval) {
    Choices c;
    c.structure = o.structure;
    c.effect_data = label_of(o.effect_data);
    c.effect_vars = label_of(o.effect_vars);
    c.groups = label_of(o.groups);
    c.cumulative_order = label_of(o.cumulative_order);
    c.independent_variable = label_of(o.independent_variable);
    c.tip_names = label_of(o.tip_names);
    c.nested_vars = labels_of(o.nested_vars);
    c.categorical_vars = labels_of(o.categorical_vars);
    c.continuous_vars = labels_of(o.continuous_vars);
    c.random_effects = o.random_effects;
    if (heterogeneity_extras(o)) {
        c.tau2_method = tau2_method_of(o);
        c.knapp_hartung = o.knapp_hartung;
        c.prediction_interval = o.prediction_interval;
    }
    c.interval = interval;
    c.bootstrap_mean = o.bootstrap_mean;
    c.randomize_model = o.randomize_model;
    c.randomize_phylogeny = o.randomize_phylogeny;
    return c;
}

ChoicesReport report_choices(const MetaAnalysisOptions& options, IntervalDistribution interval) {
    return report_choices(choices_of(options, interval));
}

ChoicesReport report_choices(const Choices& o) {
    ChoicesReport report;
    if (!o.structure) return report;
    const Structure s = *o.structure;

    const AnalysisDescriptor& row = analysis_descriptor(s);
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
            if (!(o.*slot.labels).empty() || slot.min_count > 0)
                data.push_back(value_line(slot.choices_text, escaped_list(o.*slot.labels)));
        } else {
            data.push_back(value_line(slot.choices_text, html_escape(o.*slot.label)));
        }
    }
    const std::string model = o.random_effects ? std::string(row.random_model_text) : "Fixed Effects Model";
    data.push_back(format_text(ARROW + "{}", {get_text(model)}));
    report.blocks.push_back(data);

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
        report.citations.push_back("Adams_et_1997");
    }
    if (o.randomize_phylogeny)
        report.blocks.push_back(
            {iterations_line("Use randomization to test phylogenentic structure", *o.randomize_phylogeny)});
    return report;
}

}  // namespace vantric
