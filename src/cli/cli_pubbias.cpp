// The pubbias command: a publication-bias test dialog's choices from the command line, and the
// test's result records as JSON.
#include "cli/cli_commands.h"

#include "cli/cli_common.h"
#include "core/pubbias/pub_bias.h"
#include "core/pubbias/pub_bias_tests.h"
#include "core/report/json_writer.h"

namespace vantric::cli {

namespace {

const std::string DIALOG = "the Rank Correlation dialog";

// The options that name a test's own choices, and whether a test's dialog offers each.
struct TestOption {
    const char* name;
    bool PubBiasTestChoices::*takes;
};
const TestOption TEST_OPTIONS[] = {
    {"random", &PubBiasTestChoices::random_effects},
    {"log", &PubBiasTestChoices::log_transformed},
    {"estimator", &PubBiasTestChoices::estimator},
    {"method", &PubBiasTestChoices::cor_method},
    {"randomize", &PubBiasTestChoices::randomize},
    {"sample-size", &PubBiasTestChoices::sample_size},
    {"funnel-axis", &PubBiasTestChoices::funnel_axis},
    {"pseudo-ci", &PubBiasTestChoices::funnel_axis},
    {"contour", &PubBiasTestChoices::funnel_axis},
    {"power", &PubBiasTestChoices::funnel_axis},
    {"graph", &PubBiasTestChoices::chart},
};

std::vector<OptionSpec> pubbias_options() {
    return join({{{"test"},
                  {"effect"},
                  {"variance"},
                  {"log", false},
                  {"random", false},
                  {"estimator"},
                  {"method"},
                  {"randomize"},
                  {"sample-size"},
                  {"funnel-axis"},
                  {"pseudo-ci", false},
                  {"contour", false},
                  {"power", false},
                  {"graph", false}},
                 data_options(),
                 settings_options(),
                 output_options()});
}

}  // namespace

int run_pubbias(const std::vector<std::string>& argv) {
    const ParsedArgs args = parse_args(argv, pubbias_options(), false);
    const Settings settings = read_settings(args);
    check_output_options(args);
    const std::string test_name = args.required("test");
    const std::optional<PubBiasTest> test = pub_bias_test_from_name(test_name);
    if (!test) throw UsageError("--test: unknown test \"" + test_name + "\"");
    const PubBiasTestChoices& takes = pub_bias_test_choices(*test);
    for (const TestOption& option : TEST_OPTIONS)
        if (args.has(option.name) && !(takes.*option.takes))
            throw UsageError("--" + std::string(option.name) + " does not apply to --test " + test_name);
    if (!takes.chart && wants_chart(args)) throw UsageError("--test " + test_name + " draws no chart");

    PubBiasOptions options;
    options.pub_bias_test = *test;
    options.random_effects = args.has("random");
    options.log_transformed = args.has("log");
    options.create_graph = args.has("graph") || wants_chart(args);
    if (const auto estimator = args.get("estimator")) {
        const auto value = TRIM_FILL_ESTIMATORS.from_name(*estimator);
        if (!value) throw UsageError("--estimator must be R0, L0 or Q0, not \"" + *estimator + "\"");
        options.k_estimator = *value;
    }
    if (const auto method = args.get("method")) {
        const auto value = RANK_CORRELATION_METHODS.from_name(*method);
        if (!value) throw UsageError("--method must be \"tau\" or \"rho\", not \"" + *method + "\"");
        options.cor_test = *value;
    }
    if (takes.randomize)
        options.randomize_model =
            args.get_int("randomize", RESAMPLING_ITERATIONS, DIALOG).value_or(DEFAULT_RANK_CORRELATION_ITERATIONS);
    if (takes.funnel_axis) {
        const std::string axis = args.get("funnel-axis").value_or("standard-error");
        const std::optional<FunnelAxis> value = FUNNEL_AXES.from_name(axis);
        if (!value) {
            std::string names;
            for (const ChoiceText& a : FUNNEL_AXES.values) names += (names.empty() ? "" : "|") + std::string(a.name);
            throw UsageError("--funnel-axis must be " + names + ", not \"" + axis + "\"");
        }
        options.funnel_y = *value;
        // The funnel dialog: the sample-size list goes with the sample-size axis, the overlays with
        // every other axis.
        const bool by_size = *value == FunnelAxis::sample_size;
        if (by_size && !args.has("sample-size")) throw UsageError("--funnel-axis sample-size needs --sample-size");
        if (!by_size && args.has("sample-size")) throw UsageError("--sample-size goes with --funnel-axis sample-size");
        for (const char* overlay : {"pseudo-ci", "contour", "power"})
            if (by_size && args.has(overlay))
                throw UsageError("--" + std::string(overlay) + " does not apply to --funnel-axis sample-size");
        options.pseudo_ci = args.has("pseudo-ci");
        options.contour_ci = args.has("contour");
        options.sunset_power = args.has("power");
    }

    // Missing options are usage errors even when the file cannot be read.
    args.required("effect");
    args.required("variance");
    LoadedData loaded = load_data(args);
    VantricData& data = *loaded.data;
    options.effect_data = column_option(data, args, "effect", true);
    options.effect_vars = column_option(data, args, "variance", true);
    options.sample_size = column_option(data, args, "sample-size", false);

    AnalysisRun run;
    run.alpha = settings.alpha;
    run.interval = settings.interval;
    run.seed = settings.seed;
    const PubBiasResult result = do_pub_bias(data, options, run);

    if (const auto target = args.get("json")) {
        JsonWriter json;
        to_json(json, result);
        write_output(*target, json.str());
    }
    write_common_outputs(args, report(result, {settings.decimals}), result.chart(), &data);
    return 0;
}

}  // namespace vantric::cli
