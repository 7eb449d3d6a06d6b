#pragma once
// Parsing what the user typed into a calculator box and building the message for invalid input.

#include <optional>
#include <string>
#include <string_view>

#include "core/calculator/input_field.h"

namespace vantric {

// The number in `text` (surrounding blanks ignored) when it is valid for `kind`, else nothing.
// Integer kinds take an optional sign and digits only ("2.0" is refused); number kinds also take
// decimal and exponent notation. Infinite, NaN and overflowing values are never accepted.
std::optional<double> evaluate_value(std::string_view text, InputKind kind);

// Appends the error block of one invalid field to `error_text`: "Invalid <name>: <text as typed>"
// and the rule line (`rule` with the name in place of "{}"), separated from any earlier block by
// one empty line.
std::string add_error_message(std::string error_text, std::string_view field_name, std::string_view typed_text,
                              std::string_view rule);
// The same with the rule line of the field's kind.
std::string add_error_message(std::string error_text, const InputField& field, std::string_view typed_text);

}  // namespace vantric
