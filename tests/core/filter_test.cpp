#include <gtest/gtest.h>

#include "core/data/filter.h"

namespace vantric {
namespace {

using Texts = std::vector<std::string>;

// Rows: habitat column A (marine, fresh, empty, marine), number column B (2, 10, empty, 2.0).
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_.add_col("A");
        data_.add_col("B");
        for (int r = 0; r < 4; ++r) data_.add_row();
        data_.add_value(0, 0, std::string("marine"));
        data_.add_value(1, 0, std::string("fresh"));
        data_.add_value(3, 0, std::string("marine"));
        data_.add_value(0, 1, 2LL);
        data_.add_value(1, 1, 10LL);
        data_.add_value(3, 1, 2.0);
    }
    std::vector<bool> included() const { return included_rows(data_); }
    VantricData data_;
};

TEST_F(FilterTest, GroupNamesSortedByCharacterCodeWithBlanksLast) {
    // 10 sorts before 2 as text; the real 2.0 keeps its own value text
    EXPECT_EQ(group_names(data_, *data_.col(1)), (Texts{"10", "2", "2.0", "[blanks]"}));
    EXPECT_EQ(group_names(data_, *data_.col(0)), (Texts{"fresh", "marine", "[blanks]"}));

    VantricData mixed;
    mixed.add_col("c");
    for (const char* text : {"b", "B", "a", "\xC3\xA9", "A"}) {
        mixed.add_value(mixed.add_row()->position(), 0, std::string(text));
    }
    // capitals before small letters, non-ASCII after both; no empty cell, so no blanks marker
    EXPECT_EQ(group_names(mixed, *mixed.col(0)), (Texts{"A", "B", "a", "b", "\xC3\xA9"}));
}

TEST_F(FilterTest, UntickingBlanksExcludesEmptyCellsAndTicksShowTheFilter) {
    VantricCol& a = *data_.col(0);
    const Texts names = group_names(data_, a);
    apply_group_ticks(a, names, {true, true, false});
    EXPECT_EQ(a.group_filter(), Texts{"[blanks]"});
    EXPECT_EQ(included(), (std::vector<bool>{true, true, false, true}));
    // reopening the dialog shows the excluded text unticked
    EXPECT_EQ(group_ticks(a, group_names(data_, a)), (std::vector<bool>{true, true, false}));

    // Deselect All then OK: every row is out
    apply_group_ticks(a, names, {false, false, false});
    EXPECT_EQ(a.group_filter(), (Texts{"fresh", "marine", "[blanks]"}));
    EXPECT_EQ(included(), (std::vector<bool>(4, false)));
    EXPECT_THROW(apply_group_ticks(a, names, {true}), std::invalid_argument);
}

TEST_F(FilterTest, ToggleCombinesWithValueFilters) {
    VantricRow& row0 = *data_.row(0);
    toggle_row(row0);
    EXPECT_FALSE(row0.not_filtered());
    toggle_row(row0);
    EXPECT_TRUE(row0.not_filtered());

    // a row the value filter excludes stays excluded whatever its own switch says
    data_.col(1)->set_group_filter({"2"});
    toggle_row(row0);
    toggle_row(row0);
    EXPECT_FALSE(row0.not_filtered());
    EXPECT_TRUE(data_.row(3)->not_filtered());  // 2.0 is not "2"

    clear_filters(data_);
    toggle_row(*data_.row(1));
    clear_filters(data_);
    EXPECT_EQ(included(), (std::vector<bool>(4, true)));
    EXPECT_TRUE(data_.col(1)->group_filter().empty());
}

TEST_F(FilterTest, CellColours) {
    using enum CellFilterColor;
    data_.col(0)->set_group_filter({"fresh", "[blanks]"});
    data_.row(3)->include_row = false;
    // row 0 passes; row 1 is out through A; row 2 through its empty A cell; row 3 by hand
    const CellFilterColor expected[4][2] = {
        {none, none},
        {filtered_col, filtered_row},
        {filtered_col, filtered_row},
        {filtered_row, filtered_row},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(cell_filter_color(data_, r, c), expected[r][c]) << r << "," << c;

    // two excluding columns paint both offending cells
    data_.col(1)->set_group_filter({"10"});
    EXPECT_EQ(cell_filter_color(data_, 1, 1), filtered_col);
}

TEST(RangeFilter, leaves_out_numbers_outside_the_range_and_lets_texts_and_blanks_follow_the_list) {
    VantricData data;
    data.add_col("x");
    for (int r = 0; r < 6; ++r) data.add_row();
    data.add_value(0, 0, 1LL);
    data.add_value(1, 0, 2.5);
    data.add_value(2, 0, std::string("4"));  // a numeric text is a number too
    data.add_value(3, 0, 7.0);
    data.add_value(4, 0, std::string("marine"));
    VantricCol& col = *data.col(0);
    const auto kept = [&] {
        std::vector<bool> out;
        for (const VantricRow* row : data.rows()) out.push_back(row->not_filtered());
        return out;
    };
    struct Case {
        NumberRange range;
        std::vector<bool> expected;
    };
    // hand-derived: bounds included; an absent bound is open; row 4 (text) and row 5 (empty)
    // are never numbers outside a range.
    const Case cases[] = {
        {{2.5, 4.0}, {false, true, true, false, true, true}},
        {{std::nullopt, 2.5}, {true, true, false, false, true, true}},
        {{5.0, std::nullopt}, {false, false, false, true, true, true}},
    };
    for (const Case& c : cases) {
        col.set_range_filter(c.range);
        EXPECT_EQ(kept(), c.expected);
    }
    // With the value filter on blanks as well, both apply; the cell that the range leaves out is
    // painted in the column colour.
    col.set_range_filter(NumberRange{2.5, 4.0});
    col.set_group_filter({blanks_marker()});
    EXPECT_EQ(kept(), (std::vector<bool>{false, true, true, false, true, false}));
    EXPECT_EQ(cell_filter_color(data, 0, 0), CellFilterColor::filtered_col);
    EXPECT_EQ(cell_filter_color(data, 1, 0), CellFilterColor::none);

    clear_filters(data);
    EXPECT_FALSE(col.range_filter().has_value());
    EXPECT_TRUE(data.filtering_cols().empty());
    EXPECT_EQ(kept(), std::vector<bool>(6, true));
}

TEST(NumberSpan, counts_distinct_numbers_of_a_column_and_ignores_texts) {
    VantricData data;
    data.add_col("x");
    for (int r = 0; r < 5; ++r) data.add_row();
    data.add_value(0, 0, 3LL);
    data.add_value(1, 0, 3.0);  // the same number as 3
    data.add_value(2, 0, -1.5);
    data.add_value(3, 0, std::string("n/a"));
    const auto span = number_span(*data.col(0));
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(span->min, -1.5);
    EXPECT_EQ(span->max, 3.0);
    EXPECT_EQ(span->distinct, 2u);
    data.add_col("texts");
    EXPECT_FALSE(number_span(*data.col(1)).has_value());
}

}  // namespace
}  // namespace vantric
