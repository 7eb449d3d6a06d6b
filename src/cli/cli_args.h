#pragma once
// Command-line arguments: the options a command accepts, and the parsed values.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantric::cli {

// A usage error: exit status 2 with the message on standard error.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// An input file that cannot be read or is not text: exit status 1.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    std::string name;  // without the leading "--"
    bool takes_value = true;
    bool repeatable = false;
};

struct ParsedArgs {
    std::map<std::string, std::vector<std::string>> values;  // every given option, values in order
    std::vector<std::string> positional;

    bool has(const std::string& name) const { return values.contains(name); }
    // The single value of an option, or nothing when it was not given.
    std::optional<std::string> get(const std::string& name) const;
    const std::vector<std::string>& all(const std::string& name) const;
    std::string required(const std::string& name) const;

    std::optional<int> get_int(const std::string& name, int min_value) const;
    std::optional<double> get_double(const std::string& name) const;
};

// Parses `args` (after the command) against `specs`. A value is taken verbatim from the next
// argument even when it begins with "-" (negative numbers); "--name=value" works too. Arguments
// not beginning with "--" are positional when `allow_positional`, else a usage error.
ParsedArgs parse_args(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                      bool allow_positional);

// Whole numbers and reals from option texts; a text that is not exactly a number is a usage
// error naming the option.
long long parse_integer(const std::string& text, const std::string& option);
double parse_real(const std::string& text, const std::string& option);

}  // namespace vantric::cli
