/*
 * Turns a command's argument strings into named option texts, then converts those texts to numbers
 * on request. parse_args checks structure only: which options exist, which take a value and which
 * may repeat. The accessors look a text up and pass it to the scanners below, so a malformed
 * number is reported when a command asks for it, not while parsing. Every refusal is a UsageError
 * naming the option or argument at fault.
 */
#include "cli/cli_args.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vantric::cli {

namespace {
// Has static lifetime because all() returns a reference, which must stay valid for an option that
// was not given.
const std::vector<std::string> NO_VALUES;
}

// The last value wins when a repeatable option was given several times. A flag is stored as one
// empty text, so for a given flag this returns an empty string, not nothing.
std::optional<std::string> ParsedArgs::get(const std::string& name) const {
    const auto it = values.find(name);
    if (it == values.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}

const std::vector<std::string>& ParsedArgs::all(const std::string& name) const {
    const auto it = values.find(name);
    return it == values.end() ? NO_VALUES : it->second;
}

std::string ParsedArgs::required(const std::string& name) const {
    std::optional<std::string> v = get(name);
    if (!v) throw UsageError("missing required option --" + name);
    return *v;
}

std::optional<int> ParsedArgs::get_int(const std::string& name, int min_value, int max_value,
                                       const std::string& max_note) const {
    const std::optional<std::string> text = get(name);
    if (!text) return std::nullopt;
    return static_cast<int>(parse_integer(*text, name, min_value, max_value, max_note));
}

std::optional<double> ParsedArgs::get_double(const std::string& name) const {
    const std::optional<std::string> text = get(name);
    if (!text) return std::nullopt;
    return parse_real(*text, name);
}

// Same check as the overload above, with the bounds taken from an input box's range and the
// too-large message saying which box sets the limit.
std::optional<int> ParsedArgs::get_int(const std::string& name, const IntRange& range,
                                       const std::string& source) const {
    const std::optional<std::string> text = get(name);
    if (!text) return std::nullopt;
    return static_cast<int>(parse_integer(*text, name, range.min, range.max, "the most " + source + " accepts"));
}

// Checks the range first and the number of decimals second, so a value failing both is refused for
// its range. The messages quote the text as typed, not the parsed number.
std::optional<double> ParsedArgs::get_real(const std::string& name, const RealRange& range,
                                           const std::string& source) const {
    const std::optional<double> value = get_double(name);
    if (!value) return std::nullopt;
    if (!range.contains(*value))
        throw UsageError("--" + name + " must lie from " + range_text(range) + " (as in " + source + "), not \"" +
                         *get(name) + "\"");
    // The box takes no more decimals than this; a finer value would be one the window cannot enter.
    const double scaled = *value * std::pow(10.0, range.decimals);
    // A decimal fraction is rarely exact in binary, hence the tolerance, which grows with the
    // value once it exceeds 1. With 2 decimals, 0.07 scales to 7.000000000000001 and passes, while
    // 0.055 scales to 5.5, half a unit from a whole number, and is refused.
    if (std::fabs(scaled - std::nearbyint(scaled)) > 1e-6 * std::max(1.0, std::fabs(scaled)))
        throw UsageError("--" + name + " takes at most " + std::to_string(range.decimals) + " decimals (as in " +
                         source + "), not \"" + *get(name) + "\"");
    return value;
}

WholeNumber scan_integer(const std::string& text, const std::string& option) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const bool negative = first != last && *first == '-';
    // from_chars reads a leading minus but not a plus, so the plus is stepped over here.
    if (first != last && *first == '+') ++first;
    WholeNumber n;
    const auto [end, ec] = std::from_chars(first, last, n.value);
    // Digits too many for any integer are still a number: say which way it is out of range.
    const bool overflow = ec == std::errc::result_out_of_range;
    // On overflow from_chars still moves past all the digits, so the end test also catches
    // trailing text: twenty nines followed by an x are not a whole number, whereas twenty nines
    // alone are an overflow.
    if (text.empty() || end != last || (ec != std::errc() && !overflow))
        throw UsageError("--" + option + " needs a whole number, not \"" + text + "\"");
    if (overflow) n.overflow = negative ? -1 : 1;
    return n;
}

long long parse_integer(const std::string& text, const std::string& option, long long min_value, long long max_value,
                        const std::string& max_note) {
    const WholeNumber n = scan_integer(text, option);
    // The overflow direction is tested before the value, which means nothing after an overflow.
    // With a minimum of 1, a minus and twenty nines is reported as below the minimum, just as 0
    // is.
    if (n.overflow < 0 || (n.overflow == 0 && n.value < min_value))
        throw UsageError("--" + option + " must be at least " + std::to_string(min_value) + ", not \"" + text + "\"");
    if (n.overflow > 0 || n.value > max_value)
        throw UsageError("--" + option + " is too large: the largest accepted value is " + std::to_string(max_value) +
                         (max_note.empty() ? "" : " (" + max_note + ")") + ", not \"" + text + "\"");
    return n.value;
}

std::uint64_t parse_unsigned64(const std::string& text, const std::string& option) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    const std::string range = "a whole number from 0 to " + std::to_string(std::numeric_limits<std::uint64_t>::max());
    // from_chars refuses a sign on an unsigned type; a negative number gets the range, not "not a number".
    if (first != last && *first == '-') {
        // This scan only decides which message fits. "-5" is a number out of range, while "-5x" or
        // a lone "-" falls through to the scan below and is refused as no whole number.
        long long ignored = 0;
        const auto [end, ec] = std::from_chars(first, last, ignored);
        if (end == last && (ec == std::errc() || ec == std::errc::result_out_of_range))
            throw UsageError("--" + option + " must be " + range + ", not \"" + text + "\"");
    }
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(first, last, n);
    if (text.empty() || end != last || (ec != std::errc() && ec != std::errc::result_out_of_range))
        throw UsageError("--" + option + " needs a whole number, not \"" + text + "\"");
    if (ec == std::errc::result_out_of_range)
        throw UsageError("--" + option + " is too large: it must be " + range + ", not \"" + text + "\"");
    return n;
}

// from_chars ignores the locale, so the decimal mark is a point on any desktop. It also accepts
// "inf" and "nan", which the isfinite test turns away; a magnitude beyond double, such as 1e999,
// fails through its error code.
double parse_real(const std::string& text, const std::string& option) {
    double x = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, x);
    if (text.empty() || ec != std::errc() || end != last || !std::isfinite(x))
        throw UsageError("--" + option + " needs a number, not \"" + text + "\"");
    return x;
}

ParsedArgs parse_args(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                      bool allow_positional) {
    ParsedArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A single dash does not make an option, so "-1.5" counts as positional, and so does a
        // bare "--", being shorter than three characters.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            if (!allow_positional) throw UsageError("unexpected argument \"" + arg + "\"");
            parsed.positional.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> inline_value;
        // Splits at the first equals sign only, so in "--exclude-value=arm=b" the name is
        // exclude-value and the value is "arm=b".
        if (const auto eq = name.find('='); eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionSpec* option_spec = nullptr;
        for (const OptionSpec& s : specs)
            if (s.name == name) option_spec = &s;
        if (!option_spec) throw UsageError("unknown option --" + name);
        // Creates the entry if it is new. A non-empty list means the option was seen before, which
        // works for flags too because each one stores an empty text.
        std::vector<std::string>& slot = parsed.values[name];
        if (!slot.empty() && !option_spec->repeatable) throw UsageError("option --" + name + " given more than once");
        if (!option_spec->takes_value) {
            if (inline_value) throw UsageError("option --" + name + " takes no value");
            slot.emplace_back();
            continue;
        }
        if (inline_value) {
            slot.push_back(*inline_value);
        } else {
            // The following argument is consumed whatever it looks like, so only the end of the
            // arguments counts as a missing value.
            if (i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
            slot.push_back(args[++i]);
        }
    }
    return parsed;
}

}  // namespace vantric::cli
