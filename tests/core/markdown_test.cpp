#include "core/report/markdown.h"

#include <gtest/gtest.h>

namespace vantric {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(FixedWidthColumns, splits_at_the_gaps_of_the_usual_rows_and_places_spanning_messages) {
    // A table as the report sets it (widths 9, 4 and 5, three blanks between columns): label
    // column left, numbers right, rules of dashes, an error row whose message runs across the
    // number columns, an empty cell, and a label with two blanks inside.
    const std::vector<std::string> lines = {
        "  Study     Mean    Var ", "------------------------", "A           0.50    0.10",
        "B  (2001)   1.25   -0.25", "C²                  0.30", "        D   too few studies",
        "------------------------",
    };
    const auto rows = fixed_width_columns(lines);
    ASSERT_TRUE(rows.has_value());
    // hand-derived: the usual rows (three pieces: header and A) are blank at 7-11 and 16-19, so
    // the columns start at 0, 12 and 20; the long label and the right-aligned error label stay
    // in the first column, the message starts the second.
    EXPECT_EQ(*rows, (Rows{{"Study", "Mean", "Var"},
                           {"A", "0.50", "0.10"},
                           {"B  (2001)", "1.25", "-0.25"},
                           {"C²", "", "0.30"},
                           {"D", "too few studies", ""}}));
}

TEST(FixedWidthColumns, text_without_columns_is_not_a_table) {
    EXPECT_FALSE(fixed_width_columns({"just one line of words"}).has_value());
    EXPECT_FALSE(fixed_width_columns({"-----", ""}).has_value());
}

TEST(MarkdownText, lines_keep_hard_breaks_syntax_is_escaped_and_tables_become_pipe_tables) {
    const auto plain = [](std::string text) { return MarkdownSpan{std::move(text), false, false, {}}; };
    const auto paragraph = [](int level, bool fixed, std::vector<MarkdownLine> lines) {
        return MarkdownParagraph{level, fixed, std::move(lines)};
    };
    const MarkdownParagraph heading = paragraph(2, false, {{plain("Basic Meta-Analysis")}});
    const MarkdownParagraph lines =
        paragraph(0, false,
                  {{plain("Effect: "), MarkdownSpan{"Hedges' d", true, false, {}}},
                   {plain("\u2192 Citation: "), MarkdownSpan{"Hedges", false, false, "https://doi.org/x (1)"}},
                   {plain("- 1 < 2 & *3* | [a]")},
                   {},
                   {plain("12. not a list")}});
    const MarkdownParagraph table =
        paragraph(0, true, {{plain("Study   Mean")}, {plain("------------")}, {plain("a|b     0.50")}});
    EXPECT_EQ(markdown_text({heading, lines, table}),
              "## Basic Meta-Analysis\n"
              "\n"
              "Effect: *Hedges' d*  \n"
              "\u2192 Citation: [Hedges](https://doi.org/x%20%281%29)  \n"
              "\\- 1 &lt; 2 &amp; \\*3\\* \\| \\[a\\]  \n"
              "&nbsp;  \n"
              "12\\. not a list\n"
              "\n"
              "| Study | Mean |\n"
              "| :--- | ---: |\n"
              "| a\\|b | 0.50 |\n");
}

}  // namespace
}  // namespace vantric
