#include "core/text/format.h"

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

long long as_integer(const FormatArg& arg) {
    if (auto v = std::get_if<long long>(&arg)) return *v;
    if (auto v = std::get_if<int>(&arg)) return *v;
    if (auto v = std::get_if<double>(&arg)) return static_cast<long long>(*v);
    return 0;
}

double as_real(const FormatArg& arg) {
    if (auto v = std::get_if<double>(&arg)) return *v;
    if (auto v = std::get_if<long long>(&arg)) return static_cast<double>(*v);
    if (auto v = std::get_if<int>(&arg)) return *v;
    return 0.0;
}

}  // namespace

std::string thousands(long long value) {
    std::string digits = integer_text(value < 0 ? -value : value);
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::string whole_percent(double fraction) {
    char buf[64];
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
            out += thousands(as_integer(*next));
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
