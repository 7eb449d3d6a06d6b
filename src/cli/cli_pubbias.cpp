// The pubbias command: a publication-bias test dialog's choices from the command line, and the
// test's result records as JSON. Its options, their checks and its --help are read off the tests'
// rows (core/pubbias/pub_bias_tests.h).
#include "cli/cli_commands.h"

#include <algorithm>

#include "cli/cli_common.h"
#include "core/pubbias/pub_bias.h"
#include "core/pubbias/pub_bias_tests.h"
#include "core/report/json_writer.h"
#include "core/text/text.h"

namespace vantric::cli {

namespace {

using Kind = PubBiasOptionDescriptor::Kind;

std::string dashed(std::string_view name) {
    return "--" + std::string(name);
}

std::string column_option_name(PubBiasColumn column) {
    for (const PubBiasColumnSlot* slot : all_pub_bias_column_slots())
        if (slot->column == column) return dashed(slot->option);
    return {};
}

// "--funnel-axis sample-size".
std::string sample_size_axis() {
    return dashed(pub_bias_option(PubBiasOption::funnel_axis).cli_name) + " " +
           std::string(FUNNEL_AXES[FunnelAxis::sample_size].name);
}

std::vector<OptionSpec> pubbias_options() {
    std::vector<OptionSpec> own{{"test"}};
    for (const PubBiasColumnSlot* slot : all_pub_bias_column_slots()) own.push_back({std::string(slot->option)});
    for (const PubBiasOptionDescriptor& d : pub_bias_option_descriptors())
        own.push_back({std::string(d.cli_name), d.kind != Kind::flag});
    return join({own, data_options(), settings_options(), output_options()});
}

// A choice's values joined: "R0, L0 or Q0", or for --help "R0 | L0 | Q0".
std::string value_names(const PubBiasChoiceAccess& choice, bool for_help) {
    std::string out;
    for (std::size_t i = 0; i < choice.count; ++i) {
        if (i > 0) out += for_help ? " | " : i + 1 == choice.count ? " or " : ", ";
        out += choice.at(i).name;
    }
    return out;
}

// Where the command line's bounds come from, for the too-large message.
std::string dialog_of(const PubBiasDescriptor& row) {
    return "the " + get_text(row.title) + " dialog";
}

// An option the test takes, from its argument into the record.
void read_option(const ParsedArgs& args, const PubBiasDescriptor& row, const PubBiasOptionDescriptor& d,
                 PubBiasOptions& options) {
    const std::string name(d.cli_name);
    switch (d.kind) {
        case Kind::flag: options.*d.flag = true; break;
        case Kind::choice: {
            const std::string value = *args.get(name);
            const std::optional<std::size_t> index = d.choice->index_of(value);
            if (!index)
                throw UsageError(dashed(name) + " must be " + value_names(*d.choice, false) + ", not \"" + value +
                                 "\"");
            d.choice->set(options, *index);
            break;
        }
        case Kind::count: options.*d.count = args.get_int(name, d.range, dialog_of(row)); break;
    }
}

// What the test does not take at all, as opposed to a value it cannot read or a rule between
// its choices.
bool is_refusal(const PubBiasChoiceProblem& problem) {
    return problem.code == "option_not_taken" || problem.code == "column_not_taken" || problem.code == "no_chart";
}

// A problem in the command line's own option names.
std::string usage_message(const PubBiasChoiceProblem& problem, const PubBiasDescriptor& row, const ParsedArgs& args) {
    const std::string test = "--test " + std::string(row.name);
    const std::string option = problem.option ? dashed(pub_bias_option(*problem.option).cli_name) : std::string();
    const std::string column = problem.column ? column_option_name(*problem.column) : std::string();
    if (problem.code == "option_not_taken") return option + " does not apply to " + test;
    if (problem.code == "column_not_taken") return column + " does not apply to " + test;
    // --figure asks for a chart as well as --graph does.
    if (problem.code == "no_chart")
        return args.has(std::string(pub_bias_option(PubBiasOption::graph).cli_name))
                   ? option + " does not apply to " + test
                   : test + " draws no chart";
    if (problem.code == "axis_needs_sample_size") return sample_size_axis() + " needs " + column;
    if (problem.code == "sample_size_needs_axis") return column + " goes with " + sample_size_axis();
    if (problem.code == "overlay_on_sample_size_axis") return option + " does not apply to " + sample_size_axis();
    return (option.empty() ? column : option) + ": " + problem.text;
}

// ---- --help

constexpr std::size_t HELP_WIDTH = 96;

// "    --name VALUES   description", the description starting in column 17 or 33 (or on the next
// line when the name is longer) and wrapped at HELP_WIDTH under itself.
std::string help_entry(const std::string& indent, const std::string& label, const std::string& description) {
    const std::size_t used = indent.size() + label.size() + 2;  // at least two blanks before the description
    return cli::help_entry(indent + label, description, used <= 17 ? 17 : used <= 33 ? 33 : 17, HELP_WIDTH);
}

std::string option_help(const PubBiasTestOption& use) {
    const PubBiasOptionDescriptor& d = pub_bias_option(use.option);
    std::string label = dashed(d.cli_name);
    std::string description(use.help);
    switch (d.kind) {
        case Kind::flag: break;
        case Kind::choice:
            label += " " + value_names(*d.choice, true);
            description += " (default " + std::string(d.choice->at(d.choice->default_index).name) + ")";
            break;
        case Kind::count:
            label += " " + std::string(d.value_name);
            description += " (" + range_text(d.range) + ", default " + std::to_string(d.default_count) + ")";
            break;
    }
    return help_entry("    ", label, description);
}

std::string column_help(const PubBiasDescriptor& row, const PubBiasColumnSlot& slot) {
    std::string description(slot.help);
    if (row.sample_size_is_axis)
        description += " for " + sample_size_axis() + " (which needs them; no other axis reads them)";
    return help_entry("    ", dashed(slot.option) + " COL", description);
}

std::string tests_help() {
    const std::vector<PubBiasDescriptor>& rows = pub_bias_descriptors();
    std::string names;
    for (const PubBiasDescriptor& row : rows) names += (names.empty() ? "" : " | ") + std::string(row.name);
    std::string text = "  --test " + names + "\n";

    // The columns every test reads, on one line.
    std::string labels, descriptions;
    for (const PubBiasColumnSlot& slot : rows.front().columns) {
        const bool everywhere = std::all_of(rows.begin(), rows.end(), [&](const PubBiasDescriptor& row) {
            const PubBiasColumnSlot* own = row.column(slot.column);
            return own && own->required;
        });
        if (!everywhere) continue;
        labels += (labels.empty() ? "" : " ") + dashed(slot.option) + " COL";
        descriptions += (descriptions.empty() ? "" : " and ") + std::string(slot.help);
    }
    text += help_entry("  ", labels, descriptions);

    for (const PubBiasDescriptor& row : rows) {
        text += "  " + std::string(row.name) + " (" + get_text(row.title) + "):\n";
        std::string overlays;
        for (const PubBiasTestOption& use : row.options) {
            text += option_help(use);
            if (row.sample_size_is_axis && pub_bias_option(use.option).not_on_sample_size_axis)
                overlays += (overlays.empty() ? "" : ", ") + dashed(pub_bias_option(use.option).cli_name);
        }
        if (!overlays.empty())
            text += help_entry(
                "    ", "",
                "(" + overlays + ": not on the " + std::string(FUNNEL_AXES[FunnelAxis::sample_size].name) + " axis)");
        for (const PubBiasColumnSlot& slot : row.columns)
            if (!slot.required) text += column_help(row, slot);
        if (!row.draws_chart)
            text += "    (no chart)\n";
        else if (!row.takes(PubBiasOption::graph))
            text += "    (the plot is always drawn)\n";
    }
    text += "  --figure FILE saves the test's chart (and implies --graph).\n";
    return text;
}

}  // namespace

std::string pubbias_help_text() {
    return "Usage: vantric-cli pubbias --data FILE --test T --effect COL --variance COL [options]\n\n" + tests_help() +
           "\n" + shared_help_sections() +
           R"(
Example (run from the repository root): Hedges' d for every study, saved with the
table, then trim and fill with its funnel, and a contour-enhanced funnel plot with power:
)" + effect_sizes_example_step() +
           R"ex(  vantric-cli pubbias --data trials_d.txt --headers --row-labels --test trim-fill \
      --effect "Hedges' d" --variance "Var(Hedges' d)" --estimator R0 --json - --figure trim_fill.svg
  vantric-cli pubbias --data trials_d.txt --headers --row-labels --test funnel \
      --effect "Hedges' d" --variance "Var(Hedges' d)" --pseudo-ci --contour --power --figure funnel.pdf
  vantric-cli pubbias --data trials_d.txt --headers --row-labels --test rank-correlation \
      --effect "Hedges' d" --variance "Var(Hedges' d)" --seed 42 --report -
)ex";
}

int run_pubbias(const std::vector<std::string>& argv) {
    const ParsedArgs args = parse_args(argv, pubbias_options(), false);
    const Settings settings = read_settings(args);
    const ScopedRunText text(run_text(settings));
    check_output_options(args);
    const std::string test_name = args.required("test");
    const PubBiasDescriptor* row = pub_bias_descriptor(test_name);
    if (!row) throw UsageError("--test: unknown test \"" + test_name + "\"");

    // The choices are checked before the table is read: the context names every option given,
    // whatever its value, and the columns, which are looked up only once the checks pass.
    PubBiasOptions options;
    options.pub_bias_test = row->test;
    PubBiasChoiceContext context;
    std::optional<UsageError> unreadable;  // reported after what the test does not take at all
    for (const PubBiasOptionDescriptor& d : pub_bias_option_descriptors()) {
        if (!args.has(std::string(d.cli_name))) continue;
        context.given.push_back(d.option);
        // A value the test has no use for is never read: the checks refuse the option itself.
        if (d.kind != Kind::flag && !row->takes(d.option)) continue;
        try {
            read_option(args, *row, d, options);
        } catch (const UsageError& e) {
            if (!unreadable) unreadable = e;
        }
    }
    options.create_graph = options.create_graph || wants_chart(args);
    for (const PubBiasColumnSlot* slot : all_pub_bias_column_slots())
        if (args.has(std::string(slot->option))) context.named_columns.push_back(slot->column);

    const std::vector<PubBiasChoiceProblem> problems = check_choices(options, context);
    if (!problems.empty() && is_refusal(problems.front()))
        throw UsageError(usage_message(problems.front(), *row, args));
    if (unreadable) throw *unreadable;
    if (!problems.empty()) throw UsageError(usage_message(problems.front(), *row, args));

    // Missing options are usage errors even when the file cannot be read.
    for (const PubBiasColumnSlot& slot : row->columns)
        if (slot.required) args.required(std::string(slot.option));
    LoadedData loaded = load_data(args);
    VantricData& data = *loaded.data;
    for (const PubBiasColumnSlot& slot : row->columns)
        options.*slot.field = column_option(data, args, std::string(slot.option), slot.required);

    const AnalysisRun run = analysis_run(settings);
    const PubBiasResult result = do_pub_bias(data, options, run);

    if (const auto target = args.get("json")) {
        JsonWriter json;
        to_json(json, result);
        write_output(*target, json.str());
    }
    write_common_outputs(args, report(result, report_settings(settings)), result.chart(), &data);
    return 0;
}

}  // namespace vantric::cli
