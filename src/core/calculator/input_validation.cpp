/*
 * Decides whether a typed text is an acceptable number and words the refusal when it is not.
 * evaluate_value() trims the text, checks its grammar, converts it and then tests the range; the
 * order matters because read_number() looks at the first character without checking for an empty
 * text. The message functions add one block per refused field to the errors gathered before.
 */
#include "core/calculator/input_validation.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "core/text/format.h"

namespace vantric {

std::string_view rule_line(InputKind kind) {
    switch (kind) {
        case NUMBER_ZERO_OR_POS: return "{} must be a real number greater or equal to zero.";
        case NUMBER_POSITIVE: return "{} must be a real number greater than zero.";
        case NUMBER_ANY: return "{} must be a real number.";
        case NUMBER_0_TO_1: return "{} must be a real number between zero and one.";
        case NUMBER_NEG1_TO_POS1: return "{} must be a real number between negative one and one.";
        case INT_2_OR_MORE: return "{} must be an integer greater or equal to two.";
        case INT_1_OR_MORE: return "{} must be an integer greater or equal to one.";
    }
    // Reached only when kind holds none of the listed enumerators; in_range() refuses every value
    // in that case.
    return "{} must be a real number.";
}

namespace {

// Compared by hand, so the answer does not depend on the C locale as that of std::isspace does.
bool is_blank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool is_digit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Length of the run of digits at `pos`.
std::size_t digit_run(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && is_digit(text[end])) ++end;
    return end - pos;
}

// An optional sign and at least one digit, nothing else.
bool is_integer_text(std::string_view text) {
    std::size_t pos = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    // The size test refuses an empty text and a lone sign, where a run of zero digits would
    // otherwise equal the zero characters left.
    return pos < text.size() && digit_run(text, pos) == text.size() - pos;
}

// Decimal or exponent notation: [sign] (digits [. digits] | . digits) [e [sign] digits].
// Written out by hand because the library readers also take "inf", "nan" and hexadecimal forms.
bool is_real_text(std::string_view text) {
    std::size_t pos = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    const std::size_t whole = digit_run(text, pos);
    pos += whole;
    std::size_t fraction = 0;
    // Digits may be absent on one side of the point: "5." and ".5" both pass, while a lone "."
    // leaves both counts at zero and is refused below.
    if (pos < text.size() && text[pos] == '.') {
        fraction = digit_run(text, pos + 1);
        pos += 1 + fraction;
    }
    if (whole == 0 && fraction == 0) return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        const std::size_t exponent = digit_run(text, pos);
        if (exponent == 0) return false;
        pos += exponent;
    }
    // A leftover character refuses the text: "1,5" stops at the comma with pos at 1 of 3.
    return pos == text.size();
}

// Reads a text already known to match the grammar above. from_chars is used because it ignores
// the C locale, which a Qt application sets from the desktop (a German desktop would otherwise
// expect a decimal comma). Overflow gives nothing; underflow reads as a signed zero.
std::optional<double> read_number(std::string_view text) {
    const bool negative = text.front() == '-';
    // from_chars accepts a leading minus but no plus, so either sign is stripped here and a minus
    // is applied again at the end.
    if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports overflow and underflow with the same code and leaves value unchanged, so
    // the exponent's sign picks the outcome: "1e-400" becomes 0 and "1e400" is refused.
    if (ec == std::errc::result_out_of_range) {
        const auto e = text.find_first_of("eE");
        if (e == std::string_view::npos || e + 1 >= text.size() || text[e + 1] != '-') return std::nullopt;
        value = 0.0;
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

bool in_range(double value, InputKind kind) {
    switch (kind) {
        // Minus zero compares equal to zero, so "-0" is accepted here.
        case NUMBER_ZERO_OR_POS: return value >= 0.0;
        case NUMBER_POSITIVE: return value > 0.0;
        case NUMBER_ANY: return true;
        case NUMBER_0_TO_1: return value >= 0.0 && value <= 1.0;
        case NUMBER_NEG1_TO_POS1: return value >= -1.0 && value <= 1.0;
        case INT_2_OR_MORE: return value >= 2.0;
        case INT_1_OR_MORE: return value >= 1.0;
    }
    return false;
}

}  // namespace

std::optional<double> evaluate_value(std::string_view text, InputKind kind) {
    text = trimmed(text);
    const bool integer_only = kind == INT_2_OR_MORE || kind == INT_1_OR_MORE;
    const bool readable = integer_only ? is_integer_text(text) : is_real_text(text);
    if (!readable) return std::nullopt;
    const auto value = read_number(text);
    // An underflowed text arrives as zero, so "1e-400" passes a zero-or-positive field but fails a
    // strictly positive one.
    if (!value || !in_range(*value, kind)) return std::nullopt;
    return value;
}

std::string add_error_message(std::string error_text, std::string_view field_name, std::string_view typed_text,
                              std::string_view rule) {
    // An empty error_text marks the first block, which therefore gets no separator.
    if (!error_text.empty()) error_text += "\n\n";
    error_text += format_text("Invalid {}: {}", {std::string(field_name), std::string(typed_text)});
    error_text += '\n';
    error_text += format_text(rule, {std::string(field_name)});
    return error_text;
}

std::string add_error_message(std::string error_text, const InputField& field, std::string_view typed_text) {
    return add_error_message(std::move(error_text), field.field_name, typed_text, rule_line(field.field_type));
}

}  // namespace vantric
