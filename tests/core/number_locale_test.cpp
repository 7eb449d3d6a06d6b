// Numbers we write (saved tables, reports, figure files) keep a decimal point whatever the
// desktop's locale: the GUI toolkit adopts that locale, and printf would follow it.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "core/charts/colors.h"
#include "core/data/number_parse.h"
#include "core/data/table.h"
#include "core/settings/config.h"
#include "core/text/number_text.h"

namespace vantric {
namespace {

// Builds `source` as a UTF-8 locale in a temporary folder and makes it current for `category`;
// restores the "C" locale when done. Skips when the machine has no locale sources.
class BuiltLocale : public ::testing::Test {
protected:
    void use(const std::string& source, int category) {
        category_ = category;
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantric_locale_test";
        std::filesystem::create_directories(dir);
        const std::string name = source + ".UTF-8";
        const std::filesystem::path target = dir / name;
        if (!std::filesystem::exists(target)) {
            const std::string command =
                "localedef -i " + source + " -f UTF-8 '" + target.string() + "' >/dev/null 2>&1";
            [[maybe_unused]] const int status = std::system(command.c_str());  // warnings give status 1
        }
        setenv("LOCPATH", dir.c_str(), 1);
        if (std::setlocale(category, name.c_str()) == nullptr) GTEST_SKIP() << "no " << source << " locale here";
    }
    void TearDown() override {
        std::setlocale(category_, "C");
        unsetenv("LOCPATH");
    }
    int category_ = LC_ALL;
};

// Numbers: a decimal comma.
class DecimalCommaLocale : public BuiltLocale {
protected:
    void SetUp() override { use("de_DE", LC_NUMERIC); }
};

// Letter case: Turkish, where the lower case of "I" is the dotless i.
class TurkishCaseLocale : public BuiltLocale {
protected:
    void SetUp() override { use("tr_TR", LC_CTYPE); }
};

TEST_F(DecimalCommaLocale, number_texts_and_saved_tables_keep_a_decimal_point) {
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    ASSERT_STREQ(probe, "2,5");  // the locale really is in force

    EXPECT_EQ(fixed_text(2.5, 2), "2.50");
    EXPECT_EQ(fixed_text(-1234.5678, 3), "-1234.568");
    EXPECT_EQ(real_value_text(0.1), "0.1");

    VantricData table;
    table.add_col("x");
    table.add_row("a");
    table.add_value(0, 0, 2.5);
    const std::vector<std::string> lines = table.export_to_list(",", 4);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "a,2.5000\n");
}

TEST_F(TurkishCaseLocale, names_and_special_numbers_match_in_any_letter_case) {
    ASSERT_NE(std::tolower('I'), 'i');  // the locale really is in force

    const std::optional<double> inf = parse_real("INF"), minus_inf = parse_real("-Infinity"), nan = parse_real("NAN");
    ASSERT_TRUE(inf && minus_inf && nan);
    EXPECT_EQ(*inf, std::numeric_limits<double>::infinity());
    EXPECT_EQ(*minus_inf, -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(*nan));

    ASSERT_TRUE(parse_color("Ivory"));
    EXPECT_TRUE(*parse_color("Ivory") == *parse_color("ivory"));
    EXPECT_TRUE(parse_color("xkcd:INDIGO"));
    EXPECT_TRUE(validate_config(CONFIG_FILTERED_ROW_COLOR, "LightPink"));  // I in the middle
}

}  // namespace
}  // namespace vantric
