#pragma once
// The in-memory table of studies: rows (studies), columns (variables) and a sparse set of cells.
//
// Rows and columns are only ever appended, so each keeps its own index and lookups by index, by
// object or by label are constant time; the table owns everything and hands out non-owning
// pointers that stay valid for the table's lifetime. The table is neither copyable nor movable
// because rows and columns point back at it.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/data/number_parse.h"

namespace vantric {

// Value-type selectors of check_value.
inline constexpr int VALUE_NUMBER = 0;
inline constexpr int VALUE_STRING = 1;
inline constexpr int VALUE_ANY = 2;

// A filled cell holds a whole number, a real number or a text.
using CellContent = std::variant<long long, double, std::string>;

class VantricData;
class VantricRow;
class VantricCol;

// What an effect-size column remembers of the measure that produced it. The effect-size driver
// copies these from its measure record when it appends the column.
struct EffectSizeKind {
    std::string name;
    bool log_transformed = false;
    bool z_transformed = false;
};

struct CellPosition {
    int row = 0;
    int col = 0;
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

// The content as a number (whole numbers widened, numeric texts parsed), or nothing.
std::optional<double> content_number(const CellContent& content);
// Value text used for filtering and group names: 3 -> "3", 3.0 -> "3.0", 1e-05 -> "1e-05",
// texts unchanged.
std::string content_text(const CellContent& content);
// "[blanks]" in English: the value text of an empty cell.
std::string blanks_marker();

// A range of numbers, bounds included; an absent bound leaves that side open.
struct NumberRange {
    std::optional<double> from;
    std::optional<double> to;
    bool contains(double x) const { return (!from || x >= *from) && (!to || x <= *to); }
    friend bool operator==(const NumberRange&, const NumberRange&) = default;
};

// One cell.
class VantricValue {
public:
    CellContent value;

    VantricRow* row() const { return row_; }
    VantricCol* col() const { return col_; }

    CellPosition position() const;
    int row_number() const;
    int col_number() const;
    // Stored cells always hold content, so this is false; kept for readers written against the
    // absent-value convention.
    bool is_none() const { return false; }
    bool is_number() const;
    std::string text() const { return content_text(value); }

private:
    friend class VantricData;
    VantricRow* row_ = nullptr;
    VantricCol* col_ = nullptr;
    // Indices in the row's and the column's value lists (32 bits keep a cell at 64 bytes).
    std::uint32_t row_slot_ = 0;
    std::uint32_t col_slot_ = 0;
};

namespace detail {
// Cells in the order they were added; deletions leave a hole that is squeezed out once holes
// make up half the list, so deleting or replacing every cell of a long column stays linear.
struct ValueList {
    std::vector<VantricValue*> items;
    std::size_t holes = 0;
    std::size_t size() const { return items.size() - holes; }
};

// Stable-address storage that allocates in large blocks: a table of 100,000 x 20 cells would
// otherwise cost millions of small allocations.
template <class T, std::size_t BlockSize = 4096>
class Arena {
public:
    T& emplace_back() {
        if (blocks_.empty() || used_ == BlockSize) {
            blocks_.push_back(std::make_unique<T[]>(BlockSize));
            used_ = 0;
        }
        return blocks_.back()[used_++];
    }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t used_ = BlockSize;
};
}  // namespace detail

// A forward range over a row's or column's cells that steps over deleted slots. Usable as a
// const object; invalidated by adding or deleting cells of the same row or column.
class ValueRange {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = VantricValue*;
        using difference_type = std::ptrdiff_t;
        using pointer = VantricValue* const*;
        using reference = VantricValue* const&;

        iterator() = default;
        iterator(VantricValue* const* at, VantricValue* const* end) : at_(at), end_(end) { skip(); }
        reference operator*() const { return *at_; }
        iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

    private:
        void skip() {
            while (at_ != end_ && *at_ == nullptr) ++at_;
        }
        VantricValue* const* at_ = nullptr;
        VantricValue* const* end_ = nullptr;
    };

    explicit ValueRange(const std::vector<VantricValue*>& items)
        : begin_(items.data()), end_(items.data() + items.size()) {}
    iterator begin() const { return {begin_, end_}; }
    iterator end() const { return {end_, end_}; }

private:
    VantricValue* const* begin_;
    VantricValue* const* end_;
};

// One study.
class VantricRow {
public:
    const std::string& label() const { return label_; }
    VantricData* data() const { return data_; }
    // The row's cells in the order they were added (a range of VantricValue*).
    ValueRange values() const { return ValueRange(values_.items); }
    std::size_t value_count() const { return values_.size(); }

    int position() const { return index_; }
    // False when switched off by hand; see not_filtered for the combined test.
    bool include_row = true;
    // True when the row takes part in analyses: not switched off, and no column's value filter
    // holds the text of this row's cell in that column.
    bool not_filtered() const;

private:
    friend class VantricData;
    std::string label_;
    VantricData* data_ = nullptr;
    int index_ = 0;
    detail::ValueList values_;
    std::vector<VantricValue*> cells_;  // by column index; shorter than ncols when trailing cells are empty
};

// One variable.
class VantricCol {
public:
    const std::string& label() const { return label_; }
    VantricData* data() const { return data_; }
    ValueRange values() const { return ValueRange(values_.items); }
    std::size_t value_count() const { return values_.size(); }

    int position() const { return index_; }

    // Set for a column of computed effect sizes, absent otherwise.
    std::optional<EffectSizeKind> effect_size;
    // For a column of computed effect sizes: the column holding their variances.
    VantricCol* effect_var = nullptr;

    bool log_transformed() const { return effect_size && effect_size->log_transformed; }
    bool z_transformed() const { return effect_size && effect_size->z_transformed; }

    // Value texts excluded within this column (the blanks marker stands for empty cells), in
    // the order they were given.
    const std::vector<std::string>& group_filter() const { return group_filter_; }
    void set_group_filter(std::vector<std::string> texts);
    void clear_group_filter() { set_group_filter({}); }
    bool excludes(const std::string& value_text) const { return filter_set_.contains(value_text); }

    // A numeric range the column's numbers must lie in (a column of many distinct numbers is
    // filtered by range rather than value by value). Texts and empty cells are not numbers and
    // follow the value filter alone.
    const std::optional<NumberRange>& range_filter() const { return range_filter_; }
    void set_range_filter(std::optional<NumberRange> range);
    // True when either filter leaves out a row whose cell in this column is `cell` (null: empty).
    bool excludes_cell(const VantricValue* cell) const;

private:
    friend class VantricData;
    std::string label_;
    VantricData* data_ = nullptr;
    int index_ = 0;
    detail::ValueList values_;
    std::vector<std::string> group_filter_;
    std::unordered_set<std::string> filter_set_;
    std::optional<NumberRange> range_filter_;
};

// Where a column label or a cell could not be found: indices outside the table, or a row or
// column of another table, raise std::out_of_range / std::invalid_argument (caller errors).
class VantricData {
public:
    VantricData() = default;
    VantricData(const VantricData&) = delete;
    VantricData& operator=(const VantricData&) = delete;

    int nrows() const { return static_cast<int>(rows_.size()); }
    int ncols() const { return static_cast<int>(cols_.size()); }
    const std::vector<VantricRow*>& rows() const { return rows_; }
    const std::vector<VantricCol*>& cols() const { return cols_; }
    VantricRow* row(int r) const;
    VantricCol* col(int c) const;

    // Appends a row; without a label it is "Row n" (n = the new row count; not looked up).
    VantricRow* add_row(std::optional<std::string> label = std::nullopt);
    // Appends a column; without a label it is "Column n".
    VantricCol* add_col(std::optional<std::string> label = std::nullopt);

    int row_number(const VantricRow* row) const;
    int col_number(const VantricCol* col) const;

    // First row / column with exactly this label, or null. Labels need not be unique.
    VantricRow* find_row(std::string_view label) const;
    VantricCol* find_col(std::string_view label) const;

    // The cell at (r, c), or null when empty.
    const VantricValue* value(int r, int c) const;
    VantricValue* value(int r, int c);

    // The cell's content filtered by the selector: VALUE_NUMBER gives it only when numeric,
    // VALUE_STRING gives its value text, VALUE_ANY gives it unchanged; empty cells give nothing.
    std::optional<CellContent> check_value(int r, int c, int value_type = VALUE_NUMBER) const;
    // The numeric reading most callers want: a present, numeric cell as a double, else nothing.
    std::optional<double> check_number(int r, int c) const;
    // The value text of a filled cell, else nothing.
    std::optional<std::string> check_text(int r, int c) const;
    // The value text, or the blanks marker for an empty cell (what value filters compare).
    std::string value_text(int r, int c) const;

    // Fills an empty cell. Given a filled cell it replaces the content, so a cell never appears
    // twice in its row's or column's list.
    VantricValue* add_value(int r, int c, CellContent v);
    // Empties the cell; nothing happens to an empty cell.
    void delete_value(int r, int c);
    // Deletes the old content, then adds the new value (the cell moves to the end of its row's
    // and column's lists, as a new cell).
    VantricValue* replace_value(int r, int c, CellContent v);

    // The table as delimited text lines, each ending with "\n": a header line (the row-label
    // column's caption, then the column labels), then every row, filtered or not: label, then
    // empty fields for empty cells, whole numbers as digits, texts unchanged, and other numbers
    // as the shortest text that reads back as the same double (the value text, so 3.0 stays a
    // real: "3.0") or, given `decimals`, in fixed point with that many places. A label or text
    // that the import would not read back as itself (it holds the separator or a line break,
    // starts with a double quote, or starts or ends with a blank) is written in double quotes
    // with its quotes doubled.
    std::vector<std::string> export_to_list(std::string_view separator = "\t",
                                            std::optional<int> decimals = std::nullopt) const;

    // The caption of the row-label column: the first field of an imported header line when
    // the file has row labels; empty otherwise.
    const std::string& row_label_caption() const { return row_label_caption_; }
    void set_row_label_caption(std::string caption) { row_label_caption_ = std::move(caption); }

    std::vector<std::string> column_labels() const;

    // Columns whose value filter is not empty or that have a range filter, in column order (kept up to date by the
    // columns).
    const std::vector<VantricCol*>& filtering_cols() const { return filtering_cols_; }

private:
    friend class VantricCol;
    void filter_changed(VantricCol* col);
    VantricValue* new_value();
    void free_value(VantricValue* v);

    detail::Arena<VantricRow, 1024> row_store_;
    detail::Arena<VantricCol, 64> col_store_;
    detail::Arena<VantricValue> value_store_;
    std::vector<VantricValue*> free_values_;
    std::vector<VantricRow*> rows_;
    std::vector<VantricCol*> cols_;
    // Label indices, extended lazily on lookup: most tables are never searched by row label,
    // and rows and columns are only appended, so the indexed prefix never goes stale.
    mutable std::unordered_map<std::string, VantricRow*> row_by_label_;
    mutable std::unordered_map<std::string, VantricCol*> col_by_label_;
    mutable std::size_t rows_indexed_ = 0;
    mutable std::size_t cols_indexed_ = 0;
    std::vector<VantricCol*> filtering_cols_;
    std::string row_label_caption_;
};

}  // namespace vantric
