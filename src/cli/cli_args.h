#pragma once
// Command-line arguments: the options a command accepts, and the parsed values.

#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/settings/value_ranges.h"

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

    // A whole-number option within min_value..max_value; `max_note` (when not empty) says where the
    // largest accepted value comes from, for the too-large message.
    std::optional<int> get_int(const std::string& name, int min_value, int max_value = INT_MAX,
                               const std::string& max_note = {}) const;
    std::optional<double> get_double(const std::string& name) const;
    // Options checked against the desktop program's input boxes: `source` names the box for the
    // message ("the Analysis dialog").
    std::optional<int> get_int(const std::string& name, const IntRange& range, const std::string& source) const;
    std::optional<double> get_real(const std::string& name, const RealRange& range, const std::string& source) const;
};

// Parses `args` (after the command) against `specs`. A value is taken verbatim from the next
// argument even when it begins with "-" (negative numbers); "--name=value" works too. Arguments
// not beginning with "--" are positional when `allow_positional`, else a usage error.
ParsedArgs parse_args(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                      bool allow_positional);

// A whole number as typed: its value, or which way it overflows every integer type (-1 below,
// 1 above, with `value` meaningless); a text that is not a whole number is a usage error.
struct WholeNumber {
    long long value = 0;
    int overflow = 0;
};
WholeNumber scan_integer(const std::string& text, const std::string& option);

// Whole numbers and reals from option texts; a text that is not exactly a number is a usage
// error naming the option. A whole number outside min_value..max_value (including one too long
// for any integer type) is a usage error saying which bound it crossed.
long long parse_integer(const std::string& text, const std::string& option, long long min_value = LLONG_MIN,
                        long long max_value = LLONG_MAX, const std::string& max_note = {});
// The full unsigned 64-bit range (a generator seed).
std::uint64_t parse_unsigned64(const std::string& text, const std::string& option);
double parse_real(const std::string& text, const std::string& option);

}  // namespace vantric::cli
