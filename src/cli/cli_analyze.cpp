// The analyze command: a structure dialog's choices from the command line, and the analysis's
// result records as JSON. The options, their applicability and their checks are the structure rows'
// (core/analysis/analysis_descriptors.h).
#include "cli/cli_commands.h"

#include "cli/cli_common.h"
#include "core/analysis/dispatch.h"
#include "core/analysis/multilevel.h"
#include "core/charts/chart_data.h"
#include "core/phylogeny/phylogeny_import.h"
#include "core/report/json_writer.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <map>

namespace vantric::cli {

namespace {

// Passed to the ranged getters, which quote it when a value lies outside what this source accepts.
const std::string DIALOG = "the Analysis dialog";

std::vector<OptionSpec> analyze_options() {
    std::vector<OptionSpec> own{{"structure"}, {"effect"}, {"variance"}, {"log", false}};
    for (const ColumnSlot* slot : all_column_slots()) own.push_back({std::string(slot->option), true, slot->is_list()});
    own.push_back({"tree"});
    own.push_back({"blups"});
    for (const OptionDescriptor& d : analysis_option_descriptors())
        own.push_back({std::string(d.cli_name), d.kind != OptionDescriptor::Kind::flag});
    return join({own, data_options(), settings_options(), output_options(), chart_options()});
}

// A whole number as typed; one beyond what the record holds is kept at the nearest end, so that the
// range check names the range rather than the type.
int whole_number(const std::string& text, const std::string& option) {
    const WholeNumber n = scan_integer(text, option);
    if (n.overflow) return n.overflow < 0 ? INT_MIN : INT_MAX;
    return static_cast<int>(std::clamp<long long>(n.value, INT_MIN, INT_MAX));
}

// Looks a column up by the name the option gave.
using ColumnLookup = std::function<VantricCol*(const std::string& name, const std::string& option)>;

// The record the arguments describe. Every given option is written, whether or not the structure
// takes it: check_choices says what does not fit.
MetaAnalysisOptions options_from(const ParsedArgs& args, const AnalysisDescriptor& row, const ColumnLookup& column) {
    MetaAnalysisOptions options;
    options.structure = row.structure;
    options.log_transformed = args.has("log");
    if (const auto name = args.get("effect")) options.effect_data = column(*name, "effect");
    if (const auto name = args.get("variance")) options.effect_vars = column(*name, "variance");
    for (const ColumnSlot* slot : all_column_slots()) {
        const std::string option(slot->option);
        if (slot->is_list()) {
            for (const std::string& name : args.all(option)) (options.*slot->columns).push_back(column(name, option));
        } else if (const auto name = args.get(option)) {
            options.*slot->column = column(*name, option);
        }
    }
    for (const OptionDescriptor& d : analysis_option_descriptors()) {
        const std::string name(d.cli_name);
        if (d.flag) options.*d.flag = args.has(name);
        if (d.count)
            if (const auto text = args.get(name)) options.*d.count = whole_number(*text, name);
        if (d.number) options.*d.number = args.get_double(name);
    }
    if (const auto code = args.get("method")) {
        if (*code == "reml")
            options.multilevel_method = MultilevelMethod::reml;
        else if (*code == "ml")
            options.multilevel_method = MultilevelMethod::ml;
        else
            throw UsageError("--method: unknown method \"" + *code + "\" (reml, ml)");
    }
    if (const auto code = args.get("tau2-method")) {
        options.tau2_method = tau2_method_from_code(*code);
        if (!options.tau2_method) {
            std::string codes;
            for (const Tau2Method m : TAU2_METHODS)
                codes += (codes.empty() ? "" : ", ") + std::string(tau2_method_code(m));
            throw UsageError("--tau2-method: unknown estimator \"" + *code + "\" (" + codes + ")");
        }
    }
    // A layout or axis limits are asked of a chart: they draw one, as --figure does, where the
    // structure draws one at all.
    const bool figure = wants_chart(args) || args.has("forest-layout") || args.has("x-limits");
    options.create_graph = args.has("graph") || (figure && row.takes(AnalysisOption::graph));
    return options;
}

// The first problem with the choices, in the command line's words.
[[noreturn]] void refuse(const ChoiceProblem& problem, const ParsedArgs& args, const AnalysisDescriptor& row) {
    const std::string structure = "--structure " + std::string(row.name);
    // The multilevel model's terms.
    if (problem.code == "slot_needs_phylogeny") throw UsageError("--" + std::string(row.tree_slot) + " needs --tree");
    if (problem.code == "phylogeny_not_taken" && !row.tree_slot.empty())
        throw UsageError("--tree goes with --" + std::string(row.tree_slot));
    if (problem.code == "no_random_term")
        throw UsageError(structure + " needs a random term: --term, --phylo-term or --observation-term");
    if (problem.code == "repeated_term")
        throw UsageError("--" + std::string(problem.slot->option) + " names one column twice: " + problem.text);
    if (problem.code == "too_many_phylo_terms") throw UsageError("--phylo-term may be given once");
    if (problem.code == "rho_needs_cluster") throw UsageError("--rho needs --cluster");
    if (problem.code == "no_effect_column") throw UsageError("missing required option --effect");
    if (problem.code == "no_variance_column") throw UsageError("missing required option --variance");
    if (problem.code == "no_phylogeny" || problem.code == "phylogeny_not_taken" ||
        (problem.slot && problem.code == "missing_column" && row.needs_tree && problem.slot->option == "tips")) {
        if (problem.code == "phylogeny_not_taken") throw UsageError("--tree does not apply to " + structure);
        throw UsageError(structure + " needs --tree and --tips");
    }
    if (problem.slot) {
        const std::string option = "--" + std::string(problem.slot->option);
        if (problem.code == "missing_column") throw UsageError(structure + " needs " + option);
        if (problem.code == "column_not_taken") throw UsageError(option + " does not apply to " + structure);
        throw UsageError(problem.text);  // the dialogs' own messages (nesting, effect as predictor)
    }
    if (problem.option) {
        const OptionDescriptor& d = option_descriptor(*problem.option);
        const std::string option = "--" + std::string(d.cli_name);
        const std::string typed = args.get(std::string(d.cli_name)).value_or("");
        if (problem.code == "option_not_taken") {
            std::vector<std::string> takers;
            for (const AnalysisDescriptor& other : analysis_descriptors())
                if (other.takes(d.option)) takers.emplace_back(other.name);
            std::string only;
            if (takers.size() == 1) only = " (it comes with --structure " + takers.front() + " only)";
            throw UsageError(option + " does not apply to " + structure + only);
        }
        if (problem.code == "needs_random_effects") throw UsageError(option + " needs --random");
        if (d.kind == OptionDescriptor::Kind::integer && problem.code == "out_of_range") {
            if (whole_number(typed, std::string(d.cli_name)) < d.int_range.min)
                throw UsageError(option + " must be at least " + std::to_string(d.int_range.min) + ", not \"" + typed +
                                 "\"");
            throw UsageError(option + " is too large: the largest accepted value is " +
                             std::to_string(d.int_range.max) + " (the most " + DIALOG + " accepts), not \"" + typed +
                             "\"");
        }
        if (problem.code == "out_of_range")
            throw UsageError(option + " must lie from " + range_text(d.real_range) + " (as in " + DIALOG + "), not \"" +
                             typed + "\"");
        if (problem.code == "too_many_decimals")
            throw UsageError(option + " takes at most " + std::to_string(d.real_range.decimals) + " decimals (as in " +
                             DIALOG + "), not \"" + typed + "\"");
    }
    throw UsageError(problem.text);
}

void check(const MetaAnalysisOptions& options, const ParsedArgs& args, const AnalysisDescriptor& row) {
    const ChoiceContext context{.has_phylogeny = args.has("tree"), .phylogeny_chosen = args.has("tree")};
    const std::vector<ChoiceProblem> problems = check_choices(options, context);
    if (!problems.empty()) refuse(problems.front(), args, row);
}

// Where the first --phylo-term stands among the --term options, as typed: the number of --term
// options before it (absent without one). The parsed options keep each option's values in order
// but not the order across options, so the arguments are walked again as the parser walks them.
std::optional<std::size_t> phylo_term_position(const std::vector<std::string>& argv) {
    const std::vector<OptionSpec> known = analyze_options();
    std::size_t terms = 0;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) continue;
        std::string name = arg.substr(2);
        const bool inline_value = name.find('=') != std::string::npos;
        if (inline_value) name.resize(name.find('='));
        if (name == "phylo-term") return terms;
        if (name == "term") ++terms;
        const auto known_option =
            std::find_if(known.begin(), known.end(), [&](const OptionSpec& o) { return o.name == name; });
        if (known_option != known.end() && known_option->takes_value && !inline_value) ++i;
    }
    return std::nullopt;
}

// A label as one field: a tab or a line break in it becomes a blank.
std::string field(std::string text) {
    for (char& ch : text)
        if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    return text;
}

// The best linear unbiased predictions of every term's levels: term, kind, level, blup, se.
std::string blups_table(const MultilevelMetaAnalysisResult* result) {
    std::string text = "term\tkind\tlevel\tblup\tse\n";
    if (!result || !result->fitted) return text;
    for (const MultilevelComponent& c : result->components) {
        const char* kind = c.kind == MultilevelTermKind::independent    ? "independent"
                           : c.kind == MultilevelTermKind::phylogenetic ? "phylogenetic"
                                                                        : "observation";
        for (std::size_t i = 0; i < c.blup.size() && i < c.level_names.size(); ++i)
            text += field(c.term) + "\t" + kind + "\t" + field(c.level_names[i]) + "\t" + real_value_text(c.blup[i]) +
                    "\t" + real_value_text(i < c.blup_se.size() ? c.blup_se[i] : 0.0) + "\n";
    }
    return text;
}

}  // namespace

int run_analyze(const std::vector<std::string>& argv) {
    const ParsedArgs args = parse_args(argv, analyze_options(), false);
    const Settings settings = read_settings(args);
    const ScopedRunText text(run_text(settings));
    check_output_options(args);
    check_chart_options(args);
    const std::string structure_name = args.required("structure");
    const AnalysisDescriptor* row = analysis_descriptor(structure_name);
    if (!row) throw UsageError("--structure: unknown structure \"" + structure_name + "\"");
    if (args.has("blups") && row->structure != MULTILEVEL_MA)
        throw UsageError("--blups does not apply to --structure " + structure_name +
                         " (it comes with --structure multilevel only)");

    // The choices are checked before the table is read, so a usage error never waits for a file:
    // each column name stands for a column of its own (one name, one column), then again on the
    // table's own columns (a name and a position may name one column).
    {
        VantricData names;
        std::map<std::string, VantricCol*> by_name;
        const ColumnLookup stand_in = [&](const std::string& name, const std::string&) {
            VantricCol*& col = by_name[name];
            if (!col) col = names.add_col(name);
            return col;
        };
        MetaAnalysisOptions named = options_from(args, *row, stand_in);
        named.phylo_term_position = phylo_term_position(argv);
        check(named, args, *row);
    }
    LoadedData loaded = load_data(args);
    VantricData& data = *loaded.data;
    MetaAnalysisOptions options = options_from(args, *row, [&](const std::string& name, const std::string& option) {
        return find_column(data, name, option);
    });
    options.phylo_term_position = phylo_term_position(argv);
    check(options, args, *row);

    // The tree as the Phylogeny tab loads it; a file that is not Newick says why and where.
    std::unique_ptr<Node> tree;
    if (const auto tree_file = args.get("tree")) {
        Expected<PhylogenyImport> imported = import_phylogeny_file(*tree_file);
        if (!imported) throw InputError(imported.error().message);
        tree = std::move(imported->root);
    }

    const AnalysisRun run = analysis_run(settings);
    MetaAnalysisResult result = do_meta_analysis(data, options, run, tree.get());
    if (ChartData* chart = result.chart()) apply_chart_options(args, *chart, settings.decimals);

    if (const auto target = args.get("json")) {
        JsonWriter json;
        to_json(json, result);
        write_output(*target, json.str());
    }
    if (const auto target = args.get("blups"))
        write_output(*target, blups_table(result.analysis.get<MultilevelMetaAnalysisResult>()));
    write_common_outputs(args, report(result, report_settings(settings)), result.chart(), &data);
    return 0;
}

}  // namespace vantric::cli
