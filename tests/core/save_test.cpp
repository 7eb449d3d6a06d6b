#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/data/file_write.h"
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
    fs::path dir_;
    VantricData data_;
};

TEST_F(SaveTest, RoundTripThroughTheImport) {
    for (const char* separator : {"\t", ","}) {
        const fs::path file = dir_ / "table.txt";
        ASSERT_TRUE(save_data_file(file, data_, separator, 2));
        const auto read = read_text_file(file);
        ASSERT_EQ(read.status, TextFileStatus::ok);
        ImportTextOptions options;
        options.do_tab = std::string(separator) == "\t";
        options.do_comma = !options.do_tab;
        options.col_headers = options.row_labels = true;
        const auto back = import_lines(read.lines, options).data;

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
    ASSERT_TRUE(save_data_file(file, data_, "\t", 0));
    EXPECT_EQ(contents(file), "\tn\thabitat\tHedges' d\ns1\t12\tmarine\t1\ns2\t-3\t\t2\n");
}

TEST_F(SaveTest, SeparatorInsideLabelsOrTexts) {
    data_.add_value(1, 1, std::string("fresh water, lakes"));
    data_.add_row("Smith, 1999");
    EXPECT_TRUE(separator_conflicts(data_, "\t").empty());
    EXPECT_EQ(separator_conflicts(data_, ","), (std::vector<std::string>{"fresh water, lakes", "Smith, 1999"}));
    EXPECT_EQ(separator_conflicts(data_, " "),
              (std::vector<std::string>{"Hedges' d", "fresh water, lakes", "Smith, 1999"}));
    EXPECT_EQ(separator_conflicts(data_, ",", 1).size(), 1u);
}

TEST_F(SaveTest, FailedWritesLeaveNothingBehind) {
    const fs::path file = dir_ / "table.txt";
    std::ofstream(file) << "old contents\n";
    EXPECT_FALSE(save_data_file(dir_ / "no such folder" / "t.txt", data_, "\t", 4));
    EXPECT_FALSE(save_data_file(dir_, data_, "\t", 4));  // a folder, not a file
    EXPECT_EQ(contents(file), "old contents\n");

    ASSERT_TRUE(save_data_file(file, data_, ",", 4));
    ASSERT_TRUE(save_data_file(file, data_, ",", 4));  // saving twice replaces the file
    EXPECT_EQ(contents(file).substr(0, 22), ",n,habitat,Hedges' d\ns");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left over
}

// Outputs named by the user may be links, pipes or devices: none of them is replaced by a file.
TEST_F(SaveTest, LinksPipesAndReadOnlyFilesAreRespected) {
    const fs::path real = dir_ / "real.txt";
    const fs::path link = dir_ / "link.txt";
    std::ofstream(real) << "old\n";
    fs::create_symlink(real, link);
    ASSERT_TRUE(write_file_atomically(link, "new\n"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new\n");

    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // a reader waits on the pipe
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(write_file_atomically(fifo, "through the pipe"));
    char buffer[64] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer - 1);
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "through the pipe");

    if (::geteuid() != 0) {  // the superuser may write anything
        const fs::path locked = dir_ / "locked.txt";
        std::ofstream(locked) << "keep\n";
        fs::permissions(locked, fs::perms::owner_read);
        EXPECT_FALSE(write_file_atomically(locked, "changed\n"));
        EXPECT_EQ(contents(locked), "keep\n");
        fs::permissions(locked, fs::perms::owner_all);
    }
}

TEST(SaveDecimals, FromTheDialogBox) {
    const std::pair<const char*, int> cases[] = {{"", 4},   {"0", 0},    {"10", 10}, {"11", 4},
                                                 {"-1", 4}, {"abc", 4}, {" 3 ", 3},  {"2.5", 4}};
    for (const auto& [text, decimals] : cases) EXPECT_EQ(save_decimals_from_text(text), decimals) << text;
}

}  // namespace
}  // namespace vantric
