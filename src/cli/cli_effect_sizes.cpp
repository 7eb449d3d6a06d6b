// The effect-sizes command: the Effect Sizes dialog's choices from the command line.
#include "cli/cli_commands.h"

#include <algorithm>

#include "cli/cli_common.h"
#include "core/effects/effect_calculations.h"
#include "core/effects/effect_measures.h"
#include "core/report/json_writer.h"

namespace vantric::cli {

namespace {

// The polarity option is listed apart from the role options because it goes with every measure and
// is never required.
std::vector<OptionSpec> effect_options() {
    std::vector<OptionSpec> specs{{"measure"}, {std::string(effect_polarity_role().option)}};
    for (const std::string_view option : effect_role_options()) specs.push_back({std::string(option)});
    return join({specs, data_options(), settings_options(), output_options()});
}

}  // namespace

// The measure's data type picks a layout, whose roles decide which options are required and which
// are refused; both checks run before the table is read.
int run_effect_sizes(const std::vector<std::string>& argv) {
    const ParsedArgs args = parse_args(argv, effect_options(), false);
    const Settings settings = read_settings(args);
    const ScopedRunText text(run_text(settings));
    check_output_options(args);
    const std::string measure_name = args.required("measure");
    const EffectMeasure* measure = find_effect_measure(measure_name);
    if (!measure) throw UsageError("--measure: unknown measure \"" + measure_name + "\"");
    const std::vector<EffectRole>& roles = effect_data_layout(measure->data_type).roles;
    const auto takes = [&roles](std::string_view option) {
        return std::any_of(roles.begin(), roles.end(),
                           [option](const EffectRole& role) { return role.option == option; });
    };
    // A role option of another measure is a mistake in the script, not something to ignore.
    for (const std::string_view option : effect_role_options())
        if (args.has(std::string(option)) && !takes(option))
            throw UsageError("--" + std::string(option) + " does not apply to --measure " + measure_name);
    // Every role of the layout is mandatory; the error names the first one missing, in layout
    // order.
    for (const EffectRole& role : roles)
        if (!args.has(std::string(role.option)))
            throw UsageError("--measure " + measure_name + " needs --" + std::string(role.option));

    LoadedData loaded = load_data(args);
    VantricData& data = *loaded.data;
    EffectSizeOptions options;
    options.effect_size = measure->function();
    // role.column is a pointer to a member of EffectSizeOptions, and `.` binds tighter than `.*`,
    // so each role fills the field it points to and a new role needs no code here.
    for (const EffectRole& role : roles)
        options.*role.column = column_option(data, args, std::string(role.option), true);
    const EffectRole& polarity = effect_polarity_role();
    // The false lets this column be left out, unlike the roles above.
    options.*polarity.column = column_option(data, args, std::string(polarity.option), false);

    // Has to run before write_common_outputs, since --save-data is to hold the table with the
    // computed columns.
    const EffectCalculationResult result = do_effect_calculations(data, options);
    if (const auto target = args.get("json")) {
        JsonWriter json;
        to_json(json, result);
        write_output(*target, json.str());
    }
    // The chart is null because this command draws none; --figure then leaves a note on standard
    // error.
    write_common_outputs(args, report(result, report_settings(settings)), nullptr, &data);
    return 0;
}

}  // namespace vantric::cli
