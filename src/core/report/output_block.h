#pragma once
// Output blocks: a block is an ordered list of text lines (HTML allowed) that the window writes as
// one paragraph with line breaks; a command's report is a list of blocks.

#include <string>
#include <string_view>
#include <vector>

namespace vantric {

using OutputBlock = std::vector<std::string>;
using OutputBlocks = std::vector<OutputBlock>;

// The arrow that starts an annotation line under the block above it: "→ ".
inline constexpr std::string_view ANNOTATION_ARROW = "\u2192 ";

// One-line heading blocks: "<h2>text</h2>" and so on. The text is the program's own (already
// looked up); escape user labels before putting them in a heading.
OutputBlock h2_block(std::string_view text);
OutputBlock h3_block(std::string_view text);
OutputBlock h4_block(std::string_view text);

// Text from a user's file made safe to place in the report's text (never inside an attribute):
// & < > become entities, so a label cannot open a tag; quotes stay readable ("Hedges' d").
std::string html_escape(std::string_view text);

// Number of characters (UTF-8 code points) in `text`, the width it takes in a fixed-width table.
std::size_t visible_length(std::string_view text);

}  // namespace vantric
