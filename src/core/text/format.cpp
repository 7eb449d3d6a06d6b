#include "core/text/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/text/number_text.h"

namespace vantric {

namespace {

std::string plain(const FormatArg& arg) {
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const char* s) const { return s ? s : ""; }
        std::string operator()(long long v) const { return integer_text(v); }
        std::string operator()(int v) const { return integer_text(v); }
        std::string operator()(double v) const { return real_value_text(v); }
    };
    return std::visit(Visitor{}, arg);
}

// Puts a comma before every third digit from the right of an optional "-" and decimal digits.
std::string group_digits(std::string_view digits) {
    std::string out;
    if (!digits.empty() && digits.front() == '-') {
        out += '-';
        digits.remove_prefix(1);
    }
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// "{:,}" of any argument. A real is cut to its whole part; one beyond the range of long long is
// still grouped from its own digits rather than converted (that conversion is undefined), and
// nan or inf are shown as such.
std::string grouped(const FormatArg& arg) {
    if (auto v = std::get_if<long long>(&arg)) return thousands(*v);
    if (auto v = std::get_if<int>(&arg)) return thousands(*v);
    if (auto v = std::get_if<double>(&arg)) {
        if (!std::isfinite(*v)) return real_value_text(*v);
        const double whole = std::trunc(*v);
        // Every digit, however many: fixed_text turns scientific past its range, which takes no commas.
        char buf[400];
        const auto res = std::to_chars(buf, buf + sizeof buf, whole == 0.0 ? 0.0 : whole, std::chars_format::fixed, 0);
        return group_digits(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
    }
    return thousands(0);
}

double as_real(const FormatArg& arg) {
    if (auto v = std::get_if<double>(&arg)) return *v;
    if (auto v = std::get_if<long long>(&arg)) return static_cast<double>(*v);
    if (auto v = std::get_if<int>(&arg)) return *v;
    return 0.0;
}

}  // namespace

std::string thousands(long long value) {
    // The digits of the value with its sign, so the most negative value needs no negation.
    return group_digits(integer_text(value));
}

std::string whole_percent(double fraction) {
    // Room for the 309 digits of the largest double: a short buffer would cut the text silently.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f%%", fraction * 100.0);
    return buf;
}

std::string format_text(std::string_view pattern, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        const auto close = pattern.find('}', i);
        if (close == std::string_view::npos || next == args.end()) {
            out += c;
            continue;
        }
        const std::string_view placeholder = pattern.substr(i + 1, close - i - 1);
        if (placeholder.empty()) {
            out += plain(*next);
        } else if (placeholder == ":,") {
            out += grouped(*next);
        } else if (placeholder == ":0.0%") {
            out += whole_percent(as_real(*next));
        } else {
            out += pattern.substr(i, close - i + 1);  // unknown placeholder: keep it visible
            i = close;
            continue;
        }
        ++next;
        i = close;
    }
    return out;
}

}  // namespace vantric
