/*
 * Tests how the import dialog's opening options are chosen from a file's name, its first lines and
 * earlier choices. The file type picks the delimiters, or brings back options stored for that type
 * in a DialogMemory. The first lines are then split with those delimiters to guess whether they
 * start with column headers. A guess that decides beats the remembered header setting, and one
 * that cannot tell leaves it standing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/data/import.h"
#include "core/data/import_guess.h"
#include "core/settings/dialog_memory.h"

namespace vantric {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Tabs are on by default, so they must be switched off here or lines would split at both
// characters.
ImportTextOptions with_commas() {
    ImportTextOptions o;
    o.do_tab = false;
    o.do_comma = true;
    return o;
}

// Only the part after the last dot counts, and a name without a usable extension gives "none".
// Eleven letters are already too long to be one.
TEST(ImportGuess, file_type_is_the_plain_extension_in_lower_case) {
    EXPECT_EQ(import_file_type("/data/Studies.CSV"), "csv");
    EXPECT_EQ(import_file_type("table.tsv"), "tsv");
    EXPECT_EQ(import_file_type("archive.tar.gz"), "gz");
    EXPECT_EQ(import_file_type("README"), "none");
    EXPECT_EQ(import_file_type(".hidden"), "none");  // a name, not an extension
    EXPECT_EQ(import_file_type("odd.a=b"), "none");
    EXPECT_EQ(import_file_type("long.abcdefghijk"), "none");
}

TEST(ImportGuess, delimiters_follow_the_extension) {
    struct Case {
        const char* file;
        bool tab, comma;
    };
    for (const Case& c : {Case{"a.csv", false, true}, Case{"a.CSV", false, true}, Case{"a.tsv", true, false},
                          Case{"a.txt", true, false}, Case{"a.dat", true, false}, Case{"a", true, false}}) {
        // With no memory and a single line, which gives no header guess, the extension alone
        // decides.
        const ImportTextOptions o = opening_import_options(c.file, {"x"}, nullptr);
        EXPECT_EQ(o.do_tab, c.tab) << c.file;
        EXPECT_EQ(o.do_comma, c.comma) << c.file;
        EXPECT_FALSE(o.do_space || o.do_other || o.do_consecutive || o.row_labels) << c.file;
    }
}

TEST(ImportGuess, headers_when_the_first_line_is_all_text_and_the_second_is_not) {
    struct Case {
        Lines lines;
        // Three outcomes: true and false are decisions, while nullopt leaves the choice to the
        // memory or the default.
        std::optional<bool> headers;
        const char* why;
    };
    // Records are compared, not raw lines. In the case of the two-line quoted field, the first two
    // lines join into one record of two texts, and "s1,0.3" is the second record.
    const std::vector<Case> cases = {
        {{"Study,A,B", "s1,1,2.5"}, true, "labels over numbers"},
        {{",A,B", "s1,1,2.50", "s2,x,"}, true, "a saved table: the label column's caption is empty"},
        {{"", "  ", "Study,r", "", "s1,0.5"}, true, "blank lines are not records"},
        {{"Study,r", "\"s1\",\"0.5\""}, true, "a quoted number is a number, as the import reads it"},
        {{"\"Lee,", "J.\",r", "s1,0.3"}, true, "a quoted first field over two lines"},
        {{"1,2", "3,4"}, false, "numbers are no labels"},
        {{"Study,1990", "s1,4"}, false, "a number on the first line"},
        {{"a,b", "c,d"}, std::nullopt, "two lines of text do not tell"},
        {{"Study,A"}, std::nullopt, "one line does not tell"},
        {{",,", "1,2,3"}, std::nullopt, "a first line without any text"},
    };
    for (const Case& c : cases) EXPECT_EQ(guess_col_headers(c.lines, with_commas()), c.headers) << c.why;
    // The guess splits with the chosen delimiters: with tabs each line is a single text field.
    EXPECT_EQ(guess_col_headers({"Study,A", "s1,1"}, ImportTextOptions{}), std::nullopt);
    // The fixture files of the import tests.
    for (const char* name : {"import_commas_bom_crlf.csv", "import_tabs_headers.txt", "import_spreadsheet_1252.csv"}) {
        // Without a memory an undecided guess would end as false, so true here shows that the
        // extension's delimiters split each fixture well enough to decide.
        const fs::path path = fs::path(VANTRIC_TEST_DATA_DIR) / name;
        const Expected<TextFile> file = read_text_file(path);
        ASSERT_TRUE(file) << name;
        EXPECT_TRUE(opening_import_options(path, file->lines, nullptr).col_headers) << name;
    }
}

TEST(ImportGuess, remembered_options_of_the_same_type_win_over_the_extension) {
    DialogMemory memory;
    ImportTextOptions semicolons;
    semicolons.do_tab = false;
    semicolons.do_other = true;
    semicolons.other = ";";
    semicolons.row_labels = true;
    semicolons.col_headers = true;
    remember_import_options(memory, "csv", semicolons);

    const Lines labelled = {"Study;A", "s1;1"};
    const ImportTextOptions csv = opening_import_options("/x/next.csv", labelled, &memory);
    EXPECT_FALSE(csv.do_tab);
    EXPECT_FALSE(csv.do_comma);
    EXPECT_TRUE(csv.do_other);
    EXPECT_EQ(csv.other, ";");
    EXPECT_TRUE(csv.row_labels);
    EXPECT_TRUE(csv.col_headers);
    EXPECT_EQ(csv.filename, "/x/next.csv");

    // The file's own first lines decide the header box where they tell; the memory where not.
    EXPECT_FALSE(opening_import_options("n.csv", {"1;2", "3;4"}, &memory).col_headers);
    // Split at the remembered semicolon, both lines are all text, so the guess is nullopt and the
    // remembered true stands. The next call has no memory and falls back to false.
    EXPECT_TRUE(opening_import_options("t.csv", {"a;b", "c;d"}, &memory).col_headers);
    EXPECT_FALSE(opening_import_options("t.csv", {"a;b", "c;d"}, nullptr).col_headers);

    // Another type keeps its own defaults.
    const ImportTextOptions txt = opening_import_options("t.txt", labelled, &memory);
    EXPECT_TRUE(txt.do_tab);
    EXPECT_FALSE(txt.do_other || txt.row_labels);
    EXPECT_FALSE(remembered_import_options(memory, "txt"));

    // Remembered without other characters, the old ones are not left behind.
    semicolons.other.clear();
    semicolons.do_other = false;
    semicolons.do_comma = true;
    remember_import_options(memory, "csv", semicolons);
    // The dereference relies on the entry stored just above; a type never stored gives an empty
    // result, as "txt" did.
    EXPECT_EQ(remembered_import_options(memory, "csv")->other, "");
}

}  // namespace
}  // namespace vantric
