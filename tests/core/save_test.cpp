/*
 * Checks that a data table written as delimited text can be read back by the importer, and that a
 * failed save reports its reason. A fixture builds a small mixed table and a fresh temporary
 * folder for each of its tests; they save the table with different separators and decimals, then
 * compare either the imported copy or the raw bytes. Further checks cover finding texts that
 * contain the separator and reading the number of decimals from typed text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/data/import.h"
#include "core/data/save.h"

namespace vantric {
namespace {

namespace fs = std::filesystem;

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               (std::string("vantric_save_test_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left behind, as TearDown would not have run
        // then.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A table with labels, whole numbers, reals, texts and an empty cell, as after an
        // import plus one effect-size column.
        data_.add_col("n");
        data_.add_col("habitat");
        data_.add_col("Hedges' d");
        data_.add_row("s1");
        data_.add_row("s2");
        // Whole numbers are stored as long long, apart from reals, so that saving can leave them
        // without decimals. Cell (1, 1) is never filled and stays the empty one.
        data_.add_value(0, 0, 12LL);
        data_.add_value(0, 1, std::string("marine"));
        data_.add_value(0, 2, 0.958333);
        data_.add_value(1, 0, -3LL);
        data_.add_value(1, 2, 2.5);
        data_.col(2)->effect_size = EffectSizeKind{"Hedges' d", false, false};
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Binary mode keeps line ends as they are on disk, so the exact text can be compared.
    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
    VantricData data_;
};

TEST_F(SaveTest, RoundTripThroughTheImport) {
    for (const DataSeparator separator : {DataSeparator::tab, DataSeparator::comma}) {
        const fs::path file = dir_ / "table.txt";
        ASSERT_TRUE(save_data_file(file, data_, separator, 2));
        const auto read = read_text_file(file);
        ASSERT_TRUE(read) << read.error().message;
        ImportTextOptions options;
        options.do_tab = separator == DataSeparator::tab;
        options.do_comma = !options.do_tab;
        options.col_headers = options.row_labels = true;
        const auto back = import_lines(*read, options).data;

        EXPECT_EQ(back->column_labels(), data_.column_labels());
        ASSERT_EQ(back->nrows(), 2);
        EXPECT_EQ(back->row(1)->label(), "s2");
        EXPECT_EQ(back->check_value(0, 0, VALUE_ANY), CellContent{12LL});  // whole stays whole
        EXPECT_EQ(back->check_value(1, 0, VALUE_ANY), CellContent{-3LL});
        EXPECT_EQ(back->check_value(0, 1, VALUE_ANY), CellContent{std::string("marine")});
        // An empty cell comes back as no value at all, not as an empty text.
        EXPECT_EQ(back->value(1, 1), nullptr);
        EXPECT_EQ(back->check_value(0, 2, VALUE_ANY), CellContent{0.96});  // rounded to 2 places
        EXPECT_EQ(back->check_value(1, 2, VALUE_ANY), CellContent{2.5});
        EXPECT_FALSE(back->col(2)->effect_size);  // the measure is not stored in the file
    }
    // with 0 decimals reals come back as whole numbers (2.5 rounds to the even 2)
    const fs::path file = dir_ / "zero.txt";
    ASSERT_TRUE(save_data_file(file, data_, DataSeparator::tab, 0));
    // The leading tab is the blank corner above the row labels, and the two tabs in a row mark the
    // empty habitat cell of s2. 0.958333 rounds to 1.
    EXPECT_EQ(contents(file), "\tn\thabitat\tHedges' d\ns1\t12\tmarine\t1\ns2\t-3\t\t2\n");
}

TEST_F(SaveTest, SeparatorInsideLabelsOrTexts) {
    data_.add_value(1, 1, std::string("fresh water, lakes"));
    data_.add_row("Smith, 1999");
    EXPECT_TRUE(separator_conflicts(data_, "\t").empty());
    EXPECT_EQ(separator_conflicts(data_, ","), (std::vector<std::string>{"fresh water, lakes", "Smith, 1999"}));
    EXPECT_EQ(separator_conflicts(data_, " "),
              (std::vector<std::string>{"Hedges' d", "fresh water, lakes", "Smith, 1999"}));
    // The last argument caps the list: a comma has two conflicts here, but one is returned.
    EXPECT_EQ(separator_conflicts(data_, ",", 1).size(), 1u);
}

TEST_F(SaveTest, FailedSaveKeepsTheOldFileAndSaysWhy) {
    const fs::path file = dir_ / "table.txt";
    std::ofstream(file) << "old contents\n";
    // The target is the folder that holds the file, so the refusal must leave its contents alone.
    const Expected<void> refused = save_data_file(dir_, data_, DataSeparator::tab, 4);  // a folder, not a file
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Is a directory");
    EXPECT_EQ(contents(file), "old contents\n");

    ASSERT_TRUE(save_data_file(file, data_, DataSeparator::comma, 4));
    ASSERT_TRUE(save_data_file(file, data_, DataSeparator::space, 4));  // saving twice replaces the file
    // Saving does not refuse or quote a label that contains the separator: the blank in Hedges' d
    // is written as is. Finding such clashes is up to separator_conflicts.
    EXPECT_EQ(contents(file).substr(0, 22), " n habitat Hedges' d\ns");
}

// Whole numbers from 0 to 10 are taken, with blanks around them ignored. Other input gives the
// default 4 and is not clamped, so 11 becomes 4 and not 10.
TEST(SaveDecimals, FromTheDialogBox) {
    const std::pair<const char*, int> cases[] = {{"", 4},   {"0", 0},   {"10", 10}, {"11", 4},
                                                 {"-1", 4}, {"abc", 4}, {" 3 ", 3}, {"2.5", 4}};
    for (const auto& [text, decimals] : cases) EXPECT_EQ(save_decimals_from_text(text), decimals) << text;
}

}  // namespace
}  // namespace vantric
