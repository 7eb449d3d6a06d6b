#pragma once
// Reading a phylogeny from Newick text.
//
// Structural characters are "(", ",", ")" and ";"; every maximal run of other characters is a
// label token naming the current node and/or giving its branch length ("name", ":length" or
// "name:length"). White space and line breaks belong to tokens and are trimmed only around names
// and lengths, so "Homo sapiens" keeps its inner blank. Quotes and [comments] have no special
// meaning. Text after the first ";" is ignored.
//
// Refused besides what is not Newick at all: unbalanced parentheses, a negative branch length,
// and two tips of one name (studies find their species by name, so the second tip could never
// be reached). Tips without a name may repeat.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/data/expected.h"
#include "core/phylogeny/node.h"

namespace vantric {

// Why a text is not a tree. The program shows one message for all of them; the kind and the
// offset help tests and diagnostics.
enum class NewickFailure {
    missing_semicolon,  // the text has no ";"
    comma_at_top,       // a "," outside all parentheses
    several_colons,     // a label token with more than one ":"
    bad_branch_length,  // a length that is not a decimal number (or overflows a double)
    negative_branch_length,
    unclosed_parenthesis,  // a "(" still open at the ";"
    unopened_parenthesis,  // a ")" with nothing open to close
    duplicate_tip_name,    // a tip named as an earlier tip is
};

struct NewickError {
    NewickFailure kind;
    std::size_t position = 0;  // offset of the character where reading failed
    std::string name{};        // the repeated name of duplicate_tip_name
};

// Parses the first tree of `tree_str` into its root. Linear in the length of the text and free
// of recursion.
[[nodiscard]] Expected<std::unique_ptr<Node>, NewickError> read_newick_tree(std::string_view tree_str);

// A decimal number: optional sign, digits with an optional fraction (".5" and "5." included),
// optional exponent. Nothing else: no blanks, "inf", "nan" or hexadecimal, and nothing that
// overflows a double.
std::optional<double> parse_branch_length(std::string_view text);

}  // namespace vantric
