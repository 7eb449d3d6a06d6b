#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {
namespace {

TEST(GetText, KnownKeysGiveTheirEnglishText) {
    EXPECT_EQ(get_text("Compute"), "Compute");
    EXPECT_EQ(get_text("Axes Means"), "Axes' Means");
    EXPECT_EQ(get_text("Started at "), "Started at ");
    EXPECT_THAT(get_text("trim_fill_caption"), ::testing::HasSubstr("inferred \"missing\" data"));
}

struct CollectedWarnings final : WarningSink {
    std::vector<std::string> lines;
    void warning(std::string_view text) override { lines.emplace_back(text); }
};

TEST(GetText, MissingKeyGivesKeyAndWarnsTheSinkNotAStream) {
    CollectedWarnings warnings;
    testing::internal::CaptureStdout();
    {
        ScopedWarningSink scoped(&warnings);
        EXPECT_EQ(get_text("no such key"), "no such key");
    }
    EXPECT_EQ(get_text("another missing key"), "another missing key");  // no sink: dropped
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(warnings.lines,
              (std::vector<std::string>{"(Internal Warning) English Dictionary Missing Text: no such key"}));
}

TEST(GetText, ScopedLanguageAppliesToItsThreadAndIsRestored) {
    CollectedWarnings warnings;
    ScopedWarningSink scoped(&warnings);
    {
        ScopedLanguage klingon("Klingon");
        EXPECT_EQ(current_language(), "Klingon");
        EXPECT_EQ(get_text("Compute"), "Compute");  // no table: the key itself, with a warning
    }
    EXPECT_EQ(current_language(), "English");
    EXPECT_EQ(warnings.lines,
              (std::vector<std::string>{"(Internal Warning) Klingon Dictionary Missing Text: Compute"}));
}

TEST(GetText, TableHasEveryEntry) {
    // 301 self-keyed texts, 51 identifier keys, the three update-check failure texts, Save
    // Data's "Numbers" and its two choices, Save Output's question before replacing, four notes of the analyses, the
    // cumulative and jackknife progress labels, the save prompt before loading new data, the note on a missing order
    // column, the one on an overflowed Q, the one on a regression predictor without spread, the
    // GLM's coefficient words "intercept" and "mean", the import's eight (encoding, ragged
    // lines, no rows, its progress label and the preview's length), and nineteen texts of recent
    // files, copying, the help window (its buttons, the find box's failure, the browser's) and the
    // range filter; six notes of the publication-bias
    // tests whose statistic is undefined for the data; the journal forest layout's sixteen
    // (element names, headers, caption pieces), the eight reasons a file is not Newick and the
    // normal quantile caption of two studies; the figure window's twenty-two (Save Figure's size
    // and resolution, Edit Figure's limits, text sizes, size and layout, the tree's zoom and scale);
    // the structure dialogs' eleven under random effects (the estimator's label and eight names,
    // Knapp-Hartung, prediction interval) and the journal layout's prediction line and sentence;
    // the report's eighteen on the between-study variance (names, choices, lines, the failure, the
    // Knapp-Hartung F test of a model);
    // the choice checks' eleven problems and the six of a publication-bias test's choices; the
    // heading of random-effects-weighted heterogeneity and the two titles of the rows with weights 1/v;
    // the effect sizes' thirty-six on rows without an effect (four row texts, nineteen reasons,
    // thirteen input names); the phylogenetic report's two notes on branch lengths; Egger's note on
    // values past the largest double; the readers' seventeen (six reasons a read failed, three kinds
    // of input, the settings file's title and seven problems); the drawn charts' note on rows whose
    // plotted value overflows; the multilevel model's fifty (its five choice problems, its progress label, its
    // columns and choices, its report's headings and lines, its messages and problems, its chart's two)
    // and its dialog's thirteen (the terms' hints, marks and refusals, the order buttons, the
    // cluster's "none", the two estimation methods).
    EXPECT_EQ(detail::english_table().size(), 622u);
    EXPECT_EQ(language_list(), std::vector<std::string>{"English"});
}

TEST(FormatText, Placeholders) {
    EXPECT_EQ(format_text("{} studies", {12}), "12 studies");
    EXPECT_EQ(format_text("boot ({:,} it)", {1234567}), "boot (1,234,567 it)");
    EXPECT_EQ(format_text("the {:0.0%} interval", {0.95}), "the 95% interval");
    EXPECT_EQ(format_text("{} and {}", {"a", std::string("b")}), "a and b");
    EXPECT_EQ(format_text("{} {}", {"only"}), "only {}");
    EXPECT_EQ(thousands(-1000), "-1,000");
    EXPECT_EQ(thousands(999), "999");
    // printf rounding of exact binary values: 0.125 -> 12.5 -> "12%" (half to even)
    EXPECT_EQ(whole_percent(0.125), "12%");
}

TEST(FormatText, ExtremeArgumentsAreFormattedInFull) {
    // These used to negate the most negative long long, convert an out-of-range double to an
    // integer (both undefined) or cut a long percentage short.
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        // hand-derived: -2^63 = -9223372036854775808, grouped by threes
        {thousands(std::numeric_limits<long long>::min()), "-9,223,372,036,854,775,808"},
        {format_text("{:,}", {std::numeric_limits<long long>::min()}), "-9,223,372,036,854,775,808"},
        // 1e20 is exact in binary; beyond long long, grouped from its own digits
        {format_text("{:,}", {1e20}), "100,000,000,000,000,000,000"},
        {format_text("{:,}", {-1234.9}), "-1,234"},  // whole part, as before
        {format_text("{:,}", {-0.5}), "0"},
        {format_text("{:,}", {std::numeric_limits<double>::quiet_NaN()}), "nan"},
        {format_text("{:,}", {-std::numeric_limits<double>::infinity()}), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
    // 1e300 * 100 has 303 digits before the percent sign.
    const std::string big = whole_percent(1e300);
    EXPECT_EQ(big.size(), 304u);
    EXPECT_EQ(big.back(), '%');
}

struct RealCase {
    double value;
    const char* text;
};

TEST(NumberText, RealValueTextIsShortestRoundTrip) {
    // hand-derived from the fixed/exponent switch: exponent < -4 or >= 16 uses e-notation
    const RealCase cases[] = {
        {0.05, "0.05"},
        {3.0, "3.0"},
        {-2.5, "-2.5"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {123456789.0, "123456789.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e15, "1000000000000000.0"},
        {2.5e-7, "2.5e-07"},
        {0.0, "0.0"},
        {1e100, "1e+100"},
    };
    for (const auto& c : cases) EXPECT_EQ(real_value_text(c.value), c.text) << c.text;
}

TEST(NumberText, FixedText) {
    EXPECT_EQ(fixed_text(3.14159, 2), "3.14");
    EXPECT_EQ(fixed_text(-0.5, 0), "-0");
    EXPECT_EQ(fixed_text(2.0, 4), "2.0000");
    EXPECT_EQ(fixed_text(std::nan(""), 2), "nan");
}

TEST(NumberText, FixedTextTurnsScientificPastTheFixedRange) {
    // Past 1e15 the fixed digits would only widen a column (1.7e308 has 309 of them).
    const std::pair<double, const char*> cases[] = {
        {1.7e308, "1.7000e+308"},
        {-2.5e20, "-2.5000e+20"},
        {1e15, "1.0000e+15"},
        {999999999999999.0, "999999999999999.0000"},  // just inside: fixed as before
        {-123456789.125, "-123456789.1250"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(fixed_text(value, 4), text) << text;
    EXPECT_EQ(fixed_text(3e300, 0), "3e+300");
    // no more places than a double holds: 2^1000 = 1.07150860718626732094...e301
    EXPECT_EQ(fixed_text(std::ldexp(1.0, 1000), 40), "1.0715086071862673e+301");
    // Rounded to no decimals 1.749e308 would read "-2e+308", beyond the largest double (1.797e308),
    // a text that reads back as infinity: one more digit keeps it a number (found by fuzzing).
    EXPECT_EQ(fixed_text(-1.7494152430569314e308, 0), "-1.7e+308");
    EXPECT_EQ(fixed_text(std::numeric_limits<double>::max(), 0), "1.79769e+308");  // 1.7977e+308 is past it too
}

}  // namespace
}  // namespace vantric
