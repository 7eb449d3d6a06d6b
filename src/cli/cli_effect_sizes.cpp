// The effect-sizes command: the Effect Sizes dialog's choices from the command line.
#include "cli/cli_commands.h"

#include <algorithm>

#include "cli/cli_common.h"
#include "core/report/json_writer.h"
#include "core/effects/effect_calculations.h"
#include "core/effects/effect_size_options.h"

namespace vantric::cli {

namespace {

struct Measure {
    const char* name;
    VantricEffectFunction (*function)();
    std::vector<std::string> roles;  // the options naming its data columns
};

const std::vector<std::string> MEAN_ROLES{"control-mean", "treatment-mean", "control-sd",
                                          "treatment-sd", "control-n",      "treatment-n"};
const std::vector<std::string> COUNT_ROLES{"control-response", "control-no-response", "treatment-response",
                                           "treatment-no-response"};

const std::vector<Measure>& measures() {
    static const std::vector<Measure> list{
        {"hedges-d", hedges_d_function, MEAN_ROLES},
        {"ln-response-ratio", ln_rr_function, MEAN_ROLES},
        {"ln-odds-ratio", odds_ratio_function, COUNT_ROLES},
        {"rate-difference", rate_difference_function, COUNT_ROLES},
        {"ln-relative-rate", relative_rate_function, COUNT_ROLES},
        {"fishers-z", fishers_z_function, {"correlation", "sample-size"}},
        {"logit", logit_function, {"probability", "sample-size"}},
    };
    return list;
}

std::vector<OptionSpec> effect_options() {
    std::vector<OptionSpec> specs{{"measure"}, {"polarity"}, {"correlation"}, {"probability"}, {"sample-size"}};
    for (const std::string& role : MEAN_ROLES) specs.push_back({role});
    for (const std::string& role : COUNT_ROLES) specs.push_back({role});
    return join({specs, data_options(), settings_options(), output_options()});
}

}  // namespace

int run_effect_sizes(const std::vector<std::string>& argv) {
    const ParsedArgs args = parse_args(argv, effect_options(), false);
    const Settings settings = read_settings(args);
    check_output_options(args);
    const std::string measure_name = args.required("measure");
    const Measure* measure = nullptr;
    for (const Measure& m : measures())
        if (measure_name == m.name) measure = &m;
    if (!measure) throw UsageError("--measure: unknown measure \"" + measure_name + "\"");
    // A role option of another measure is a mistake in the script, not something to ignore.
    for (const std::string role : {"control-mean", "treatment-mean", "control-sd", "treatment-sd", "control-n",
                                    "treatment-n", "control-response", "control-no-response", "treatment-response",
                                    "treatment-no-response", "correlation", "probability", "sample-size"}) {
        const std::vector<std::string>& roles = measure->roles;
        if (args.has(role) && std::find(roles.begin(), roles.end(), role) == roles.end())
            throw UsageError("--" + role + " does not apply to --measure " + measure_name);
    }
    for (const std::string& role : measure->roles)
        if (!args.has(role)) throw UsageError("--measure " + measure_name + " needs --" + role);

    LoadedData loaded = load_data(args);
    VantricData& data = *loaded.data;
    EffectSizeOptions options;
    options.effect_size = measure->function();
    const auto col = [&](const char* option) { return column_option(data, args, option, false); };
    options.control_means = col("control-mean");
    options.treatment_means = col("treatment-mean");
    options.control_sd = col("control-sd");
    options.treatment_sd = col("treatment-sd");
    options.control_n = col("control-n");
    options.treatment_n = col("treatment-n");
    options.control_response = col("control-response");
    options.control_no_response = col("control-no-response");
    options.treatment_response = col("treatment-response");
    options.treatment_no_response = col("treatment-no-response");
    options.correlation = col("correlation");
    options.correlation_n = measure_name == "fishers-z" ? col("sample-size") : nullptr;
    options.probability = col("probability");
    options.probability_n = measure_name == "logit" ? col("sample-size") : nullptr;
    options.polarity = col("polarity");

    const EffectCalculationResult result = do_effect_calculations(data, options, settings.decimals);

    if (const auto target = args.get("json")) {
        JsonWriter json;
        json.begin_object();
        json.key("command").value("effect-sizes");
        json.key("measure").value(measure_name);
        json.key("effect_column").value(result.effect_column->label());
        json.key("variance_column").value(result.variance_column->label());
        json.key("rows").begin_array();
        const int e_col = result.effect_column->position();
        const int v_col = result.variance_column->position();
        for (const VantricRow* row : data.rows()) {
            json.begin_object();
            json.key("label").value(row->label());
            json.key("effect").value(data.check_number(row->position(), e_col));
            json.key("variance").value(data.check_number(row->position(), v_col));
            json.end_object();
        }
        json.end_array();
        json.end_object();
        write_output(*target, json.str());
    }
    write_common_outputs(args, result.blocks, nullptr, &data);
    return 0;
}

}  // namespace vantric::cli
