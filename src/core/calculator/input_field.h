#pragma once
// The typed inputs of a calculator conversion: what the user may type in a box and the rule line
// that explains a refusal.

#include <string>
#include <string_view>

namespace vantric {

// How an input text is parsed and which range its value must fall in. Bounds are inclusive.
enum InputKind {
    NUMBER_ZERO_OR_POS,   // integer or real, >= 0
    NUMBER_POSITIVE,      // integer or real, > 0
    NUMBER_ANY,           // integer or real
    NUMBER_0_TO_1,        // integer or real, 0..1
    NUMBER_NEG1_TO_POS1,  // integer or real, -1..1
    INT_2_OR_MORE,        // integer only, >= 2
    INT_1_OR_MORE,        // integer only, >= 1
};

struct InputField {
    std::string field_name;  // label beside the box, also used in messages
    InputKind field_type = NUMBER_ANY;
};

// The rule line shown under "Invalid ...", with "{}" where the field name goes.
std::string_view rule_line(InputKind kind);

}  // namespace vantric
