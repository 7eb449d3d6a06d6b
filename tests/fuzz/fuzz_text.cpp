// Fuzzes the number texts (round trips through the reader) and positional formatting with
// arbitrary patterns and extreme arguments.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/data/number_parse.h"
#include "core/text/format.h"
#include "core/text/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 17) return 0;
    double real = 0.0;
    long long whole = 0;
    std::memcpy(&real, data, 8);
    std::memcpy(&whole, data + 8, 8);
    const int decimals = static_cast<int>(static_cast<std::int8_t>(data[16]));
    const std::string_view pattern(reinterpret_cast<const char*>(data + 17), size - 17);

    const std::string shortest = vantric::real_value_text(real);
    const auto back = vantric::parse_real(shortest);
    if (!back) std::abort();
    if (std::isnan(real) ? !std::isnan(*back) : std::memcmp(&*back, &real, 8) != 0) std::abort();

    const std::string fixed = vantric::fixed_text(real, decimals);
    const auto fixed_back = vantric::parse_real(fixed);
    if (!fixed_back) std::abort();
    // Within half a unit of the last decimal; past FIXED_TEXT_LIMIT the text is scientific with the
    // same decimals (at most 16) after the leading digit, so the unit is relative to the magnitude.
    if (std::isfinite(real) && decimals >= 0 && decimals <= 17) {
        const double bound = std::fabs(real) >= vantric::FIXED_TEXT_LIMIT
                                 ? (0.5000001 * std::pow(10.0, -std::min(decimals, 16)) + 1e-15) * std::fabs(real)
                                 : 0.5000001 * std::pow(10.0, -decimals) + std::fabs(real) * 1e-15;
        if (std::fabs(*fixed_back - real) > bound) std::abort();
    }

    const std::string integer = vantric::integer_text(whole);
    if (vantric::parse_whole(integer) != whole) std::abort();

    (void)vantric::format_text(pattern, {std::string("{x}"), whole, real, "}{", decimals});
    (void)vantric::format_text(pattern, {real, real, whole, whole});
    (void)vantric::format_text(pattern, {});
    (void)vantric::thousands(whole);
    (void)vantric::whole_percent(real);
    return 0;
}
