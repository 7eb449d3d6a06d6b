// Numbers we write (saved tables, reports, figure files) keep a decimal point whatever the
// desktop's locale: the GUI toolkit adopts that locale, and printf would follow it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/data/table.h"
#include "core/text/number_text.h"

namespace vantric {
namespace {

// Builds a German locale (decimal comma) in a temporary folder and makes it current for numbers;
// restores the "C" locale when done. Skips when the machine has no locale sources.
class DecimalCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantric_locale_test";
        std::filesystem::create_directories(dir);
        const std::filesystem::path target = dir / "de_DE.UTF-8";
        if (!std::filesystem::exists(target)) {
            const std::string command = "localedef -i de_DE -f UTF-8 '" + target.string() + "' >/dev/null 2>&1";
            [[maybe_unused]] const int status = std::system(command.c_str());  // warnings give status 1
        }
        setenv("LOCPATH", dir.c_str(), 1);
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        if (!active_) GTEST_SKIP() << "no de_DE locale could be built here";
    }
    void TearDown() override {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }
    bool active_ = false;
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

}  // namespace
}  // namespace vantric
