#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/data/import.h"
#include "scratch_folder.h"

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

ImportTextOptions commas(bool headers, bool labels) {
    ImportTextOptions o;
    o.do_tab = false;
    o.do_comma = true;
    o.col_headers = headers;
    o.row_labels = labels;
    return o;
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
        // A field that begins with a quote runs to its closing quote.
        {"\"x,y\"", ",", false, {"x,y"}},
        {"\"Smith, J. 2001\",0.5,20", ",", false, {"Smith, J. 2001", "0.5", "20"}},
        {"\"a\",\"b c\"", ",", false, {"a", "b c"}},
        {"\"say \"\"hi\"\", ok\",1", ",", false, {"say \"hi\", ok", "1"}},  // a doubled quote is one
        {"\"a\tb\"\t\"\"", "\t", false, {"a\tb", ""}},                      // a quoted empty last field counts
        {"\"a,b\"c,d", ",", false, {"a,bc", "d"}},                          // text after the closing quote stays
        {"x, \"a,b\"", ",", false, {"x", "a,b"}},                           // blanks before the quote
        {"\"a b\"  c", " ", true, {"a b", "c"}},
        {"x\"a,b\"", ",", false, {"x\"a", "b\""}},  // a quote inside a field is an ordinary character
        {"\"x,y", ",", false, {"\"x", "y"}},        // one that never closes too
        {"\"", ",", false, {"\""}},                 // one quotation mark stays
        {"\"\",x", ",", false, {"", "x"}},
        {"\"a\"b\",c", "\"", false, {"", "a", "b", ",c"}},  // a quote chosen as delimiter only splits
        {"a,b c", "", false, {"a,b c"}},                    // no delimiters: the whole line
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

TEST(SplitTextData, QuotedLineBreaksAndRaggedLinesAreNamed) {
    // A spreadsheet's export: a label with the delimiter, one with a line break, and three ragged
    // lines (one short, two long).
    const std::vector<std::string> lines = {
        "Study,r,n",     "\"Smith, J. 2001\",0.5,20", "\"Jones", "and Lee\",0.3,12",
        "Brown,0.1",     "Green,0.2,30,extra,more",
        "White,0.4,40,",  // a trailing delimiter leaves an empty fourth field
        "Black,0.6,50",
    };
    const SplitResult split = split_text(lines, commas(true, true));
    const VantricData& data = *split.data;
    EXPECT_EQ(row_labels(data), (Fields{"Smith, J. 2001", "Jones\nand Lee", "Brown", "Green", "White", "Black"}));
    EXPECT_EQ(data.column_labels(), (Fields{"r", "n", "Column 3", "Column 4"}));
    EXPECT_EQ(row_cells(data, 0), (Fields{"0.5", "20", "", ""}));
    EXPECT_EQ(row_cells(data, 1), (Fields{"0.3", "12", "", ""}));
    EXPECT_EQ(row_cells(data, 2), (Fields{"0.1", "", "", ""}));  // missing fields are empty cells
    EXPECT_EQ(row_cells(data, 3), (Fields{"0.2", "30", "extra", "more"}));
    EXPECT_EQ(row_cells(data, 5), (Fields{"0.6", "50", "", ""}));

    EXPECT_EQ(split.first_line_fields, 3u);
    ASSERT_EQ(split.ragged.size(), 3u);
    // file lines 5, 6 and 7 (the quoted line break makes line 3 and 4 one row)
    EXPECT_EQ(split.ragged[0].line, 5u);
    EXPECT_EQ(split.ragged[0].row, 2);
    EXPECT_EQ(split.ragged[0].fields, 2u);
    EXPECT_EQ(split.ragged[1].line, 6u);
    EXPECT_EQ(split.ragged[1].fields, 5u);
    EXPECT_EQ(split.ragged[2].line, 7u);
    EXPECT_EQ(split.ragged[2].fields, 4u);

    const ImportResult imported = import_lines(lines, commas(true, true));
    EXPECT_EQ(imported.blocks[1].back(),
              "\u2192 Lines whose number of fields differs from the first line's 3: line 5 (2 fields), line 6 "
              "(5 fields), line 7 (4 fields). Missing fields are left empty; extra fields are kept in columns of "
              "their own.");

    // Many ragged lines: the first eight, then how many more.
    std::vector<std::string> many = {"a\tb"};
    for (int i = 0; i < 20; ++i) many.push_back("1");
    const std::string text = ragged_lines_text(split_text(many, ImportTextOptions{}));
    EXPECT_NE(text.find("line 9 (1 fields) and 12 more."), std::string::npos) << text;
    EXPECT_EQ(text.find("line 10 "), std::string::npos) << text;

    // Lines that agree name nothing, and the report keeps its two option lines only.
    EXPECT_EQ(import_lines({"a,b", "\"1,5\",2"}, commas(false, false)).blocks[1].size(), 2u);
}

TEST(SplitTextData, QuoteThatNeverClosesReadsAsText) {
    // A stray quote must not swallow the rest of the file: the lines split as unquoted ones.
    const auto data = split_text_data({"\"a,b", "c,d"}, commas(false, false));
    ASSERT_EQ(data->nrows(), 2);
    EXPECT_EQ(row_cells(*data, 0), (Fields{"\"a", "b"}));
    EXPECT_EQ(row_cells(*data, 1), (Fields{"c", "d"}));
}

TEST(SplitTextData, PreviewSplitsOnlyItsLines) {
    std::vector<std::string> lines(PREVIEW_LINES * 4, "1\t2");
    const SplitResult preview = split_text(lines, ImportTextOptions{}, {.max_lines = PREVIEW_LINES});
    EXPECT_EQ(preview.data->nrows(), static_cast<int>(PREVIEW_LINES));
    EXPECT_FALSE(preview.complete);
    EXPECT_TRUE(split_text(lines, ImportTextOptions{}).complete);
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

    // Blank lines before the header are skipped: the labels come from the first line of text, and
    // the lines of ragged rows are still counted from the top of the file.
    auto split = split_text({"", "  \t", "Study,A,B", "s1,1,2", "s2,3"}, commas(true, true));
    EXPECT_EQ(split.data->column_labels(), (Fields{"A", "B"}));
    EXPECT_EQ(row_labels(*split.data), (Fields{"s1", "s2"}));
    ASSERT_EQ(split.ragged.size(), 1u);
    EXPECT_EQ(split.ragged[0].line, 5u);
    // Without the header option blank lines were never rows.
    EXPECT_EQ(row_labels(*split_text_data({"", "s1,1"}, commas(false, true))), Fields{"s1"});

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

class TextFileTest : public test::ScratchFolderTest {};

TEST_F(TextFileTest, FixtureWithByteOrderMarkQuotesAndBlankLine) {
    const auto read = read_text_file(fs::path(VANTRIC_TEST_DATA_DIR) / "import_commas_bom_crlf.csv");
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_EQ(read->lines.size(), 6u);
    EXPECT_EQ(read->lines.front(), "Study,Habitat,n,mean");  // mark dropped, CR LF ends the line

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
    EXPECT_EQ(result.blocks[1].size(), 4u);  // UTF-8 is not named; every line has four fields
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
    EXPECT_EQ(missing.error().message, "Error reading file " + nothing.string() + ": no such file");
}

TEST_F(TextFileTest, UnreadableAndNotTextFiles) {
    const fs::path missing = dir_ / "missing.txt";
    auto read = read_text_file(missing);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().title, "Input/Output Error");
    EXPECT_EQ(read.error().message, "Error reading file " + missing.string() + ": no such file");

    EXPECT_EQ(read_text_file(dir_).error().title, "Input/Output Error");  // a folder
    EXPECT_EQ(read_text_file(dir_).error().message,
              "Error reading file " + dir_.string() + ": it is a folder, not a file");

    // NUL bytes outside UTF-16 still mark a file that is not text, whether or not the other bytes
    // are valid UTF-8.
    for (const std::string& bytes : {std::string("a\0b\n", 4), std::string("caf\xE9\0", 5)}) {
        const fs::path nul = write("nul.txt", bytes);
        read = read_text_file(nul);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().title, "Import Error");
        EXPECT_EQ(read.error().message, nul.string() + " does not appear to be a text file.");
    }
    // UTF-16 that does not decode: a NUL unit, a lone surrogate, an odd byte at the end.
    for (const std::string& bytes : {std::string("\xFF\xFE"
                                                 "a\0\0\0",
                                                 6),
                                     std::string("\xFF\xFE\x00\xD8"
                                                 "a\0",
                                                 6),
                                     std::string("\xFE\xFF\0a\0", 5)})
        EXPECT_EQ(read_text_file(write("utf16.txt", bytes)).error().title, "Import Error");
}

TEST_F(TextFileTest, EncodingsByMarkAndTheWindows1252Fallback) {
    struct Case {
        std::string name;
        std::string bytes;
        TextEncoding encoding;
        Fields lines;
    };
    const Case cases[] = {
        {"utf8", "caf\xC3\xA9\n\xE2\x82\xAC", TextEncoding::utf8, {"caf\xC3\xA9", "\xE2\x82\xAC"}},
        {"utf8 mark", "\xEF\xBB\xBFna\xC3\xAFve", TextEncoding::utf8, {"na\xC3\xAFve"}},
        // café, then € “x” – Ÿ from their Windows-1252 bytes
        {"1252",
         "caf\xE9\r\n\x80 \x93x\x94 \x96 \x9F",
         TextEncoding::windows_1252,
         {"caf\xC3\xA9", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x93 \xC5\xB8"}},
        // valid UTF-8 before the first bad byte is read again as Windows-1252 too: Ã© stays two characters
        {"1252 late", "\xC3\xA9\n\xE9", TextEncoding::windows_1252, {"\xC3\x83\xC2\xA9", "\xC3\xA9"}},
        {"1252 cut", "ok\xE2\x82", TextEncoding::windows_1252, {"ok\xC3\xA2\xE2\x80\x9A"}},
        {"1252 undefined", "\x81\x8D", TextEncoding::windows_1252, {"\xC2\x81\xC2\x8D"}},
        // "é\t😀\r\nb" in both byte orders; the emoji is a surrogate pair
        {"utf16 le",
         std::string("\xFF\xFE\xE9\x00\t\x00\x3D\xD8\x00\xDE\r\x00\n\x00\x62\x00", 16),
         TextEncoding::utf16_le,
         {"\xC3\xA9\t\xF0\x9F\x98\x80", "b"}},
        {"utf16 be",
         std::string("\xFE\xFF\x00\xE9\x00\t\xD8\x3D\xDE\x00\x00\r\x00\n\x00\x62", 16),
         TextEncoding::utf16_be,
         {"\xC3\xA9\t\xF0\x9F\x98\x80", "b"}},
    };
    for (const Case& c : cases) {
        const auto read = read_text_file(write("enc.txt", c.bytes));
        ASSERT_TRUE(read) << c.name << ": " << read.error().message;
        EXPECT_EQ(read->encoding, c.encoding) << c.name;
        EXPECT_EQ(read->lines, c.lines) << c.name;
    }
    EXPECT_EQ(encoding_name(TextEncoding::windows_1252), "Windows-1252");
}

TEST_F(TextFileTest, SpreadsheetExportInWindows1252) {
    // tests/data/import_spreadsheet_1252.csv: quoted labels with commas and accents, cp1252 bytes.
    const auto imported =
        import_file(fs::path(VANTRIC_TEST_DATA_DIR) / "import_spreadsheet_1252.csv", commas(true, true));
    ASSERT_TRUE(imported) << imported.error().message;
    const VantricData& data = *imported->data;
    EXPECT_EQ(data.column_labels(), (Fields{"Région", "r", "n"}));
    EXPECT_EQ(row_labels(data),
              (Fields{"Müller, K. 2003", "Søren \"Big\" Ørsted, 1998", "Peña & Núñez, 2010", "Zoë Brontë"}));
    EXPECT_EQ(data.check_value(0, 0, VALUE_ANY), CellContent{std::string("Île-de-France")});
    EXPECT_EQ(data.check_value(0, 1, VALUE_ANY), CellContent{0.45});
    EXPECT_EQ(data.check_value(1, 2, VALUE_ANY), CellContent{31LL});
    EXPECT_EQ(data.check_value(2, 0, VALUE_ANY), CellContent{std::string("Castilla–La Mancha, Toledo")});
    EXPECT_EQ(data.check_value(3, 1, VALUE_ANY), CellContent{-0.12});
    const ImportBlock& report = imported->blocks[1];
    ASSERT_EQ(report.size(), 5u);
    EXPECT_EQ(report[4], "\u2192 Text encoding: Windows-1252 (the file is not valid UTF-8)");
}

TEST_F(TextFileTest, EmptyAndHeaderOnlyFilesHoldNoRows) {
    // The importer gives an empty table; the callers refuse it with this message.
    for (const std::string& bytes : {std::string(), std::string("\n  \n"), std::string("Study,r,n\n")}) {
        const auto imported = import_file(write("none.csv", bytes), commas(true, true));
        ASSERT_TRUE(imported);
        EXPECT_EQ(imported->data->nrows(), 0);
    }
    EXPECT_EQ(no_rows_message("/d/none.csv"), "/d/none.csv holds no rows of data; nothing was loaded.");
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
    ASSERT_EQ(read->lines.size(), 2u);
    EXPECT_EQ(read->encoding, TextEncoding::utf8);
    EXPECT_EQ(read->lines[0].size(), chunk + 1);
    EXPECT_TRUE(read->lines[0].ends_with("a\xC3\xA9"));
    EXPECT_EQ(read->lines[1], "b");

    std::string crlf(chunk - 1, 'a');
    crlf += "\r\nb";  // CR is the last byte of the first chunk
    read = read_text_file(write("crlf.txt", crlf));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lines.size(), 2u);

    // A UTF-16 surrogate pair and a Windows-1252 fallback found only in the second chunk.
    std::string wide("\xFF\xFE", 2);
    while (wide.size() < chunk) wide += std::string("a\0", 2);
    wide += std::string("\x3D\xD8\x00\xDE", 4);  // the pair straddles the boundary
    read = read_text_file(write("wide.txt", wide));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->lines.at(0).ends_with("a\xF0\x9F\x98\x80"));

    std::string late(chunk + 10, 'a');
    late += "\xE9";
    read = read_text_file(write("late.txt", late));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->encoding, TextEncoding::windows_1252);
    EXPECT_EQ(read->lines.at(0).size(), chunk + 12);

    read = read_text_file(write("empty.txt", ""));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->lines.empty());
}

}  // namespace
}  // namespace vantric
