// Fuzzes the command line's argument parser and its typed option readers. The input is the
// argument list with NUL between arguments; its first byte chooses whether positional arguments
// are allowed. A usage error is the parser's answer to a bad list: only crashes, undefined
// behaviour, leaks and a result that breaks the parser's own promises count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_args.h"
#include "core/settings/value_ranges.h"

namespace {

using vantric::cli::OptionSpec;
using vantric::cli::ParsedArgs;
using vantric::cli::UsageError;

// The kinds of option the commands declare: valued, flags, and repeatable ones.
const std::vector<OptionSpec> SPECS{
    {"data"},
    {"headers", false},
    {"row-labels", false},
    {"exclude-rows", true, true},
    {"decimals"},
    {"alpha"},
    {"seed"},
    {"bootstrap"},
    {"orwin"},
    {"save-decimals"},
    {"effect"},
    {"x"},
};

const OptionSpec* spec_of(const std::string& name) {
    for (const OptionSpec& s : SPECS)
        if (s.name == name) return &s;
    return nullptr;
}

// Each reader either answers within its bounds or refuses with a usage error.
template <typename F>
void read_option(F&& read) {
    try {
        read();
    } catch (const UsageError& e) {
        if (std::string_view(e.what()).empty()) std::abort();
    }
}

void check_readers(const ParsedArgs& args) {
    read_option([&] {
        const std::optional<int> d = args.get_int("decimals", vantric::OUTPUT_DECIMALS, "the dialog");
        if (d && !vantric::OUTPUT_DECIMALS.contains(*d)) std::abort();
    });
    read_option([&] {
        const std::optional<double> a = args.get_real("alpha", vantric::SIGNIFICANCE_LEVEL, "the dialog");
        if (a && !vantric::SIGNIFICANCE_LEVEL.contains(*a)) std::abort();
    });
    read_option([&] {
        const std::optional<int> b = args.get_int("bootstrap", vantric::RESAMPLING_ITERATIONS, "the dialog");
        if (b && !vantric::RESAMPLING_ITERATIONS.contains(*b)) std::abort();
    });
    read_option([&] {
        const std::optional<int> s = args.get_int("save-decimals", 0, 15);
        if (s && (*s < 0 || *s > 15)) std::abort();
    });
    read_option([&] { (void)args.get_real("orwin", vantric::ORWIN_MINIMAL_EFFECT, "the dialog"); });
    read_option([&] { (void)args.get_double("x"); });
    read_option([&] {
        if (const auto seed = args.get("seed")) {
            const std::uint64_t n = vantric::cli::parse_unsigned64(*seed, "seed");
            if (vantric::cli::parse_unsigned64(std::to_string(n), "seed") != n) std::abort();
        }
    });
    read_option([&] {
        if (const auto x = args.get("x")) {
            const long long n = vantric::cli::parse_integer(*x, "x", -1000, 1000);
            if (n < -1000 || n > 1000) std::abort();
            if (vantric::cli::parse_integer(std::to_string(n), "x") != n) std::abort();
        }
    });
    read_option([&] { (void)args.required("data"); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool allow_positional = data[0] & 1;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> argv;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t nul = rest.find('\0', start);
        if (nul == std::string_view::npos) nul = rest.size();
        argv.emplace_back(rest.substr(start, nul - start));
        start = nul + 1;
    }

    ParsedArgs args;
    try {
        args = vantric::cli::parse_args(argv, SPECS, allow_positional);
    } catch (const UsageError& e) {
        if (std::string_view(e.what()).empty()) std::abort();
        return 0;
    }
    if (!allow_positional && !args.positional.empty()) std::abort();
    std::size_t taken = args.positional.size();
    for (const auto& [name, values] : args.values) {
        const OptionSpec* option = spec_of(name);
        if (!option || values.empty()) std::abort();
        if (!option->repeatable && values.size() != 1) std::abort();
        for (const std::string& v : values)
            if (!option->takes_value && !v.empty()) std::abort();
        taken += values.size();
    }
    // Every argument is an option, a value or a positional one; none is dropped or invented.
    if (taken > argv.size() || 2 * taken < argv.size()) std::abort();
    check_readers(args);
    return 0;
}
