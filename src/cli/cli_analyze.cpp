// The analyze command: a structure dialog's choices from the command line, and the analysis's
// result records as JSON.
#include "cli/cli_commands.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "cli/cli_common.h"
#include "core/report/json_writer.h"
#include "core/analysis/dispatch.h"

namespace vantric::cli {

namespace {

// The Analysis dialog's "Number of Iterations" box accepts at most this many.
constexpr int MAX_BOOTSTRAP = 999999;

struct Structure {
    const char* name;
    int code;
};

const std::vector<Structure> STRUCTURES{{"basic", SIMPLE_MA},           {"jackknife", JACKKNIFE},
                                        {"cumulative", CUMULATIVE_MA},  {"grouped", GROUPED_MA},
                                        {"nested", NESTED_MA},          {"regression", REGRESSION_MA},
                                        {"glm", COMPLEX_MA},            {"phylogenetic", PHYLOGENETIC_MA}};

std::vector<OptionSpec> analyze_options() {
    return join({{{"structure"},
                  {"effect"},
                  {"variance"},
                  {"log", false},
                  {"random", false},
                  {"groups"},
                  {"order"},
                  {"predictor"},
                  {"categorical", true, true},
                  {"continuous", true, true},
                  {"nested", true, true},
                  {"tree"},
                  {"tips"},
                  {"randomize-phylogeny"},
                  {"bootstrap"},
                  {"randomize"},
                  {"dovrin"},
                  {"rosenthal"},
                  {"orwin"},
                  {"graph", false}},
                 data_options(),
                 settings_options(),
                 output_options()});
}

void write_mean(JsonWriter& json, const mean_data_tuple& m) {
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
    json.end_object();
}

void write_het(JsonWriter& json, const heterogeneity_test_tuple& h) {
    json.begin_object();
    json.key("source").value(h.source);
    json.key("q").value(h.q);
    json.key("df").value(h.df);
    json.key("p_chi").value(h.p_chi);
    // The randomization probability is a formatted text in the report; JSON carries the number.
    json.key("p_rand");
    if (h.p_rand && !h.p_rand->empty()) {
        try {
            json.value(parse_real(*h.p_rand, "p_rand"));
        } catch (const UsageError&) {
            json.value(*h.p_rand);
        }
    } else {
        json.null();
    }
    json.end_object();
}

void write_i2(JsonWriter& json, const i2_values& v) {
    json.begin_object();
    json.key("source").value(v.source);
    json.key("i2").value(v.i2);
    json.key("i2_lower").value(v.i2_lower);
    json.key("i2_upper").value(v.i2_upper);
    json.end_object();
}

// The report's tables, in report order, gathered from whichever analysis ran.
struct Tables {
    const mean_data_tuple* global = nullptr;
    std::optional<double> pooled_var;
    std::vector<const mean_data_tuple*> means;
    std::vector<const heterogeneity_test_tuple*> heterogeneity;
    std::vector<const i2_values*> i2;
    const std::vector<FailsafeSection>* failsafe = nullptr;
};

Tables gather_tables(const MetaAnalysisResult& result) {
    Tables t;
    std::visit(
        [&](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, SimpleMetaAnalysisResult>) {
                if (r.values) {
                    t.global = &r.values->mean_data;
                    t.pooled_var = r.values->pooled_var;
                    t.means.push_back(&r.values->mean_data);
                }
                if (r.heterogeneity) t.heterogeneity.push_back(&*r.heterogeneity);
                if (r.i2) t.i2.push_back(&*r.i2);
                t.failsafe = &r.failsafe;
            } else if constexpr (std::is_same_v<R, JackknifeMetaAnalysisResult>) {
                for (const auto& h : r.leave_one_out_heterogeneity) t.heterogeneity.push_back(&h);
                for (const auto& m : r.leave_one_out_means) t.means.push_back(&m);
                if (r.global_heterogeneity) t.heterogeneity.push_back(&*r.global_heterogeneity);
                if (r.global_i2) t.i2.push_back(&*r.global_i2);
                if (r.global_values) {
                    t.global = &r.global_values->mean_data;
                    t.pooled_var = r.global_values->pooled_var;
                    t.means.push_back(&r.global_values->mean_data);
                }
            } else if constexpr (std::is_same_v<R, CumulativeMetaAnalysisResult>) {
                for (const auto& h : r.step_heterogeneity) t.heterogeneity.push_back(&h);
                for (const auto& m : r.step_means) t.means.push_back(&m);
                // The last step holds every valid study: it is the overall mean.
                if (!r.step_means.empty()) t.global = &r.step_means.back();
            }
        },
        result.analysis);
    return t;
}

const AnalysisOutput* analysis_output(const MetaAnalysisResult& result) {
    return std::visit(
        [](const auto& r) -> const AnalysisOutput* {
            if constexpr (std::is_base_of_v<AnalysisOutput, std::decay_t<decltype(r)>>) return &r;
            else return nullptr;
        },
        result.analysis);
}

void write_failsafe(JsonWriter& json, const std::vector<FailsafeSection>* sections) {
    const auto find = [&](const char* method) -> const FailsafeSection* {
        if (sections)
            for (const FailsafeSection& s : *sections)
                if (s.method == method) return &s;
        return nullptr;
    };
    json.key("failsafe").begin_object();
    json.key("dovrin");
    if (const FailsafeSection* s = find("dovrin")) {
        // Fixed effects give three numbers; random effects only the two t-based ones, or a single
        // note when the pooled variance is not positive.
        std::optional<double> normal, one, many;
        if (s->lines.size() == 3) {
            normal = s->lines[0].value;
            one = s->lines[1].value;
            many = s->lines[2].value;
        } else if (s->lines.size() == 2) {
            one = s->lines[0].value;
            many = s->lines[1].value;
        }
        json.begin_object();
        json.key("normal").value(normal);
        json.key("t_one_study").value(one);
        json.key("t_n_studies").value(many);
        json.end_object();
    } else {
        json.null();
    }
    for (const char* method : {"rosenthal", "orwin"}) {
        json.key(method);
        const FailsafeSection* s = find(method);
        if (s && !s->lines.empty()) json.value(s->lines.front().value);
        else json.null();
    }
    json.end_object();
}

}  // namespace

int run_analyze(const std::vector<std::string>& argv) {
    const ParsedArgs args = parse_args(argv, analyze_options(), false);
    const Settings settings = read_settings(args);
    check_output_options(args);
    const std::string structure_name = args.required("structure");
    const auto found = std::find_if(STRUCTURES.begin(), STRUCTURES.end(),
                                    [&](const Structure& s) { return structure_name == s.name; });
    if (found == STRUCTURES.end()) throw UsageError("--structure: unknown structure \"" + structure_name + "\"");
    if (!analysis_available(found->code))
        throw UsageError("--structure " + structure_name + ": structure not available yet");
    if (found->code == CUMULATIVE_MA && !args.has("order"))
        throw UsageError("--structure cumulative needs --order");
    for (const char* option : {"groups", "predictor", "categorical", "continuous", "nested", "tree", "tips",
                               "randomize-phylogeny", "randomize"})
        if (args.has(option))
            throw UsageError("--" + std::string(option) + " does not apply to --structure " + structure_name);
    if (found->code != CUMULATIVE_MA && args.has("order"))
        throw UsageError("--order does not apply to --structure " + structure_name);
    // Only the basic analysis calculates fail-safe numbers; elsewhere they would vanish silently.
    if (found->code != SIMPLE_MA)
        for (const char* option : {"dovrin", "rosenthal", "orwin"})
            if (args.has(option))
                throw UsageError("--" + std::string(option) + " does not apply to --structure " + structure_name +
                                 " (fail-safe numbers come with --structure basic only)");

    MetaAnalysisOptions options;
    options.structure = found->code;
    options.random_effects = args.has("random");
    options.log_transformed = args.has("log");
    options.bootstrap_mean = args.get_int("bootstrap", 1, MAX_BOOTSTRAP, "the most the Analysis dialog accepts");
    if (const auto a = args.get_double("dovrin")) {
        if (!(*a > 0.0 && *a < 1.0)) throw UsageError("--dovrin must lie strictly between 0 and 1");
        options.dovrin_failsafe = a;
    }
    if (const auto a = args.get_double("rosenthal")) {
        if (!(*a > 0.0 && *a < 1.0)) throw UsageError("--rosenthal must lie strictly between 0 and 1");
        options.rosenthal_failsafe = a;
    }
    options.orwin_failsafe = args.get_double("orwin");
    options.create_graph = args.has("graph") || wants_chart(args);

    // Missing options are usage errors even when the file cannot be read.
    args.required("effect");
    args.required("variance");
    LoadedData loaded = load_data(args);
    VantricData& data = *loaded.data;
    options.effect_data = column_option(data, args, "effect", true);
    options.effect_vars = column_option(data, args, "variance", true);
    options.cumulative_order = column_option(data, args, "order", false);

    AnalysisRun run;
    run.decimal_places = settings.decimals;
    run.alpha = settings.alpha;
    run.norm_ci = settings.norm_ci;
    run.seed = settings.seed;
    const MetaAnalysisResult result = do_meta_analysis(data, options, run);

    if (const auto target = args.get("json")) {
        const AnalysisOutput* output = analysis_output(result);
        const Tables tables = gather_tables(result);
        std::vector<std::string> citations = result.citations;
        std::sort(citations.begin(), citations.end());
        citations.erase(std::unique(citations.begin(), citations.end()), citations.end());

        JsonWriter json;
        json.begin_object();
        json.key("command").value("analyze");
        json.key("structure").value(structure_name);
        json.key("n").value(output ? output->n : 0);
        json.key("filtered").value(output ? output->filtered_studies : std::vector<std::string>{});
        json.key("invalid").value(output ? output->invalid_studies : std::vector<std::string>{});
        json.key("messages").value(output ? output->messages : std::vector<std::string>{});
        json.key("pooled_var").value(tables.pooled_var);
        json.key("global");
        if (tables.global) write_mean(json, *tables.global);
        else json.null();
        json.key("means").begin_array();
        for (const mean_data_tuple* m : tables.means) write_mean(json, *m);
        json.end_array();
        json.key("heterogeneity").begin_array();
        for (const heterogeneity_test_tuple* h : tables.heterogeneity) write_het(json, *h);
        json.end_array();
        json.key("i2").begin_array();
        for (const i2_values* v : tables.i2) write_i2(json, *v);
        json.end_array();
        // No structure built so far has a predictor table.
        json.key("predictors").begin_array().end_array();
        write_failsafe(json, tables.failsafe);
        json.key("citations").value(citations);
        json.end_object();
        write_output(*target, json.str());
    }
    write_common_outputs(args, result.blocks, result.chart.get(), &data);
    return 0;
}

}  // namespace vantric::cli
