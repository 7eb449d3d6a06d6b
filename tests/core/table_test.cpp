/*
 * Checks the in-memory data table, the text form of its cells, its export to delimited lines and
 * the parsers for numeric text. Each table test builds its own VantricData, adds rows and columns
 * first because cells are addressed by zero-based row and column index, then compares what the
 * grid, the row lists and the column lists report. The number tests are tables of inputs and
 * expected results run through one loop, with the input or expected text often printed on failure.
 * The cell text matters beyond display, since group filters match against it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/data/number_parse.h"
#include "core/data/table.h"

namespace vantric {
namespace {

// Collects a row's or column's cells as their value texts, in list order.
template <class Range>
std::vector<std::string> texts(const Range& values) {
    // Each pointer is dereferenced unchecked, so iterating a row's or column's values must never
    // yield null for a deleted cell.
    std::vector<std::string> out;
    for (const VantricValue* v : values) out.push_back(v->text());
    return out;
}

// A default label takes its number from the position in the table, not from a count of unlabelled
// entries: "x" occupies place 2, so the next unnamed column is "Column 3".
TEST(VantricData, FreshTableAndDefaultLabels) {
    VantricData data;
    EXPECT_EQ(data.nrows(), 0);
    EXPECT_EQ(data.ncols(), 0);
    EXPECT_EQ(data.add_row()->label(), "Row 1");
    EXPECT_EQ(data.add_row()->label(), "Row 2");
    EXPECT_EQ(data.add_row("s3")->label(), "s3");
    EXPECT_EQ(data.add_col()->label(), "Column 1");
    EXPECT_EQ(data.add_col("x")->label(), "x");
    EXPECT_EQ(data.add_col()->label(), "Column 3");
    EXPECT_EQ(data.column_labels(), (std::vector<std::string>{"Column 1", "x", "Column 3"}));
    // Indices start at 0 while default labels start at 1, so index 2 is the third row, "s3".
    EXPECT_EQ(data.row_number(data.row(2)), 2);
    EXPECT_EQ(data.col_number(data.col(1)), 1);
}

TEST(VantricData, ColumnsAreComparedByIdentityAndFoundByLabel) {
    VantricData data;
    VantricCol* first = data.add_col("a");
    VantricCol* second = data.add_col("a");
    EXPECT_NE(first, second);
    EXPECT_EQ(data.find_col("a"), first);  // the first of equal labels
    EXPECT_EQ(data.find_col("b"), nullptr);
    VantricRow* r = data.add_row("s1");
    EXPECT_EQ(data.find_row("s1"), r);

    // A row that belongs to another table has no number here. The lookup has to throw rather than
    // return an index that happens to fit.
    VantricData other;
    VantricRow* foreign = other.add_row();
    EXPECT_THROW((void)data.row_number(foreign), std::invalid_argument);
    // The table holds one row and two columns, so column 2 and, below, row 1 are the first indices
    // past the end. The cast to void marks the result as deliberately dropped.
    EXPECT_THROW((void)data.value(0, 2), std::out_of_range);
    EXPECT_THROW((void)data.value(1, 0), std::out_of_range);
}

TEST(VantricData, CheckValueBySelector) {
    VantricData data;
    data.add_row();
    // Five columns but four cells: column 4 stays empty so that the tests below can tell an empty
    // cell from one of the wrong kind.
    for (int c = 0; c < 5; ++c) data.add_col();
    data.add_value(0, 0, std::string("marine"));
    data.add_value(0, 1, 3LL);
    data.add_value(0, 2, 3.0);
    data.add_value(0, 3, std::string("2.5"));  // a numeric text that was never converted

    EXPECT_FALSE(data.check_value(0, 0, VALUE_NUMBER));
    EXPECT_EQ(data.check_value(0, 0), std::nullopt);  // VALUE_NUMBER is the default
    EXPECT_EQ(data.check_value(0, 0, VALUE_STRING), CellContent{std::string("marine")});
    EXPECT_EQ(data.check_value(0, 1, VALUE_STRING), CellContent{std::string("3")});
    EXPECT_EQ(data.check_value(0, 2, VALUE_STRING), CellContent{std::string("3.0")});
    EXPECT_EQ(data.check_value(0, 1, VALUE_ANY), CellContent{3LL});
    EXPECT_EQ(data.check_value(0, 2, VALUE_NUMBER), CellContent{3.0});
    // A text that reads as a number passes the number selector but comes back in its stored form,
    // as text. check_number is the call that converts it, giving 2.5 below.
    EXPECT_EQ(data.check_value(0, 3, VALUE_NUMBER), CellContent{std::string("2.5")});
    for (int selector : {VALUE_NUMBER, VALUE_STRING, VALUE_ANY})
        EXPECT_FALSE(data.check_value(0, 4, selector)) << selector;

    // The whole number 3 is widened, so callers of check_number get a double whichever way the
    // cell was stored.
    EXPECT_EQ(data.check_number(0, 1), 3.0);
    EXPECT_EQ(data.check_number(0, 3), 2.5);
    EXPECT_FALSE(data.check_number(0, 0));
    EXPECT_FALSE(data.check_number(0, 4));
    EXPECT_EQ(data.value_text(0, 4), "[blanks]");
    EXPECT_TRUE(data.value(0, 3)->is_number());
    EXPECT_FALSE(data.value(0, 0)->is_number());
}

TEST(ValueText, WholeRealAndTextForms) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        CellContent content;
        const char* text;
    };
    // A real keeps a decimal point or an exponent, so 3.0 and the whole number 3 stay
    // distinguishable as text. Exponents have at least two digits, as in 1e-05.
    const Case cases[] = {
        {3LL, "3"},
        {-12LL, "-12"},
        {3.0, "3.0"},
        {0.25, "0.25"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},  // fixed from 1e-4 up
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},        // fixed below 1e16
        {0.1 + 0.2, "0.30000000000000004"},  // shortest round trip keeps every needed digit
        {-2.5, "-2.5"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::string("Quercus alba"), "Quercus alba"},
    };
    for (const Case& c : cases) EXPECT_EQ(content_text(c.content), c.text);
}

TEST(VantricData, AddReplaceDeleteKeepAllThreeViewsTogether) {
    VantricData data;
    data.add_row("s1");
    data.add_row("s2");
    data.add_col("a");
    data.add_col("b");

    // replace_value on an empty cell behaves like add_value
    VantricValue* v = data.replace_value(0, 1, 5LL);
    // The returned pointer must be the very cell the grid holds, and the row and column lists
    // checked below must show that same content.
    EXPECT_EQ(data.value(0, 1), v);
    EXPECT_EQ(v->position(), (CellPosition{0, 1}));
    EXPECT_EQ(v->row(), data.row(0));
    EXPECT_EQ(v->col(), data.col(1));
    EXPECT_EQ(texts(data.row(0)->values()), std::vector<std::string>{"5"});
    EXPECT_EQ(texts(data.col(1)->values()), std::vector<std::string>{"5"});

    data.add_value(0, 0, std::string("x"));
    data.replace_value(0, 1, 6.5);  // moves to the end of its row's list, as a new cell
    EXPECT_EQ(texts(data.row(0)->values()), (std::vector<std::string>{"x", "6.5"}));
    EXPECT_EQ(texts(data.col(1)->values()), std::vector<std::string>{"6.5"});

    // add_value on a filled cell must not leave the old cell behind in the lists
    data.add_value(0, 1, 7LL);
    EXPECT_EQ(texts(data.row(0)->values()), (std::vector<std::string>{"x", "7"}));
    EXPECT_EQ(data.col(1)->value_count(), 1u);

    data.delete_value(0, 0);
    data.delete_value(1, 0);  // empty: no effect
    EXPECT_EQ(data.value(0, 0), nullptr);
    EXPECT_EQ(texts(data.row(0)->values()), std::vector<std::string>{"7"});
    EXPECT_EQ(data.col(0)->value_count(), 0u);
}

TEST(VantricData, ReplacingEveryCellOfALongColumnKeepsOrderAndLinks) {
    // Deletions leave holes that are squeezed out later; the lists must stay in insertion order
    // and every cell must still know its place.
    VantricData data;
    data.add_col("a");
    const int n = 2000;
    for (int r = 0; r < n; ++r) {
        data.add_row();
        // The cast stores the content as long long, the alternative that std::get asks for when
        // the order is read back.
        data.add_value(r, 0, static_cast<long long>(r));
    }
    // The first pass leaves the 1000 odd rows. Replacing each of them moves it to the end of the
    // column in turn, and the last pass appends the even rows, so the list ends as -1, -3, ...,
    // -1999, 0, 2, ..., 1998.
    for (int r = 0; r < n; r += 2) data.delete_value(r, 0);
    for (int r = 1; r < n; r += 2) data.replace_value(r, 0, static_cast<long long>(-r));
    for (int r = 0; r < n; r += 2) data.add_value(r, 0, static_cast<long long>(r));

    // This has to stop the test on a mismatch, because the loops below index order up to n - 1.
    ASSERT_EQ(data.col(0)->value_count(), static_cast<std::size_t>(n));
    std::vector<long long> order;
    for (const VantricValue* v : data.col(0)->values()) order.push_back(std::get<long long>(v->value));
    for (int i = 0; i < n / 2; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], -(2 * i + 1));
    // The second half starts at index 1000: i = 0 expects 0 there, and i = 999 expects 1998 at
    // index 1999.
    for (int i = 0; i < n / 2; ++i) EXPECT_EQ(order[static_cast<std::size_t>(n / 2 + i)], 2 * i);
    for (int r = 0; r < n; ++r) {
        // An assertion rather than an expectation, since the next line dereferences the cell.
        ASSERT_NE(data.value(r, 0), nullptr);
        EXPECT_EQ(data.value(r, 0)->row_number(), r);
        EXPECT_EQ(data.row(r)->value_count(), 1u);
    }
    // Deleting everything again after compaction still finds each cell through its own slot.
    for (int r = n - 1; r >= 0; --r) data.delete_value(r, 0);
    EXPECT_EQ(data.col(0)->value_count(), 0u);
}

TEST(VantricCol, TransformFlagsComeFromTheEffectSizeKind) {
    VantricData data;
    VantricCol* plain = data.add_col("x");
    EXPECT_FALSE(plain->log_transformed());
    EXPECT_FALSE(plain->z_transformed());
    VantricCol* lnrr = data.add_col("ln Response Ratio");
    // The first flag is the log transform and the second the z transform, as the two expectations
    // below tell apart.
    lnrr->effect_size = EffectSizeKind{"ln Response Ratio", true, false};
    lnrr->effect_var = data.add_col("Var(ln Response Ratio)");
    EXPECT_TRUE(lnrr->log_transformed());
    EXPECT_FALSE(lnrr->z_transformed());
    EXPECT_EQ(lnrr->effect_var->label(), "Var(ln Response Ratio)");
}

TEST(VantricRow, NotFilteredCombinesHandAndValueFilters) {
    VantricData data;
    data.add_col("A");
    data.add_col("B");
    for (int r = 0; r < 3; ++r) data.add_row();
    data.add_value(0, 0, std::string("marine"));
    data.add_value(1, 0, 2.0);
    // row 2 has no cell in A
    data.add_value(2, 1, 1LL);

    for (const VantricRow* row : data.rows()) EXPECT_TRUE(row->not_filtered());

    // The filter lists the values to hide, not those to keep. A row without a cell in the column
    // counts as "[blanks]", so row 2 drops out while rows 0 and 1 stay.
    data.col(0)->set_group_filter({"[blanks]"});
    EXPECT_TRUE(data.row(0)->not_filtered());
    EXPECT_TRUE(data.row(1)->not_filtered());
    EXPECT_FALSE(data.row(2)->not_filtered());

    // a real is compared through its value text: 2.0 is "2.0", not "2"
    data.col(0)->set_group_filter({"2"});
    EXPECT_TRUE(data.row(1)->not_filtered());
    data.col(0)->set_group_filter({"2.0"});
    EXPECT_FALSE(data.row(1)->not_filtered());

    data.col(0)->clear_group_filter();
    // The hand filter works without any column filter, and filtering_cols does not report it: the
    // row is hidden while that list is empty.
    data.row(0)->include_row = false;
    EXPECT_FALSE(data.row(0)->not_filtered());
    EXPECT_TRUE(data.filtering_cols().empty());
}

TEST(VantricData, ExportToList) {
    // the worked example: columns a and b, row s1 holding 1 and 2.5, commas, 2 decimals
    VantricData data;
    data.add_col("a");
    data.add_col("b");
    data.add_row("s1");
    data.add_value(0, 0, 1LL);
    data.add_value(0, 1, 2.5);
    // The header line opens with an empty field above the row labels. The decimals apply to reals,
    // so 2.5 becomes 2.50 while the whole number 1 stays as it is.
    EXPECT_EQ(data.export_to_list(",", 2), (std::vector<std::string>{",a,b\n", "s1,1,2.50\n"}));

    // defaults: tab and full precision; empty cells are empty fields; a label or text is
    // quoted only where it holds the separator; filtered rows are written too
    data.add_col("c");
    data.add_row("s,2");
    data.add_value(1, 2, std::string("x, y"));
    data.row(1)->include_row = false;
    EXPECT_EQ(data.export_to_list(), (std::vector<std::string>{"\ta\tb\tc\n", "s1\t1\t2.5\t\n", "s,2\t\t\tx, y\n"}));
    // Entry 2 is the second data row, after the header and s1. Its cells in a and b are empty,
    // hence the three commas in a row.
    EXPECT_EQ(data.export_to_list(",", 1)[2], "\"s,2\",,,\"x, y\"\n");
}

TEST(VantricData, ExportRoundsHalfToEven) {
    // 2.5 and 3.5 are exact binary values, so correct rounding gives the even digit; 2.75 is
    // exact as well and rounds to 2.8.
    struct Case {
        CellContent value;
        int decimals;
        const char* text;
    };
    // At one decimal 2.75 lies midway between 2.7 and 2.8 and takes the even 8; -0.125 likewise
    // gives -0.12. The text "1e3" is exported as the number it reads as, with the requested
    // decimals, whereas 7 gets none.
    const Case cases[] = {{2.5, 0, "2"}, {3.5, 0, "4"},        {2.75, 1, "2.8"},
                          {7LL, 0, "7"}, {-0.125, 2, "-0.12"}, {std::string("1e3"), 1, "1000.0"}};
    for (const Case& c : cases) {
        VantricData data;
        data.add_col("v");
        data.add_row("r");
        data.add_value(0, 0, c.value);
        EXPECT_EQ(data.export_to_list("\t", c.decimals)[1], std::string("r\t") + c.text + "\n") << c.text;
    }
}

TEST(NumberParse, RealsAndWholeNumbers) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        std::optional<double> real;
    };
    // An empty optional means the text is rejected. The whole text must be a number, so
    // surrounding blanks, digit separators and a bare exponent fail. A magnitude too large becomes
    // infinity and one too small becomes 0, yet a zero with a huge exponent is still 0.
    const Case reals[] = {
        {"3", 3.0},
        {"-3.25", -3.25},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E-2", 0.01},
        {"2.5e+1", 25.0},
        {"inf", inf},
        {"-Infinity", -inf},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {"0e999999999999", 0.0},
        {"1,000", {}},
        {"0x1A", {}},
        {"", {}},
        {".", {}},
        {"e5", {}},
        {"1e", {}},
        {"1e+", {}},
        {" 1", {}},
        {"1 ", {}},
        {"--1", {}},
        {"1.2.3", {}},
        {"infinit", {}},
        {"1_000.5", {}},
        {"nanx", {}},
    };
    for (const Case& c : reals) EXPECT_EQ(parse_real(c.text), c.real) << c.text;
    // NaN is unequal to itself, so it cannot sit in the table above and be compared with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(parse_real("NaN").value()));

    struct WholeCase {
        const char* text;
        std::optional<long long> value;
    };
    // A single underscore is accepted between digits, though not doubled, leading or trailing.
    // Leading zeros do not switch the base: "007" is 7. Anything with a point or an exponent is
    // refused even when its value is whole.
    const WholeCase wholes[] = {
        {"3", 3},
        {"-0", 0},
        {"+42", 42},
        {"007", 7},
        {"1_000", 1000},
        {"1__000", {}},
        {"_1", {}},
        {"1_", {}},
        {"3.0", {}},
        {"1e3", {}},
        {"", {}},
        {"-", {}},
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", {}},  // beyond 64 bits: read as a real instead
    };
    for (const WholeCase& c : wholes) EXPECT_EQ(parse_whole(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace vantric
