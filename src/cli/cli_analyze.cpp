// The analyze command: a structure dialog's choices from the command line, and the analysis's
// result records as JSON.
#include "cli/cli_commands.h"

#include "cli/cli_common.h"
#include "core/analysis/dispatch.h"
#include "core/analysis/nested.h"
#include "core/charts/chart_data.h"
#include "core/phylogeny/phylogeny_import.h"
#include "core/report/json_writer.h"
#include "core/text/text.h"

#include <algorithm>

namespace vantric::cli {

namespace {

// Passed to the ranged getters, which quote it when a value lies outside what this source accepts.
const std::string DIALOG = "the Analysis dialog";

// The options that name a structure's own choices, and whether a structure takes each.
struct StructureOption {
    const char* name;
    // Points at the StructureChoices flag that must be true for the option to be accepted; several
    // options can share one flag, as tree and tips do.
    bool StructureChoices::*takes;
};
// One row per option that only some structures take. run_analyze walks the table, so an option
// tied to a flag needs a row here as well as an entry in analyze_options; without the row it would
// be accepted with every structure.
const StructureOption STRUCTURE_OPTIONS[] = {
    {"groups", &StructureChoices::groups},
    {"order", &StructureChoices::cumulative_order},
    {"predictor", &StructureChoices::independent_variable},
    {"categorical", &StructureChoices::predictors},
    {"continuous", &StructureChoices::predictors},
    {"nested", &StructureChoices::nested_vars},
    {"tree", &StructureChoices::tip_names},
    {"tips", &StructureChoices::tip_names},
    {"randomize-phylogeny", &StructureChoices::randomize_phylogeny},
    {"randomize", &StructureChoices::randomize_model},
    {"random", &StructureChoices::random_effects},
    {"tau2-method", &StructureChoices::tau2_choices},
    {"knapp-hartung", &StructureChoices::tau2_choices},
    {"prediction-interval", &StructureChoices::tau2_choices},
    {"bootstrap", &StructureChoices::bootstrap},
    {"graph", &StructureChoices::graph},
};

// The flags after a name are takes_value and repeatable, true and false when left out: {"log",
// false} is a bare switch, {"nested", true, true} takes a value and may be given several times.
// parse_args rejects a name that is in none of the joined lists.
std::vector<OptionSpec> analyze_options() {
    return join({{{"structure"},
                  {"effect"},
                  {"variance"},
                  {"log", false},
                  {"random", false},
                  {"tau2-method"},
                  {"knapp-hartung", false},
                  {"prediction-interval", false},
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
                 output_options(),
                 chart_options()});
}

}  // namespace

// Checks run from cheap to costly: first those that need the arguments alone, then the column
// lookups in the loaded table, then the tree file, and last the analysis. One usage error can
// still come after the analysis, when apply_chart_options finds that the chart is not a forest
// plot, but it comes before any output is written.
int run_analyze(const std::vector<std::string>& argv) {
    const ParsedArgs args = parse_args(argv, analyze_options(), false);
    const Settings settings = read_settings(args);
    // Both checks parse their option values and drop the results, so a bad --dpi or --x-limits
    // stops the command before a file is read.
    check_output_options(args);
    check_chart_options(args);
    const std::string structure_name = args.required("structure");
    const std::optional<Structure> structure = structure_from_name(structure_name);
    if (!structure) throw UsageError("--structure: unknown structure \"" + structure_name + "\"");
    if (!analysis_available(*structure))
        throw UsageError("--structure " + structure_name + ": structure not available yet");
    const StructureChoices& takes = structure_choices(*structure);
    // These tests ask for the options a structure cannot do without; the loop over
    // STRUCTURE_OPTIONS below tests the opposite case, options given to a structure that does not
    // take them.
    if (takes.cumulative_order && !args.has("order")) throw UsageError("--structure cumulative needs --order");
    if (takes.independent_variable && !args.has("predictor"))
        throw UsageError("--structure regression needs --predictor");
    if (takes.groups && !args.has("groups")) throw UsageError("--structure grouped needs --groups");
    if (takes.tip_names && (!args.has("tree") || !args.has("tips")))
        throw UsageError("--structure " + structure_name + " needs --tree and --tips");
    // The nested dialog's checks, with its messages: the count first (it needs no table).
    if (takes.nested_vars && args.all("nested").size() < 2) throw UsageError(get_text("nest_structure_error"));
    // option.takes is a pointer to member, so takes.*option.takes reads that one flag for the
    // chosen structure. With --tree given and tip_names false, the command stops here.
    for (const StructureOption& option : STRUCTURE_OPTIONS)
        if (args.has(option.name) && !(takes.*option.takes))
            throw UsageError("--" + std::string(option.name) + " does not apply to --structure " + structure_name);
    // Only the basic analysis calculates fail-safe numbers; elsewhere they would vanish silently.
    if (!takes.failsafe)
        for (const char* option : {"dovrin", "rosenthal", "orwin"})
            if (args.has(option))
                throw UsageError("--" + std::string(option) + " does not apply to --structure " + structure_name +
                                 " (fail-safe numbers come with --structure basic only)");

    // The estimator and the two adjustments belong to the random-effects model.
    for (const char* option : {"tau2-method", "knapp-hartung", "prediction-interval"})
        if (args.has(option) && !args.has("random")) throw UsageError("--" + std::string(option) + " needs --random");

    MetaAnalysisOptions options;
    options.structure = *structure;
    options.random_effects = args.has("random");
    if (args.has("tau2-method")) {
        const std::string code = args.required("tau2-method");
        options.tau2_method = tau2_method_from_code(code);
        // An unknown code leaves the method empty. The message then lists the code of each entry
        // in TAU2_METHODS, so a new estimator shows up in it without a change here.
        if (!options.tau2_method) {
            std::string codes;
            for (const Tau2Method m : TAU2_METHODS)
                codes += (codes.empty() ? "" : ", ") + std::string(tau2_method_code(m));
            throw UsageError("--tau2-method: unknown estimator \"" + code + "\" (" + codes + ")");
        }
    }
    options.knapp_hartung = args.has("knapp-hartung");
    options.prediction_interval = args.has("prediction-interval");
    options.log_transformed = args.has("log");
    // For this and the five options after it, an absent option gives an empty optional, and a
    // given one must fit the range named in the call. The real-valued ones are also refused when
    // they have more decimals than the range allows.
    options.bootstrap_mean = args.get_int("bootstrap", RESAMPLING_ITERATIONS, DIALOG);
    options.randomize_model = args.get_int("randomize", RESAMPLING_ITERATIONS, DIALOG);
    options.randomize_phylogeny = args.get_int("randomize-phylogeny", RESAMPLING_ITERATIONS, DIALOG);
    options.dovrin_failsafe = args.get_real("dovrin", FAILSAFE_ALPHA, DIALOG);
    options.rosenthal_failsafe = args.get_real("rosenthal", FAILSAFE_ALPHA, DIALOG);
    options.orwin_failsafe = args.get_real("orwin", ORWIN_MINIMAL_EFFECT, DIALOG);
    // A layout or axis limits are asked of a chart: they draw one, as --figure does.
    options.create_graph = args.has("graph") || wants_chart(args) || args.has("forest-layout") || args.has("x-limits");

    // Missing options are usage errors even when the file cannot be read.
    args.required("effect");
    args.required("variance");
    // The column pointers stored in options come from this table, so loaded has to stay alive
    // until the outputs are written.
    LoadedData loaded = load_data(args);
    VantricData& data = *loaded.data;
    // The last argument says whether the option is mandatory: with false an absent option gives a
    // null pointer, with true it throws.
    options.tip_names = column_option(data, args, "tips", false);
    options.effect_data = column_option(data, args, "effect", true);
    options.effect_vars = column_option(data, args, "variance", true);
    options.cumulative_order = column_option(data, args, "order", false);
    options.groups = column_option(data, args, "groups", false);
    for (const std::string& name : args.all("nested")) options.nested_vars.push_back(find_column(data, name, "nested"));
    if (takes.nested_vars) {
        // Copied through iterators because a vector of plain pointers does not convert to a vector
        // of pointers to const.
        const std::vector<const VantricCol*> nested(options.nested_vars.begin(), options.nested_vars.end());
        // The result is a text key, not a message, and get_text turns it into the wording shown;
        // an empty optional means the choice is accepted.
        if (const std::optional<std::string> key = nested_choice_error(options.effect_data, nested))
            throw UsageError(get_text(*key));
    }
    options.independent_variable = column_option(data, args, "predictor", false);
    for (const std::string& name : args.all("categorical"))
        options.categorical_vars.push_back(find_column(data, name, "categorical"));
    for (const std::string& name : args.all("continuous"))
        options.continuous_vars.push_back(find_column(data, name, "continuous"));
    // The structure dialogs refuse the effect column as a predictor with this message.
    const auto is_effect = [&](const VantricCol* c) { return c == options.effect_data; };
    // Columns are compared by pointer, so the effect column is recognised whether it was named by
    // its label or by its @ position. An absent --predictor is null and cannot match, because
    // --effect was required above.
    if (is_effect(options.independent_variable) ||
        std::any_of(options.categorical_vars.begin(), options.categorical_vars.end(), is_effect) ||
        std::any_of(options.continuous_vars.begin(), options.continuous_vars.end(), is_effect))
        throw UsageError(get_text("effect_size_ind_error"));

    // The tree as the Phylogeny tab loads it; a file that is not Newick says why and where.
    std::unique_ptr<Node> tree;
    // Without --tree the pointer stays null, and the analysis is called with a null tree.
    if (const auto tree_file = args.get("tree")) {
        Expected<PhylogenyImport> imported = import_phylogeny_file(*tree_file);
        if (!imported) throw InputError(imported.error().message);
        // The root moves into tree, which owns it to the end of the function; the analysis gets a
        // plain pointer.
        tree = std::move(imported->root);
    }

    AnalysisRun run;
    run.alpha = settings.alpha;
    run.interval = settings.interval;
    run.seed = settings.seed;
    MetaAnalysisResult result = do_meta_analysis(data, options, run, tree.get());
    // Has to come before the outputs, since the figure and the figure data are both made from this
    // chart. A result without a chart skips the step, and the layout and limits then have no
    // effect.
    if (ChartData* chart = result.chart()) apply_chart_options(args, *chart, settings.decimals);

    // The JSON is written before the report, figure and table, so a failure in one of those leaves
    // the JSON in place.
    if (const auto target = args.get("json")) {
        JsonWriter json;
        to_json(json, result);
        write_output(*target, json.str());
    }
    write_common_outputs(args, report(result, {settings.decimals}), result.chart(), &data);
    return 0;
}

}  // namespace vantric::cli
