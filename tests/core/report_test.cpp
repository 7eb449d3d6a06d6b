// Expected tables are laid out by hand from the column rules: width = widest of the visible
// header and the printed cells, first column left-aligned, others right-aligned, headers centred
// with the odd space on the right, columns joined by three spaces.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/report/output_table.h"
#include "core/report/report_text.h"
#include "core/report/tables.h"

namespace vantric {
namespace {

// n must be zero or more: the cast turns a negative count into a huge size, for which std::string
// throws std::length_error.
std::string sp(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// A block holds one string per printed line. The opening tags are joined to the header line and
// the closing tags to the last row, so the wrapping adds no lines and does not count towards the
// column widths.
TEST(ReportTable, widths_alignment_rule_and_pre_wrapping) {
    OutputBlock block;
    // No decimals are passed, yet 12.3456 prints as 12.35 and 8.0 as 8.00, which pins the default
    // at two places.
    create_output_table(block, {{"Total", 8.0, 2}, {"Within groups", 12.3456, 10}}, {"Source", "Q", "df"},
                        {"", "f", "d"});
    // widths 13 ("Within groups"), 5 ("12.35"), 2 ("df"); rule 13 + 5 + 2 + 2 * 3 = 26
    const OutputBlock expected{
        "<code><pre>" + sp(3) + "Source" + sp(4) + sp(3) + "  Q  " + sp(3) + "df",
        std::string(26, '-'),
        "Total" + sp(8) + sp(3) + " 8.00" + sp(3) + " 2",
        "Within groups" + sp(3) + "12.35" + sp(3) + "10</pre></code>",
    };
    EXPECT_EQ(block, expected);
}

TEST(ReportTable, header_with_markup_is_padded_by_its_visible_width) {
    // "P(χ<sup>2</sup>)" shows 5 characters: 6 wide gives 0 before / 1 after, 8 wide 1 / 2
    struct Case {
        double value;
        std::string header_line;
    };
    const Case cases[] = {
        {10.123, "<code><pre>P(\u03c7<sup>2</sup>) "},
        {1000.123, "<code><pre> P(\u03c7<sup>2</sup>)  "},
    };
    for (const auto& c : cases) {
        OutputBlock block;
        // With three decimals the cells take 6 and 8 characters, more than the 5 the header shows,
        // so the cell sets the width. If the tags counted, the header would be 16 wide and get no
        // padding.
        create_output_table(block, {{c.value}}, {"P(\u03c7<sup>2</sup>)"}, {"f"}, 3);
        // Stops the test on a wrong line count, because the checks below index up to block[2].
        ASSERT_EQ(block.size(), 3u);
        EXPECT_EQ(block[0], c.header_line);
        // The closing tags count as ordinary characters here: for 10.123 the length is 6 + 13 =
        // 19, and taking off 13 leaves the 6 dashes of the rule.
        EXPECT_EQ(block[1], std::string(visible_length(block[2]) - 13, '-'));  // minus </pre></code>
    }
}

TEST(ReportTable, error_row_shows_label_right_aligned_and_message_centred) {
    const std::vector<TableRow> rows{
        {"Study A", 0.9576, 0.2234}, {"B", std::nullopt, std::nullopt}, {"Study C", -1.5, 0.125}};
    const std::vector<std::string> headers{"", "Effect", "Variance"};
    const std::vector<std::string> formats{"", "f", "f"};
    // widths 7, 7 ("-1.5000"), 8; the error row's absent cells do not widen anything
    OutputBlock block;
    // The flags run parallel to the rows, so the second one makes B an error row, whose message
    // replaces both number cells. At 34 characters it exceeds the 18 columns left there, so it is
    // printed whole, without padding, and runs past the 28 dashes of the rule.
    create_output_table(block, rows, headers, formats, 4, 3, {false, true, false},
                        "No effect size could be calculated");
    const OutputBlock expected{
        "<code><pre>" + sp(7) + sp(3) + "Effect " + sp(3) + "Variance",
        std::string(28, '-'),
        "Study A" + sp(3) + " 0.9576" + sp(3) + "  0.2234",
        sp(6) + "B" + sp(3) + "No effect size could be calculated",
        "Study C" + sp(3) + "-1.5000" + sp(3) + "  0.1250</pre></code>",
    };
    EXPECT_EQ(block, expected);

    // a short message is centred in 28 - 3 - 7 = 18 columns: 11 spare, 5 before and 6 after
    OutputBlock short_msg;
    create_output_table(short_msg, rows, headers, formats, 4, 3, {false, true, false}, "invalid");
    // The trailing spaces are part of the result: the message is padded to the full 18 columns, so
    // the row ends level with the rule.
    EXPECT_EQ(short_msg[3], sp(6) + "B" + sp(3) + sp(5) + "invalid" + sp(6));
}

TEST(ReportTable, user_labels_are_escaped_but_aligned_by_what_shows) {
    OutputBlock block;
    create_output_table(block, {{"<b>&", 1}, {"Zo\u00eb", 2}, {"Study", 3}}, {"Label", "n"}, {"", "d"});
    // Four characters show although the escaped text is 14 long. The column is 5 wide because of
    // Label and Study, so one space follows; measured on the escaped text, the whole column would
    // grow to 14.
    EXPECT_EQ(block[2], "&lt;b&gt;&amp;" + sp(1) + sp(3) + "1");
    // The last letter takes two bytes in UTF-8 but one column, so the padding is 5 - 3 = 2.
    // Counting bytes would give 1 and shift the number.
    EXPECT_EQ(block[3], "Zo\u00eb" + sp(2) + sp(3) + "2");
    EXPECT_EQ(block[4], "Study" + sp(3) + "3</pre></code>");
}

TEST(ReportTables, heterogeneity_total_line_and_randomization_column) {
    // The divisor is one more than the second number of RandomizationP: 30 / (999 + 1) = 0.03.
    const std::vector<heterogeneity_test_tuple> het{
        {"Between", 4.0, 1, 0.0455, RandomizationP{30, 999}},  // 30 / 1000, shown with 4 decimals
        {"Within", 6.0, 8, 0.6472, std::nullopt},
        {"Total", 10.0, 9, 0.3505, std::nullopt},
    };
    // A row without a randomization value gets 16 blanks in that column, not a zero, so Total
    // still reaches full width before its closing tags.
    const OutputBlock block = heterogeneity_table(het, 4, true, 999);
    // widths: Source 7, Q 7 ("10.0000"), df 2, P(χ2) 6, P(randomization) 16
    const std::string rule(7 + 7 + 2 + 6 + 16 + 4 * 3, '-');
    const OutputBlock expected{
        "<code><pre>Source " + sp(3) + "   Q   " + sp(3) + "df" + sp(3) + "P(\u03c7<sup>2</sup>) " + sp(3) +
            "P(randomization)",
        rule,
        "Between" + sp(3) + " 4.0000" + sp(3) + " 1" + sp(3) + "0.0455" + sp(3) + sp(10) + "0.0300",
        "Within " + sp(3) + " 6.0000" + sp(3) + " 8" + sp(3) + "0.6472" + sp(3) + sp(16),
        rule,
        "Total  " + sp(3) + "10.0000" + sp(3) + " 9" + sp(3) + "0.3505" + sp(3) + sp(16) + "</pre></code>",
    };
    EXPECT_EQ(block, expected);
}

TEST(ReportTables, log_transformed_means_add_back_transformed_rows_after_a_rule) {
    // The limits are passed in ready made and printed as given, unlike those of predictor_table,
    // which are worked out from the standard error.
    mean_data_tuple a{"Group A", 0, 3, 0.0, std::log(2.0), 0.1, 0.0, -1.0, 1.0, {}, {}, {}, {}};
    // An empty label leaves the first cell blank in the upper part, while the matching
    // back-transformed row shows the measure alone, as Odds Ratio.
    mean_data_tuple b{"", 1, 5, 0.5, 0.5, 0.1, 0.0, 0.25, 0.75, {}, {}, {}, {}};
    // The final true asks for the extra rows. Mean, median and both limits go through exp, n is
    // repeated unchanged, and the label loses its ln.
    const OutputBlock block = mean_effects_table("ln Odds Ratio", {a, b}, std::nullopt, 4, 0.05, true);
    // hand-derived: exp(-1) = .3679, e = 2.7183, exp(.5) = 1.6487, exp(.25) = 1.2840,
    // exp(.75) = 2.1170; widths 21, 1, 6, 6, 17; rule 21 + 1 + 6 + 6 + 17 + 4 * 3 = 63
    const OutputBlock expected{
        "<code><pre>" + sp(21) + sp(3) + "n" + sp(3) + " Mean " + sp(3) + "Median" + sp(3) + sp(5) + "95% CI" + sp(6),
        std::string(63, '-'),
        "Group A ln Odds Ratio" + sp(3) + "3" + sp(3) + "0.0000" + sp(3) + "0.6931" + sp(3) + "-1.0000 to 1.0000",
        sp(21) + sp(3) + "5" + sp(3) + "0.5000" + sp(3) + "0.5000" + sp(3) + " 0.2500 to 0.7500",
        std::string(63, '-'),
        "Group A Odds Ratio" + sp(3) + sp(3) + "3" + sp(3) + "1.0000" + sp(3) + "2.0000" + sp(3) + " 0.3679 to 2.7183",
        "Odds Ratio" + sp(11) + sp(3) + "5" + sp(3) + "1.6487" + sp(3) + "1.6487" + sp(3) +
            " 1.2840 to 2.1170</pre></code>",
    };
    EXPECT_EQ(block, expected);
}

TEST(ReportTables, mean_table_columns_follow_median_and_bootstrap_choices) {
    // The tuple ends with three pairs of limits: plain, bootstrap and bias-corrected. They differ
    // slightly, so a swapped pair would show in the expected row.
    mean_data_tuple m{"Mean", 0, 4, 0.5, 0.4, 0.01, 0.04, 0.3, 0.7, 0.31, 0.69, 0.32, 0.71};
    // The count 999 brings in the two bootstrap columns, which std::nullopt leaves out in the test
    // above. The last false drops the median, so 0.4 appears nowhere in the row.
    const OutputBlock with_boot = mean_effects_table("Hedges' d", {m}, 999, 2, 0.05, false, false);
    // no Median column; CI then the two bootstrap intervals
    EXPECT_EQ(with_boot[0], "<code><pre>" + sp(14) + sp(3) + "n" + sp(3) + "Mean" + sp(3) + "   95% CI   " + sp(3) +
                                "Bootstrap CI" + sp(3) + "Bias-corrected CI");
    EXPECT_EQ(with_boot[2], "Mean Hedges' d" + sp(3) + "4" + sp(3) + "0.50" + sp(3) + "0.30 to 0.70" + sp(3) +
                                "0.31 to 0.69" + sp(3) + sp(5) + "0.32 to 0.71</pre></code>");
}

// The level is 100 * (1 - alpha) rounded to a whole percentage: 97.5 becomes 98 and 99.9 becomes
// 100, so a header of 100% does not mean that alpha is zero.
TEST(ReportTables, confidence_headers_round_the_level) {
    EXPECT_EQ(confidence_header(0.05), "95% CI");
    EXPECT_EQ(confidence_header(0.025), "98% CI");
    EXPECT_EQ(confidence_header(0.001), "100% CI");
}

TEST(ReportTables, predictor_interval_is_normal_around_the_value) {
    // Only the limits are computed; the p-value 0.0455 is printed as passed in. With std::nullopt
    // in the last field the table ends at P(Normal).
    const OutputBlock block = predictor_table({{"Slope", 1.0, 0.5, 0.0455, std::nullopt}}, 4, 0.05);
    // hand-derived: 1 -+ 1.959964 * .5 = .0200 and 1.9800
    EXPECT_EQ(block[0], "<code><pre>Predictor" + sp(3) + "Value " + sp(3) + "  SE  " + sp(3) + "     95% CI     " +
                            sp(3) + "P(Normal)");
    EXPECT_EQ(block[2], "Slope    " + sp(3) + "1.0000" + sp(3) + "0.5000" + sp(3) + "0.0200 to 1.9800" + sp(3) +
                            "   0.0455</pre></code>");
}

TEST(ReportTables, i2_table_is_followed_by_its_citations) {
    const OutputBlocks blocks = i2_table({{"Total", 50.0, 0.2005, 74.9498}}, 2, 0.05);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0][2], "Total " + sp(3) + "50.00" + sp(3) + "0.20 to 74.95</pre></code>");
    EXPECT_EQ(blocks[1], OutputBlock{"\u2192 Citations: Higgins and Thompson (2002), "
                                     "Huedo-Medina <em>et al.</em> (2006)"});
}

TEST(ReportTables, global_output_sections_in_order) {
    const mean_data_tuple mean{"", 0, 3, 0.5, 0.5, 1.0 / 75, 0.05, 0.27, 0.73, {}, {}, {}, {}};
    const heterogeneity_test_tuple het{"Total", 8.0, 2, 0.0183, std::nullopt};
    // The new sections are appended, so a block already in the list has to stay first and
    // unchanged.
    OutputBlocks blocks{{"earlier"}};
    const auto keys = create_global_output(blocks, "Fisher's z", mean, het, 0.04, {{"Total", 75.0, 20.0, 90.0}},
                                           std::nullopt, 4, 0.05, false);
    // One earlier block plus eight new ones: heading, table and citation for heterogeneity, the I2
    // table and its citations, then heading, means table and ratio lines.
    ASSERT_EQ(blocks.size(), 9u);
    EXPECT_EQ(blocks[0], OutputBlock{"earlier"});
    EXPECT_EQ(blocks[1], OutputBlock{"<h4>Heterogeneity</h4>"});
    EXPECT_EQ(blocks[2], heterogeneity_table({het}, 4));
    EXPECT_EQ(blocks[3], OutputBlock{"\u2192 Citation: Hedges and Olkin (1985)"});
    EXPECT_EQ(blocks[4], i2_table({{"Total", 75.0, 20.0, 90.0}}, 4, 0.05)[0]);
    EXPECT_EQ(blocks[6], OutputBlock{"<h4>Mean Effect Size</h4>"});
    // Comparing with the table function's own output leaves the layout to the tests above; this
    // check covers position and arguments.
    EXPECT_EQ(blocks[7], mean_effects_table("Fisher's z", {mean}, std::nullopt, 4, 0.05));
    // hand-derived: sqrt(.04) = .2; ratio .2 / .05 = 4
    EXPECT_EQ(blocks[8],
              (OutputBlock{"Sqrt Pooled Variance = 0.2000", "Mean Study Variance = 0.0500", "ratio = 4.0000"}));
    // The citation keys come back in the order in which the citations appear in the blocks.
    EXPECT_EQ(keys, (std::vector<std::string>{"Hedges_Olkin_1985", "Higgins_Thompson_2002", "Huedo-Medina_et_2006"}));
}

TEST(ReportTables, excluded_studies_filtered_first_and_escaped) {
    const OutputBlocks both = output_filtered_bad({"S1", "S<2>"}, {"A&B"});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], OutputBlock{"Pre-filtered studies excluded from analysis: S1, S&lt;2&gt;"});
    EXPECT_EQ(both[1], OutputBlock{"Studies with invalid data: A&amp;B"});
    // An empty list gives no block at all, rather than a sentence without names.
    EXPECT_EQ(output_filtered_bad({}, {"x"}).size(), 1u);
    EXPECT_TRUE(output_filtered_bad({}, {}).empty());
}

TEST(ReportText, number_and_text_helpers) {
    EXPECT_EQ(format_number(3, 5), "    3");
    // The width covers the whole text: 3.142 has 5 characters, so 3 spaces fill it to 8.
    EXPECT_EQ(format_number(3.14159, 8, 3), "   3.142");
    EXPECT_EQ(format_number(2.0), "2.00");  // a real number stays fixed point even when whole
    EXPECT_EQ(interval_to_str(-0.5, 1.25), "-0.5000 to 1.2500");
    EXPECT_EQ(interval_to_str(1, 2, 1), "1.0 to 2.0");
    EXPECT_EQ(inline_float(3)(2.0 / 3.0), "0.667");
    EXPECT_EQ(strong_text("Analysis Error Encountered"), "<strong>Analysis Error Encountered</strong>");
    // Only ln followed by a blank is cut off. In lnRR there is no blank, so the name is wrapped in
    // exp() just as Rate Difference is.
    EXPECT_EQ(exponential_label("ln Odds Ratio"), "Odds Ratio");
    EXPECT_EQ(exponential_label("Rate Difference"), "exp(Rate Difference)");
    EXPECT_EQ(exponential_label("lnRR"), "exp(lnRR)");
}

TEST(ReportText, strip_html_removes_tags_of_at_least_one_character) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"P(\u03c7<sup>2</sup>)", "P(\u03c72)"},
        {"a <> b", "a <> b"},         // nothing between the brackets: not a tag
        {"a <>> b", "a  b"},          // ">" itself is the one character
        {"x < y and y > z", "x  z"},  // the nearest ">" closes whatever opened
        {"<a\nb>", "<a\nb>"},         // a tag does not span lines
        {"no tags", "no tags"},
        {"open < only", "open < only"},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_html(c.in), c.out) << c.in;
}

// The sign of the score does not matter, since both tails are added. At z = 8 the tolerance of
// 1e-25 rules out computing 1 - Phi(z) by subtraction: doubles just below 1 lie about 1.1e-16
// apart, far too coarse for a tail of 6.2e-16.
TEST(ReportText, two_tailed_probabilities) {
    // hand-derived: z = 1.959963984540054 leaves .025 in each tail
    EXPECT_NEAR(prob_z_score(-1.959963984540054), 0.05, 1e-15);
    // tests/core/distributions_reference.py: 1 - Phi(8) = 6.2209605742717839e-16
    EXPECT_NEAR(prob_z_score(8.0), 2 * 6.2209605742717839e-16, 1e-25);
    // hand-derived: Cauchy upper tail at 1 is 1/4
    EXPECT_NEAR(prob_t_score(-1.0, 1.0), 0.5, 1e-15);
}

}  // namespace
}  // namespace vantric
