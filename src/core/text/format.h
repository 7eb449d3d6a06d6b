#pragma once
// Positional substitution for report and caption texts: "{}" takes the next argument as text,
// "{:,}" a whole number with thousands separators, "{:0.0%}" a fraction as a whole percentage.

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vantric {

using FormatArg = std::variant<std::string, const char*, long long, int, double>;

// Fills the placeholders of `pattern` in order. Surplus placeholders stay as written; surplus
// arguments are ignored. "{{" and "}}" give literal braces.
std::string format_text(std::string_view pattern, std::initializer_list<FormatArg> args);

// "{:,}": 12345 -> "12,345".
std::string thousands(long long value);
// "{:0.0%}": 0.95 -> "95%" (round half to even on the exact binary value, as printf does).
std::string whole_percent(double fraction);

}  // namespace vantric
