#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/data/import.h"

namespace vantric {
namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::string>;

// Texts of every cell of a row, with "" for empty cells.
Fields row_cells(const VantricData& data, int r) {
    Fields out;
    for (int c = 0; c < data.ncols(); ++c) {
        const VantricValue* v = data.value(r, c);
        out.push_back(v ? v->text() : "");
    }
    return out;
}

Fields row_labels(const VantricData& data) {
    Fields out;
    for (const VantricRow* row : data.rows()) out.push_back(row->label());
    return out;
}

TEST(SplitLine, TableOfCases) {
    struct Case {
        const char* line;
        const char* delimiters;
        bool consecutive;
        Fields fields;
    };
    const Case cases[] = {
        {"a,,b", ",", false, {"a", "", "b"}},
        {"a,,b", ",", true, {"a", "b"}},
        {"a,,,b", ",", true, {"a", "b"}},
        {"  a b", " ", true, {"", "a", "b"}},  // a leading run gives one empty first field
        {"  a b", " ", false, {"", "", "a", "b"}},
        {",a", ",", false, {"", "a"}},
        {",a", ",", true, {"", "a"}},
        {"a,b,", ",", false, {"a", "b"}},       // a delimiter at the very end adds nothing
        {"a,b,,", ",", false, {"a", "b", ""}},  // two at the end add one empty field
        {"a,b,,", ",", true, {"a", "b"}},
        {"\"x,y\"", ",", false, {"\"x", "y\""}},  // quotes do not protect delimiters
        {"\"a\",\"b c\"", ",", false, {"a", "b c"}},
        {"\"", ",", false, {"\""}},  // one quotation mark stays
        {"\"\",x", ",", false, {"", "x"}},
        {"a,b c", "", false, {"a,b c"}},  // no delimiters: the whole line
        {"a\tb,c d", ",\t", false, {"a", "b", "c d"}},
        {"a;b|c", ";|", false, {"a", "b", "c"}},
        {"a\xC2\xA7"
         "b\xC2\xA7"
         "c",
         "\xC2\xA7",
         false,
         {"a", "b", "c"}},  // § as delimiter
        // è and é share their first byte: only the whole character is a delimiter
        {"a\xC3\xA9"
         "b",
         "\xC3\xA8",
         false,
         {"a\xC3\xA9"
          "b"}},
        {"", ",", false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_line(c.line, c.delimiters, c.consecutive), c.fields)
            << "line [" << c.line << "] delimiters [" << c.delimiters << "] runs " << c.consecutive;
    }
}

TEST(StripQuotes, OnePairOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"\"abc\"", "abc"}, {"\"a\"b\"", "a\"b"}, {"\"\"x\"\"", "\"x\""}, {"\"\"", ""},
        {"\"", "\""},       {"\"abc", "\"abc"},   {"abc\"", "abc\""},     {"", ""},
        {"'a'", "'a'"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(strip_quotes(in), out) << in;
}

TEST(ImportTextOptions, DelimitersInFixedOrder) {
    ImportTextOptions options;
    EXPECT_EQ(options.delimiters(), "\t");  // tabs by default
    options.do_comma = options.do_space = true;
    options.other = ";|";
    EXPECT_EQ(options.delimiters(), ",\t ");  // `other` counts only when chosen
    options.do_other = true;
    EXPECT_EQ(options.delimiters(), ",\t ;|");
    EXPECT_EQ(options.delimiters_text(), (Fields{"commas", "tabs", "spaces", ";", "|"}));
    options.other = "\xC2\xA7;";
    EXPECT_EQ(options.delimiters_text(), (Fields{"commas", "tabs", "spaces", "\xC2\xA7", ";"}));
}

TEST(ImportTextOptions, ReturnOutputBlocks) {
    ImportTextOptions options;
    // Quotes need no escaping in the report's text and stay readable.
    options.filename = "/data/<b>x&y</b> \"Smith's\".csv";
    options.do_tab = false;
    options.do_comma = true;
    options.do_other = true;
    options.other = "<";
    options.col_headers = true;
    const auto blocks = options.return_output();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], Fields{"<h3>Load Data</h3>"});
    EXPECT_EQ(blocks[1], (Fields{"Loaded data from /data/&lt;b&gt;x&amp;y&lt;/b&gt; \"Smith's\".csv",
                                 "\u2192 Delimiters: commas, &lt;", "\u2192 Column headers in first row"}));

    ImportTextOptions none;
    none.do_tab = false;
    none.row_labels = true;
    none.filename = "f.txt";
    EXPECT_EQ(none.return_output()[1],
              (Fields{"Loaded data from f.txt", "\u2192 Delimiters: ", "\u2192 Row labels in first column"}));
}

ImportTextOptions commas(bool headers, bool labels) {
    ImportTextOptions o;
    o.do_tab = false;
    o.do_comma = true;
    o.col_headers = headers;
    o.row_labels = labels;
    return o;
}

TEST(SplitTextData, HeaderAndLabelOptions) {
    // Both options: the header's first field is the caption of the label column.
    auto data = split_text_data({"Study,A,B", "s1,1,2"}, commas(true, true));
    EXPECT_EQ(data->column_labels(), (Fields{"A", "B"}));
    EXPECT_EQ(row_labels(*data), Fields{"s1"});
    EXPECT_EQ(data->check_value(0, 0, VALUE_ANY), CellContent{std::string("1")});  // no conversion yet

    // A header without that caption loses its first field; the missing column is added by the data.
    data = split_text_data({"A,B", "s1,1,2"}, commas(true, true));
    EXPECT_EQ(data->column_labels(), (Fields{"B", "Column 2"}));
    EXPECT_EQ(row_cells(*data, 0), (Fields{"1", "2"}));

    // Neither option: rows and columns are numbered; blank lines are not counted.
    data = split_text_data({"1,2", "", "   ", "3,4,5", "6"}, commas(false, false));
    EXPECT_EQ(data->column_labels(), (Fields{"Column 1", "Column 2", "Column 3"}));
    EXPECT_EQ(row_labels(*data), (Fields{"Row 1", "Row 2", "Row 3"}));
    EXPECT_EQ(row_cells(*data, 0), (Fields{"1", "2", ""}));
    EXPECT_EQ(row_cells(*data, 2), (Fields{"6", "", ""}));

    // Header only.
    data = split_text_data({"Study,A,B"}, commas(true, false));
    EXPECT_EQ(data->column_labels(), (Fields{"Study", "A", "B"}));
    EXPECT_EQ(data->nrows(), 0);

    // Empty file with the header option: nothing at all.
    data = split_text_data({}, commas(true, true));
    EXPECT_EQ(data->nrows(), 0);
    EXPECT_EQ(data->ncols(), 0);
}

TEST(SplitTextData, TrimmingAndTrailingFields) {
    // Labels are kept as split; cells are trimmed and empty ones stay empty.
    auto data = split_text_data({" Study , A ,B", " s1 , 5 ,  , x"}, commas(true, true));
    EXPECT_EQ(data->column_labels(), (Fields{" A ", "B", "Column 3"}));
    EXPECT_EQ(row_labels(*data), Fields{" s1 "});
    EXPECT_EQ(row_cells(*data, 0), (Fields{"5", "", "x"}));

    // Trailing white space goes before splitting: a trailing tab vanishes, a trailing comma pair
    // leaves one empty field.
    ImportTextOptions tabs;
    data = split_text_data({"1\t2\t\t"}, tabs);
    EXPECT_EQ(data->ncols(), 2);
    data = split_text_data({"1,2,,"}, commas(false, false));
    EXPECT_EQ(data->ncols(), 3);

    // Leading white space stays: under the blank delimiter the line starts with an empty field.
    ImportTextOptions blanks;
    blanks.do_tab = false;
    blanks.do_space = true;
    data = split_text_data({" a b"}, blanks);
    EXPECT_EQ(row_cells(*data, 0), (Fields{"", "a", "b"}));
}

TEST(ConvertStringsToNumbers, WholeRealOrText) {
    const double nan_marker = -12345.0;  // stands for "a NaN real" in the table below
    struct Case {
        const char* text;
        CellContent expected;
    };
    const Case cases[] = {
        {"3", 3LL},
        {"-7", -7LL},
        {"1_000", 1000LL},
        {"3.0", 3.0},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"-inf", -INFINITY},
        {"nan", nan_marker},
        {"1,000", std::string("1,000")},
        {"0x1A", std::string("0x1A")},
        {"1__0", std::string("1__0")},
        {"marine", std::string("marine")},
        {"99999999999999999999", 1e20},  // too large for a whole number: a real
    };
    VantricData data;
    data.add_col("1");
    for (const Case& c : cases) data.add_value(data.add_row("2")->position(), 0, std::string(c.text));
    convert_strings_to_numbers(data);
    for (int r = 0; r < data.nrows(); ++r) {
        const Case& c = cases[r];
        const CellContent& got = data.value(r, 0)->value;
        if (c.expected == CellContent{nan_marker}) {
            ASSERT_TRUE(std::holds_alternative<double>(got)) << c.text;
            EXPECT_TRUE(std::isnan(std::get<double>(got)));
        } else {
            EXPECT_EQ(got, c.expected) << c.text;
        }
    }
    // labels are never converted
    EXPECT_EQ(data.col(0)->label(), "1");
    EXPECT_EQ(data.row(0)->label(), "2");
}

TEST(Utf8, ValidityTable) {
    const std::pair<const char*, bool> cases[] = {
        {"plain", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // é € 😀
        {"\xC0\x80", false},                             // overlong NUL
        {"\xE0\x80\xAF", false},                         // overlong /
        {"\xED\xA0\x80", false},                         // surrogate
        {"\xF4\x90\x80\x80", false},                     // above U+10FFFF
        {"\x80", false},                                 // stray continuation
        {"\xC3", false},                                 // cut short
        {"\xFF\xFE"
         "a",
         false},  // UTF-16 byte-order mark
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(is_valid_utf8(bytes), valid) << bytes;
    EXPECT_FALSE(is_valid_utf8(std::string_view("a\0b", 3)));  // NUL marks binary data
}

TEST(SplitIntoLines, AllThreeLineEnds) {
    EXPECT_EQ(split_into_lines("a\nb\r\nc\rd"), (Fields{"a", "b", "c", "d"}));
    EXPECT_EQ(split_into_lines("a\n"), Fields{"a"});
    EXPECT_EQ(split_into_lines("\n\n"), (Fields{"", ""}));
    EXPECT_EQ(split_into_lines("a\r\rb"), (Fields{"a", "", "b"}));
    EXPECT_EQ(split_into_lines(""), Fields{});
}

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vantric_import_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    fs::path dir_;
};

TEST_F(TextFileTest, FixtureWithByteOrderMarkQuotesAndBlankLine) {
    const auto read = read_text_file(fs::path(VANTRIC_TEST_DATA_DIR) / "import_commas_bom_crlf.csv");
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_EQ(read->size(), 6u);
    EXPECT_EQ(read->front(), "Study,Habitat,n,mean");  // mark dropped, CR LF ends the line

    auto result = import_lines(*read, commas(true, true));
    const VantricData& data = *result.data;
    EXPECT_EQ(data.column_labels(), (Fields{"Habitat", "n", "mean"}));
    EXPECT_EQ(row_labels(data), (Fields{"s1", "s2", "s3", "s4"}));
    EXPECT_EQ(data.check_value(0, 1, VALUE_ANY), CellContent{12LL});
    EXPECT_EQ(data.check_value(0, 2, VALUE_ANY), CellContent{0.5});
    EXPECT_EQ(data.check_value(1, 0, VALUE_ANY), CellContent{std::string("fresh water")});
    EXPECT_EQ(data.check_value(1, 2, VALUE_ANY), CellContent{0.001});
    EXPECT_EQ(data.value(2, 0), nullptr);
    EXPECT_TRUE(std::isnan(*data.check_number(2, 2)));
    EXPECT_EQ(data.check_value(3, 1, VALUE_ANY), CellContent{1000LL});
    EXPECT_EQ(data.value(3, 2), nullptr);  // the line's trailing comma adds no field
    ASSERT_EQ(result.blocks.size(), 2u);
    EXPECT_EQ(result.blocks[1][1], "\u2192 Delimiters: commas");
}

TEST_F(TextFileTest, TabFixtureInOneStep) {
    // header Study A B and data s1 1 2 with both options: columns A and B, row s1 with 1 and 2
    ImportTextOptions options;
    options.col_headers = options.row_labels = true;
    const fs::path path = fs::path(VANTRIC_TEST_DATA_DIR) / "import_tabs_headers.txt";
    const auto imported = import_file(path, options);
    ASSERT_TRUE(imported) << imported.error().message;
    const VantricData& data = *imported->data;
    EXPECT_EQ(data.column_labels(), (Fields{"A", "B"}));
    EXPECT_EQ(row_labels(data), Fields{"s1"});
    EXPECT_EQ(data.check_value(0, 0, VALUE_ANY), CellContent{1LL});
    EXPECT_EQ(data.check_value(0, 1, VALUE_ANY), CellContent{2LL});
    EXPECT_EQ(imported->blocks[1][0], "Loaded data from " + path.string());

    const fs::path nothing = dir_ / "nothing.txt";
    const auto missing = import_file(nothing, options);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "Error reading file " + nothing.string());
}

TEST_F(TextFileTest, UnreadableAndNotTextFiles) {
    const fs::path missing = dir_ / "missing.txt";
    auto read = read_text_file(missing);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().title, "Input/Output Error");
    EXPECT_EQ(read.error().message, "Error reading file " + missing.string());

    EXPECT_EQ(read_text_file(dir_).error().title, "Input/Output Error");  // a folder

    const fs::path utf16 = write("utf16.txt", std::string("\xFF\xFE"
                                                          "a\0b\0",
                                                          6));
    read = read_text_file(utf16);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().title, "Import Error");
    EXPECT_EQ(read.error().message, utf16.string() + " does not appear to be a text file.");

    EXPECT_EQ(read_text_file(write("cut.txt", "ok\xE2\x82")).error().title, "Import Error");
    EXPECT_EQ(read_text_file(write("latin1.txt", "caf\xE9\n")).error().title, "Import Error");
}

TEST_F(TextFileTest, LargeBinaryFileIsRefusedFromItsFirstChunk) {
    // 50 MB that look like a picture: refused at the first bad byte, without reading on.
    const fs::path big = write("big.png", "\x89PNG\r\n\x1a\n");
    fs::resize_file(big, 50u << 20);
    EXPECT_EQ(read_text_file(big).error().title, "Import Error");
}

TEST_F(TextFileTest, CharactersAndLineEndsAcrossChunkBoundaries) {
    // The reader works in 1 MiB chunks; a character or a CR LF pair may straddle two.
    const std::size_t chunk = 1u << 20;
    std::string bytes(chunk - 1, 'a');
    bytes += "\xC3\xA9\r";  // é straddles the boundary
    bytes += "\nb\r";
    auto read = read_text_file(write("straddle.txt", bytes));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].size(), chunk + 1);
    EXPECT_TRUE((*read)[0].ends_with("a\xC3\xA9"));
    EXPECT_EQ((*read)[1], "b");

    std::string crlf(chunk - 1, 'a');
    crlf += "\r\nb";  // CR is the last byte of the first chunk
    read = read_text_file(write("crlf.txt", crlf));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 2u);

    read = read_text_file(write("empty.txt", ""));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->empty());
}

}  // namespace
}  // namespace vantric
