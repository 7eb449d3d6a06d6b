#pragma once
// The report as Markdown. The report is paragraphs of lines (an output block is one paragraph whose
// lines are separate lines, not a wrapped text) and fixed-width tables, so every line ends with a
// hard break and every table becomes a pipe table; anything that would read as Markdown syntax is
// escaped, so the text comes back as written.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantric {

// A run of text with one format; `href` is the target of a link, empty for none.
struct MarkdownSpan {
    std::string text;
    bool italic = false;
    bool bold = false;
    std::string href;
};
using MarkdownLine = std::vector<MarkdownSpan>;

struct MarkdownParagraph {
    int heading_level = 0;     // 1 to 6 for a heading, 0 for a paragraph
    bool fixed_width = false;  // a table in fixed-width text (its formats do not matter)
    std::vector<MarkdownLine> lines;
};

// The whole report: paragraphs separated by a blank line.
std::string markdown_text(const std::vector<MarkdownParagraph>& paragraphs);

// The cells of a fixed-width table, row by row (rules of dashes dropped): columns are split where
// every full row has a run of two or more blanks; a line that spans columns (a message across a
// row) puts each of its pieces in the column where the piece starts. Nothing when the lines hold
// no such gap (a text set in fixed width that is not a table).
std::optional<std::vector<std::vector<std::string>>> fixed_width_columns(const std::vector<std::string>& lines);

// Plain text made to read as itself in Markdown; `line_start` also escapes what only a line's
// beginning makes special (headings, list markers, block quotes, rules).
std::string markdown_escape(std::string_view text, bool line_start);

}  // namespace vantric
