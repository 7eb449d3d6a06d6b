/*
 * Turns colour texts into RGB components and back, and finds the nearest named colour for a
 * caption. Parsing goes through the hex reader or through one of two name indexes, which are built
 * from the static colour tables on first use. Both routes end in a packed integer that is split
 * into components from 0 to 1. The nearest-name search starts with the same parser but then scans
 * a table directly, because its tie rule depends on table order, which a hash index does not keep.
 */
#include "core/charts/colors.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "core/charts/color_tables.h"
#include "core/text/ascii_case.h"

namespace vantric {
namespace {

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; higher bits are masked off.
// 0xff8000 gives 1.0, 128 / 255 (about 0.502) and 0.0.
Rgb rgb_from_packed(std::uint32_t packed) {
    return {((packed >> 16) & 0xffu) / 255.0, ((packed >> 8) & 0xffu) / 255.0, (packed & 0xffu) / 255.0};
}

std::string lower(std::string_view text) {
    return ascii_lower(text);
}

using NameIndex = std::unordered_map<std::string, std::uint32_t>;

NameIndex build_index(const detail::NamedColor* colors, std::size_t count) {
    NameIndex index;
    // emplace leaves an existing key alone, so of two names equal after lower-casing the one
    // listed first keeps its colour.
    for (std::size_t i = 0; i < count; ++i) index.emplace(lower(colors[i].name), colors[i].rgb);
    return index;
}

const NameIndex& css4_index() {
    // A function-local static is built once, on the first call, even with several threads, and the
    // returned reference stays valid between calls.
    static const NameIndex index = build_index(detail::CSS4_COLORS, detail::CSS4_COLOR_COUNT);
    return index;
}

const NameIndex& xkcd_index() {
    static const NameIndex index = build_index(detail::XKCD_COLORS, detail::XKCD_COLOR_COUNT);
    return index;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Rgb> parse_hex(std::string_view digits) {
    std::uint32_t packed = 0;
    // The length is checked only after the loop. A long run of digits wraps the unsigned value,
    // which is defined behaviour, and the result is then dropped.
    for (char c : digits) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        packed = packed * 16u + static_cast<std::uint32_t>(d);
    }
    if (digits.size() == 6) return rgb_from_packed(packed);
    if (digits.size() == 3) {  // #rgb doubles each digit
        const std::uint32_t r = (packed >> 8) & 0xfu, g = (packed >> 4) & 0xfu, b = packed & 0xfu;
        // Multiplying a hex digit by 17 (0x11) repeats it: 0xa becomes 0xaa, so "#f80" reads as
        // 0xff8800.
        return rgb_from_packed((r * 17u) << 16 | (g * 17u) << 8 | (b * 17u));
    }
    return std::nullopt;
}

}  // namespace

std::optional<Rgb> parse_color(std::string_view text) {
    if (text.empty() || text == NO_COLOR) return std::nullopt;
    if (text.front() == '#') return parse_hex(text.substr(1));
    const std::string key = lower(text);
    constexpr std::string_view xkcd_prefix = "xkcd:";
    // The key is already lower case, so "XKCD:" matches too. A prefixed name is looked up in the
    // survey table alone, with no fallback to CSS.
    if (key.starts_with(xkcd_prefix)) {
        const auto found = xkcd_index().find(key.substr(xkcd_prefix.size()));
        if (found == xkcd_index().end()) return std::nullopt;
        return rgb_from_packed(found->second);
    }
    const auto found = css4_index().find(key);
    if (found == css4_index().end()) return std::nullopt;
    return rgb_from_packed(found->second);
}

std::string hex_color_text(const Rgb& color) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "#";
    for (double component : {color.r, color.g, color.b}) {
        // Clamping keeps an out-of-range component from indexing past the digits; adding 0.5 makes
        // the truncating cast round. 0.5 gives 128, written "80".
        const int value = static_cast<int>(std::clamp(component, 0.0, 1.0) * 255.0 + 0.5);
        out += digits[value / 16];
        out += digits[value % 16];
    }
    return out;
}

std::string_view color_name_space_text(ColorNameSpace space) {
    return space == ColorNameSpace::css4 ? CSS4_NAME_SPACE : XKCD_NAME_SPACE;
}

std::optional<ColorNameSpace> color_name_space_from_text(std::string_view text) {
    if (text == XKCD_NAME_SPACE) return ColorNameSpace::xkcd;
    if (text == CSS4_NAME_SPACE) return ColorNameSpace::css4;
    return std::nullopt;
}

std::string find_color_name(std::string_view color, ColorNameSpace space) {
    const std::optional<Rgb> target = parse_color(color);
    if (!target) return std::string(color);
    // Distances in whole 8-bit steps: every colour text is 8-bit, and integers make a colour lying
    // exactly between two names a true tie instead of a rounding accident.
    const auto to_byte = [](double c) { return static_cast<long>(c * 255.0 + 0.5); };
    const long tr = to_byte(target->r), tg = to_byte(target->g), tb = to_byte(target->b);
    const detail::NamedColor* table = space == ColorNameSpace::css4 ? detail::CSS4_COLORS : detail::XKCD_COLORS;
    const std::size_t count = space == ColorNameSpace::css4 ? detail::CSS4_COLOR_COUNT : detail::XKCD_COLOR_COUNT;
    // Strictly smaller only, so that on equal distances the name listed first keeps the place.
    long best = std::numeric_limits<long>::max();
    const char* best_name = "";
    for (std::size_t i = 0; i < count; ++i) {
        const long dr = static_cast<long>((table[i].rgb >> 16) & 0xffu) - tr;
        const long dg = static_cast<long>((table[i].rgb >> 8) & 0xffu) - tg;
        const long db = static_cast<long>(table[i].rgb & 0xffu) - tb;
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
            best = distance;
            best_name = table[i].name;
        }
    }
    return best_name;
}

}  // namespace vantric
