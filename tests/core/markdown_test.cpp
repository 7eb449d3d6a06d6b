#include "core/report/markdown.h"

#include "core/report/output_table.h"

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

TEST(FixedWidthColumns, every_report_table_reads_back_cell_by_cell) {
    // Tables set as the report sets them; reading the columns back must give every header and
    // cell where it was put: the label column first even when only one row (or none) has a
    // label, headers wider than their numbers, and a column that only its header fills.
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        Rows rows;  // "" is an empty cell
        std::vector<int> line_after;
    };
    const Case cases[] = {
        {"basic, back-transformed row",
         {"", "n", "Mean", "Median", "95% CI"},
         {{"", "102", "0.2088", "0.1450", "0.1982 to 0.2195"},
          {"exp(yi)", "102", "1.2322", "1.1561", "1.2191 to 1.2455"}},
         {0}},
        {"basic, no label anywhere", {"", "n", "Mean"}, {{"", "13", "-0.4744"}}, {}},
        {"grouped means at 0 decimals",
         {"", "n", "Mean", "Median", "95% CI"},
         {{"ANGIO yi", "78", "0", "0", "0 to 0"},
          {"GYMNO yi", "22", "0", "0", "0 to 0"},
          {"N2FIX yi", "2", "0", "0", "-0 to 1"}},
         {}},
        {"heterogeneity with a column no row fills yet",
         {"Source", "Q", "df", "P(χ2)", "P(randomization)"},
         {{"Model", "47.6709", "2", "0.0000", ""},
          {"Error", "15647.1660", "1825", "0.0000", ""},
          {"Total", "15694.8369", "1827", "0.0000", ""}},
         {1}},
        {"regression predictors",
         {"Predictor", "Value", "SE", "95% CI", "P"},
         {{"Intercept", "0.1234", "0.0500", "0.0254 to 0.2214", "0.0136"},
          {"Slope", "-0.0021", "0.0010", "-0.0041 to -0.0001", "0.0357"}},
         {}},
    };
    for (const Case& c : cases) {
        std::vector<TableRow> table;
        for (const auto& row : c.rows) {
            TableRow cells;
            for (const std::string& text : row) cells.push_back(text.empty() ? TableCell() : TableCell(text));
            table.push_back(std::move(cells));
        }
        OutputBlock block;
        create_output_table(block, table, c.headers, std::vector<std::string>(c.headers.size()), 4, 3, {}, "",
                            c.line_after);
        block.front().erase(0, std::string("<code><pre>").size());
        block.back().resize(block.back().size() - std::string("</pre></code>").size());
        Rows expected{c.headers};
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
        EXPECT_EQ(fixed_width_columns(block), expected) << c.name;
    }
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
