// The calc command: one conversion of the statistical calculator.
#include "cli/cli_commands.h"

#include <iostream>

#include "cli/cli_common.h"
#include "core/calculator/calculation.h"
#include "core/report/json_writer.h"

namespace vantric::cli {

namespace {

// An exact name is tried first, then a number counted from 1 in list order. The result refers into
// the list, so the caller must keep the list alive while using it.
const OstrellFunction& find_conversion(const std::vector<OstrellFunction>& functions, const std::string& key) {
    for (const OstrellFunction& f : functions)
        if (f.name == key) return f;
    long long n = 0;
    try {
        n = parse_integer(key, "conversion");
    } catch (const UsageError&) {
        // Replaces the whole-number message, since a text that is no number was probably meant as
        // a name.
        throw UsageError("--conversion: no conversion is named \"" + key + "\"");
    }
    if (n < 1 || n > static_cast<long long>(functions.size()))
        throw UsageError("--conversion: the number must be from 1 to " + std::to_string(functions.size()));
    return functions[static_cast<std::size_t>(n - 1)];
}

}  // namespace

// Options and settings are checked before the conversion is looked up and run. Returns 0 when
// there is a value and 2 when the calculation gives none.
int run_calc(const std::vector<std::string>& argv) {
    const ParsedArgs args =
        parse_args(argv, join({{{"conversion"}}, settings_options(), {{"report"}, {"json"}}}), true);
    check_distinct_outputs(args);
    // The calculator window's range of decimal places, checked before the shared settings so that
    // its bound is the one quoted.
    const std::optional<int> decimals = args.get_int("decimals", CALCULATOR_DECIMALS.min, CALCULATOR_DECIMALS.max);
    const Settings settings = read_settings(args);
    const ScopedRunText text(run_text(settings));
    const std::vector<OstrellFunction> functions = load_all_functions();
    const OstrellFunction& function = find_conversion(functions, args.required("conversion"));
    // Only surplus values are refused here; with too few, the calculation itself decides the
    // outcome.
    if (static_cast<int>(args.positional.size()) > function.n_inputs())
        throw UsageError("\"" + function.name + "\" takes " + std::to_string(function.n_inputs()) +
                         (function.n_inputs() == 1 ? " value" : " values") + ", not " +
                         std::to_string(args.positional.size()));

    const CalculationResult result = do_calculation(function, args.positional);
    // Written before the outcome is tested, so a calculation without a value still leaves its JSON
    // record.
    if (const auto target = args.get("json")) {
        JsonWriter json;
        to_json(json, result);
        write_output(*target, json.str());
    }
    if (!result.value) {
        std::string line = error_message(result);
        // Keeps the error to a single line on standard error, even when the message has several.
        for (char& c : line)
            if (c == '\n') c = ' ';
        std::cerr << "vantric-cli: " << line << "\n";
        return 2;
    }
    // The chart and table are null because this command accepts no figure or save-data option.
    if (args.has("report"))
        write_common_outputs(args, report(result, decimals.value_or(settings.decimals)), nullptr, nullptr);
    return 0;
}

}  // namespace vantric::cli
