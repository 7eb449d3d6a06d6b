#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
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
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A table with labels, whole numbers, reals, texts and an empty cell, as after an
        // import plus one effect-size column.
        data_.add_col("n");
        data_.add_col("habitat");
        data_.add_col("Hedges' d");
        data_.add_row("s1");
        data_.add_row("s2");
        data_.add_value(0, 0, 12LL);
        data_.add_value(0, 1, std::string("marine"));
        data_.add_value(0, 2, 0.958333);
        data_.add_value(1, 0, -3LL);
        data_.add_value(1, 2, 2.5);
        data_.col(2)->effect_size = EffectSizeKind{"Hedges' d", false, false};
    }
    void TearDown() override { fs::remove_all(dir_); }
    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The import a user makes of a saved table: the file's separator, headers and row labels.
    static std::unique_ptr<VantricData> load(const fs::path& file, DataSeparator separator) {
        const auto read = read_text_file(file);
        EXPECT_TRUE(read) << read.error().message;
        ImportTextOptions options;
        options.do_tab = separator == DataSeparator::tab;
        options.do_comma = separator == DataSeparator::comma;
        options.do_space = separator == DataSeparator::space;
        options.col_headers = options.row_labels = true;
        return import_lines(*read, options).data;
    }
    fs::path dir_;
    VantricData data_;
};

TEST_F(SaveTest, RoundedNumbersReadBackRounded) {
    for (const DataSeparator separator : {DataSeparator::tab, DataSeparator::comma}) {
        const fs::path file = dir_ / "table.txt";
        ASSERT_TRUE(save_data_file(file, data_, separator, 2));
        const auto back = load(file, separator);

        EXPECT_EQ(back->column_labels(), data_.column_labels());
        ASSERT_EQ(back->nrows(), 2);
        EXPECT_EQ(back->row(1)->label(), "s2");
        EXPECT_EQ(back->check_value(0, 0, VALUE_ANY), CellContent{12LL});  // whole stays whole
        EXPECT_EQ(back->check_value(1, 0, VALUE_ANY), CellContent{-3LL});
        EXPECT_EQ(back->check_value(0, 1, VALUE_ANY), CellContent{std::string("marine")});
        EXPECT_EQ(back->value(1, 1), nullptr);
        EXPECT_EQ(back->check_value(0, 2, VALUE_ANY), CellContent{0.96});  // rounded to 2 places
        EXPECT_EQ(back->check_value(1, 2, VALUE_ANY), CellContent{2.5});
        EXPECT_FALSE(back->col(2)->effect_size);  // the measure is not stored in the file
    }
    // with 0 decimals reals come back as whole numbers (2.5 rounds to the even 2)
    const fs::path file = dir_ / "zero.txt";
    ASSERT_TRUE(save_data_file(file, data_, DataSeparator::tab, 0));
    EXPECT_EQ(contents(file), "\tn\thabitat\tHedges' d\ns1\t12\tmarine\t1\ns2\t-3\t\t2\n");
}

// Same kind of content, and for reals the same bits (so -0.0 is not 0.0).
void expect_same_cells(const VantricData& a, const VantricData& b) {
    ASSERT_EQ(a.nrows(), b.nrows());
    ASSERT_EQ(a.ncols(), b.ncols());
    for (int r = 0; r < a.nrows(); ++r) {
        EXPECT_EQ(a.row(r)->label(), b.row(r)->label());
        for (int c = 0; c < a.ncols(); ++c) {
            const auto x = a.check_value(r, c, VALUE_ANY);
            const auto y = b.check_value(r, c, VALUE_ANY);
            ASSERT_EQ(x.has_value(), y.has_value()) << r << "," << c;
            if (!x) continue;
            ASSERT_EQ(x->index(), y->index())
                << r << "," << c << ": " << content_text(*x) << " vs " << content_text(*y);
            if (const auto* real = std::get_if<double>(&*x))
                EXPECT_EQ(std::bit_cast<std::uint64_t>(*real), std::bit_cast<std::uint64_t>(std::get<double>(*y)))
                    << r << "," << c << ": " << content_text(*x) << " vs " << content_text(*y);
            else
                EXPECT_EQ(*x, *y) << r << "," << c;
        }
    }
}

TEST_F(SaveTest, LoadSaveLoadKeepsEveryDoubleLabelAndCaption) {
    // A file as a user has it: a caption over the row labels, labels and texts holding commas,
    // blanks, tabs and quotes (quoted where the file's own delimiter needs it), and numbers the
    // old 4-decimal save changed (1.769982 became 1.7700).
    const fs::path source = dir_ / "source.txt";
    std::ofstream(source) << "Study, year\tMass, g\t\"Site \"\"A\"\"\"\tsd\n"
                             "Smith, 1999\t12\tfresh water, lakes\t1.769982\n"
                             "\"Jones\t2001\"\t-3\tsaid \"no\"\t0.30000000000000004\n"
                             "\"\"\"Quoted\"\" study\"\t7\t\"\"\"x\"\"\"\t1e-300\n";
    std::unique_ptr<VantricData> loaded = load(source, DataSeparator::tab);
    ASSERT_EQ(loaded->row_label_caption(), "Study, year");
    ASSERT_EQ(loaded->row(1)->label(), "Jones\t2001");
    ASSERT_EQ(loaded->row(2)->label(), "\"Quoted\" study");
    ASSERT_EQ(loaded->column_labels()[1], "Site \"A\"");
    ASSERT_EQ(loaded->check_value(2, 1, VALUE_ANY), CellContent{std::string("\"x\"")});
    ASSERT_EQ(loaded->check_value(0, 2, VALUE_ANY), CellContent{1.769982});
    ASSERT_EQ(loaded->check_value(1, 2, VALUE_ANY), CellContent{0.1 + 0.2});
    // A computed column, as the effect sizes add one: reals that no text in the file gave.
    const double computed[] = {5e-324, -0.0, 1.7976931348623157e308};
    VantricCol* col = loaded->add_col("Hedges' d");
    for (int r = 0; r < 3; ++r) loaded->add_value(r, col->position(), computed[r]);
    loaded->add_row("s4");
    loaded->add_value(3, 0, 3.0);  // a real that happens to be whole stays a real
    loaded->add_value(3, 2, 1.0 / 3.0);
    loaded->add_value(3, 3, -std::numeric_limits<double>::infinity());

    for (const DataSeparator separator : {DataSeparator::tab, DataSeparator::comma, DataSeparator::space}) {
        SCOPED_TRACE(std::string(separator_text(separator)));
        const fs::path file = dir_ / "saved.txt";
        ASSERT_TRUE(save_data_file(file, *loaded, separator));
        const auto back = load(file, separator);
        EXPECT_EQ(back->row_label_caption(), "Study, year");
        EXPECT_EQ(back->column_labels(), loaded->column_labels());
        expect_same_cells(*loaded, *back);
    }
    // hand-derived: the shortest texts that read back as the same doubles; only what the comma
    // would split, a leading quote or an edge blank is quoted
    ASSERT_TRUE(save_data_file(dir_ / "comma.txt", *loaded, DataSeparator::comma));
    EXPECT_EQ(contents(dir_ / "comma.txt"),
              "\"Study, year\",\"Mass, g\",Site \"A\",sd,Hedges' d\n"
              "\"Smith, 1999\",12,\"fresh water, lakes\",1.769982,5e-324\n"
              "Jones\t2001,-3,said \"no\",0.30000000000000004,-0.0\n"
              "\"\"\"Quoted\"\" study\",7,\"\"\"x\"\"\",1e-300,1.7976931348623157e+308\n"
              "s4,3.0,,0.3333333333333333,-inf\n");
}

TEST_F(SaveTest, FailedSaveKeepsTheOldFileAndSaysWhy) {
    const fs::path file = dir_ / "table.txt";
    std::ofstream(file) << "old contents\n";
    const Expected<void> refused = save_data_file(dir_, data_, DataSeparator::tab, 4);  // a folder, not a file
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Is a directory");
    EXPECT_EQ(contents(file), "old contents\n");

    ASSERT_TRUE(save_data_file(file, data_, DataSeparator::comma, 4));
    ASSERT_TRUE(save_data_file(file, data_, DataSeparator::space, 4));       // saving twice replaces the file
    EXPECT_EQ(contents(file).substr(0, 24), " n habitat \"Hedges' d\"\ns");  // its blank needs quotes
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
