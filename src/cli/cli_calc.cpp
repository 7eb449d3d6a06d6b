// The calc command: one conversion of the statistical calculator.
#include "cli/cli_commands.h"

#include <iostream>

#include "cli/cli_common.h"
#include "core/report/json_writer.h"
#include "core/calculator/ostrell_function.h"
#include "core/text/number_text.h"

namespace vantric::cli {

namespace {

const OstrellFunction& find_conversion(const std::vector<OstrellFunction>& functions, const std::string& key) {
    for (const OstrellFunction& f : functions)
        if (f.name == key) return f;
    long long n = 0;
    try {
        n = parse_integer(key, "conversion");
    } catch (const UsageError&) {
        throw UsageError("--conversion: no conversion is named \"" + key + "\"");
    }
    if (n < 1 || n > static_cast<long long>(functions.size()))
        throw UsageError("--conversion: the number must be from 1 to " + std::to_string(functions.size()));
    return functions[static_cast<std::size_t>(n - 1)];
}

}  // namespace

int run_calc(const std::vector<std::string>& argv) {
    const ParsedArgs args =
        parse_args(argv, join({{{"conversion"}}, settings_options(), {{"report"}, {"json"}}}), true);
    const Settings settings = read_settings(args);
    const std::vector<OstrellFunction> functions = load_all_functions();
    const OstrellFunction& function = find_conversion(functions, args.required("conversion"));
    if (static_cast<int>(args.positional.size()) > function.n_inputs())
        throw UsageError("\"" + function.name + "\" takes " + std::to_string(function.n_inputs()) +
                         (function.n_inputs() == 1 ? " value" : " values") + ", not " +
                         std::to_string(args.positional.size()));

    const CalculationResult result = do_calculation(function, args.positional);
    if (!result.value) {
        if (const auto target = args.get("json")) {
            JsonWriter json;
            json.begin_object().key("error").value(result.error).end_object();
            write_output(*target, json.str());
        }
        std::string line = result.error;
        for (char& c : line)
            if (c == '\n') c = ' ';
        std::cerr << "vantric-cli: " << line << "\n";
        return 2;
    }

    if (const auto target = args.get("json")) {
        JsonWriter json;
        json.begin_object();
        json.key("command").value("calc");
        json.key("conversion").value(function.name);
        json.key("output").value(function.output_text);
        json.key("result").value(*result.value);
        json.end_object();
        write_output(*target, json.str());
    }
    if (args.has("report")) {
        // The calculator window's log: the conversion in bold, each input as typed, the result.
        std::vector<OutputBlock> blocks;
        blocks.push_back({"<b>" + html_escape(function.name) + "</b>"});
        for (int i = 0; i < function.n_inputs(); ++i) {
            const auto k = static_cast<std::size_t>(i);
            blocks.push_back({"\u00bb " + html_escape(function.input_fields[k].field_name) + " = " +
                              html_escape(k < args.positional.size() ? args.positional[k] : "")});
        }
        blocks.push_back({"\u2192 " + html_escape(function.output_text) + " = " +
                          fixed_text(*result.value, settings.decimals)});
        write_common_outputs(args, blocks, nullptr, nullptr);
    }
    return 0;
}

}  // namespace vantric::cli
