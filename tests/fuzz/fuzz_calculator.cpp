// Fuzzes the calculator: typed texts in every box of every conversion.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/calculator/calculation.h"
#include "core/calculator/input_validation.h"
#include "core/calculator/ostrell_function.h"

// Picks one loaded function by the first byte, cuts the remaining bytes into at most five box
// texts and runs the calculation on them, aborting if the value, the status and the error message
// disagree. The same bytes, bars included, then go unsplit through evaluate_value for each listed
// input kind, where an accepted value must be finite, and whole for the two integer kinds. The
// function list is loaded on the first run and reused by later ones.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<vantric::OstrellFunction> functions = vantric::load_all_functions();
    if (size < 1) return 0;
    const vantric::OstrellFunction& function = functions[data[0] % functions.size()];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    // Boxes are separated by "|"; fewer texts than boxes leaves the rest blank.
    std::vector<std::string> texts;
    std::size_t start = 0;
    // Going on while start equals the length keeps a trailing blank box: "1|" gives "1" and an
    // empty text.
    while (start <= rest.size() && texts.size() < 5) {
        std::size_t bar = rest.find('|', start);
        if (bar == std::string_view::npos) bar = rest.size();
        texts.emplace_back(rest.substr(start, bar - start));
        start = bar + 1;
    }
    const vantric::CalculationResult result = vantric::do_calculation(function, texts);
    if (result.value.has_value() == !vantric::error_message(result).empty()) std::abort();
    if (result.value.has_value() != (result.status == vantric::CalculationStatus::ok)) std::abort();
    if (result.value && std::isnan(*result.value)) std::abort();

    static constexpr vantric::InputKind kinds[] = {
        vantric::NUMBER_ZERO_OR_POS,  vantric::NUMBER_POSITIVE, vantric::NUMBER_ANY,    vantric::NUMBER_0_TO_1,
        vantric::NUMBER_NEG1_TO_POS1, vantric::INT_2_OR_MORE,   vantric::INT_1_OR_MORE,
    };
    for (vantric::InputKind kind : kinds) {
        const auto value = vantric::evaluate_value(rest, kind);
        if (value && !std::isfinite(*value)) std::abort();
        if (value && (kind == vantric::INT_2_OR_MORE || kind == vantric::INT_1_OR_MORE) && *value != std::floor(*value))
            std::abort();
    }
    return 0;
}
