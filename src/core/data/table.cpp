/*
 * Stores the table's cells, filters its rows and renders it as delimited text. A filled cell is
 * linked from three places: its row's list, its column's list and the row's array by column index;
 * adding and deleting must change all three together. Each cell remembers its slot in both lists,
 * so it can be removed without a search. Setting a column filter reports back to the table, which
 * keeps a short list of filtering columns for the row test to walk.
 */
#include "core/data/table.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// The slot must hold a live cell, or holes is counted wrongly. Trimming keeps the last item
// non-null, so an emptied list has size 0 and no holes.
void remove_from(detail::ValueList& list, std::size_t slot, auto&& slot_of) {
    // slot_of(v) gives a reference to the cell's own index in this list.
    list.items[slot] = nullptr;
    ++list.holes;
    if (slot + 1 == list.items.size()) {
        // Trailing holes cost nothing to drop.
        while (!list.items.empty() && list.items.back() == nullptr) {
            list.items.pop_back();
            --list.holes;
        }
    }
    // Squeezes in place, keeping the order and giving each moved cell its new index. With 40
    // items, 20 holes are left alone (40 > 40 is false) and the 21st leaves 19 items. The floor of
    // 16 spares short lists the repeated work.
    if (list.holes > 16 && list.holes * 2 > list.items.size()) {
        std::size_t out = 0;
        for (VantricValue* v : list.items) {
            if (v == nullptr) continue;
            slot_of(v) = static_cast<std::uint32_t>(out);
            list.items[out++] = v;
        }
        list.items.resize(out);
        list.holes = 0;
    }
}

}  // namespace

std::string blanks_marker() {
    return "[" + get_text("blanks") + "]";
}

// Whole numbers beyond 2^53 may be rounded by the widening. Texts such as "inf" and "nan" count as
// numbers, because parse_real accepts them.
std::optional<double> content_number(const CellContent& content) {
    if (auto v = std::get_if<long long>(&content)) return static_cast<double>(*v);
    if (auto v = std::get_if<double>(&content)) return *v;
    return parse_real(std::get<std::string>(content));
}

std::string content_text(const CellContent& content) {
    if (auto v = std::get_if<long long>(&content)) return integer_text(*v);
    if (auto v = std::get_if<double>(&content)) return real_value_text(*v);
    return std::get<std::string>(content);
}

// ---------------------------------------------------------------------------------------------

CellPosition VantricValue::position() const {
    return {row_->position(), col_->position()};
}
int VantricValue::row_number() const {
    return row_->position();
}
int VantricValue::col_number() const {
    return col_->position();
}

bool VantricValue::is_number() const {
    if (auto s = std::get_if<std::string>(&value)) return parse_real(*s).has_value();
    return true;
}

// Visits the filtering columns alone, so a table without filters costs one flag test per row. A
// column index past the end of cells_ means an empty cell.
bool VantricRow::not_filtered() const {
    if (!include_row) return false;
    for (const VantricCol* col : data_->filtering_cols()) {
        const auto c = static_cast<std::size_t>(col->position());
        const VantricValue* v = c < cells_.size() ? cells_[c] : nullptr;
        if (col->excludes_cell(v)) return false;
    }
    return true;
}

void VantricCol::set_group_filter(std::vector<std::string> texts) {
    group_filter_ = std::move(texts);
    // Built from group_filter_ because texts has been moved from. Both copies must be set before
    // filter_changed, which reads the filter to decide whether the column stays listed.
    filter_set_ = std::unordered_set<std::string>(group_filter_.begin(), group_filter_.end());
    data_->filter_changed(this);
}

void VantricCol::set_range_filter(std::optional<NumberRange> range) {
    range_filter_ = range;
    data_->filter_changed(this);
}

// An empty cell skips the range and is tested as the blanks marker. The tests for an empty
// filter_set_ avoid building a text for nothing.
bool VantricCol::excludes_cell(const VantricValue* cell) const {
    if (!cell) return !filter_set_.empty() && excludes(blanks_marker());
    if (range_filter_) {
        // Numeric texts are held to the range too: "12" is excluded by 0 to 10. A NaN fails every
        // comparison, so any bound excludes it. A number inside the range can still be excluded by
        // the value filter.
        if (const auto x = content_number(cell->value); x && !range_filter_->contains(*x)) return true;
    }
    return !filter_set_.empty() && excludes(cell->text());
}

// ---------------------------------------------------------------------------------------------

void VantricData::filter_changed(VantricCol* col) {
    // Removing the column first prevents a double entry when a filter is changed, and is all that
    // is needed when the last filter is cleared.
    std::erase(filtering_cols_, col);
    if (col->group_filter().empty() && !col->range_filter()) return;
    // Keep column order so that the first excluding column is found first.
    auto at = filtering_cols_.begin();
    while (at != filtering_cols_.end() && (*at)->position() < col->position()) ++at;
    filtering_cols_.insert(at, col);
}

VantricRow* VantricData::row(int r) const {
    if (r < 0 || r >= nrows()) throw std::out_of_range("row index outside the table");
    return rows_[static_cast<std::size_t>(r)];
}

VantricCol* VantricData::col(int c) const {
    if (c < 0 || c >= ncols()) throw std::out_of_range("column index outside the table");
    return cols_[static_cast<std::size_t>(c)];
}

VantricRow* VantricData::add_row(std::optional<std::string> label) {
    VantricRow& row = row_store_.emplace_back();
    row.data_ = this;
    // Taken before the push, so the first row gets index 0 and the default label "Row 1".
    row.index_ = nrows();
    row.label_ = label ? std::move(*label) : "Row " + std::to_string(nrows() + 1);
    rows_.push_back(&row);
    return &row;
}

// Existing rows do not get a longer cells_ here, which is why readers compare the index with its
// size first.
VantricCol* VantricData::add_col(std::optional<std::string> label) {
    VantricCol& col = col_store_.emplace_back();
    col.data_ = this;
    col.index_ = ncols();
    col.label_ = label ? std::move(*label) : "Column " + std::to_string(ncols() + 1);
    cols_.push_back(&col);
    return &col;
}

int VantricData::row_number(const VantricRow* row) const {
    if (row == nullptr || row->data() != this) throw std::invalid_argument("row of another table");
    return row->position();
}

int VantricData::col_number(const VantricCol* col) const {
    if (col == nullptr || col->data() != this) throw std::invalid_argument("column of another table");
    return col->position();
}

// Indexes the rows added since the last lookup, then searches. try_emplace keeps an existing
// entry, so the first of several equal labels wins. This const method writes to the index, so
// simultaneous lookups from several threads need a lock.
VantricRow* VantricData::find_row(std::string_view label) const {
    for (; rows_indexed_ < rows_.size(); ++rows_indexed_)
        row_by_label_.try_emplace(rows_[rows_indexed_]->label_, rows_[rows_indexed_]);
    auto it = row_by_label_.find(std::string(label));
    return it == row_by_label_.end() ? nullptr : it->second;
}

VantricCol* VantricData::find_col(std::string_view label) const {
    for (; cols_indexed_ < cols_.size(); ++cols_indexed_)
        col_by_label_.try_emplace(cols_[cols_indexed_]->label_, cols_[cols_indexed_]);
    auto it = col_by_label_.find(std::string(label));
    return it == col_by_label_.end() ? nullptr : it->second;
}

const VantricValue* VantricData::value(int r, int c) const {
    const VantricRow* rw = row(r);
    col(c);  // range check
    const auto ci = static_cast<std::size_t>(c);
    return ci < rw->cells_.size() ? rw->cells_[ci] : nullptr;
}

VantricValue* VantricData::value(int r, int c) {
    // std::as_const selects the const overload; without it this method would call itself forever.
    // Dropping const is allowed because the cells themselves are not const objects.
    return const_cast<VantricValue*>(std::as_const(*this).value(r, c));
}

std::optional<CellContent> VantricData::check_value(int r, int c, int value_type) const {
    const VantricValue* v = value(r, c);
    if (v == nullptr) return std::nullopt;
    switch (value_type) {
        case VALUE_NUMBER:
            // The content is returned as stored: a text "12" passes the test but comes back as a
            // text, whereas check_number gives 12.0.
            if (v->is_number()) return v->value;
            return std::nullopt;
        case VALUE_STRING: return CellContent{v->text()};
        // Any selector other than the two above acts as VALUE_ANY.
        default: return v->value;
    }
}

std::optional<double> VantricData::check_number(int r, int c) const {
    const VantricValue* v = value(r, c);
    return v ? content_number(v->value) : std::nullopt;
}

std::optional<std::string> VantricData::check_text(int r, int c) const {
    const VantricValue* v = value(r, c);
    return v ? std::optional<std::string>(v->text()) : std::nullopt;
}

std::string VantricData::value_text(int r, int c) const {
    const VantricValue* v = value(r, c);
    return v ? v->text() : blanks_marker();
}

// Deleted cells are reused, last freed first, so a pointer kept to a deleted cell may later show a
// different cell.
VantricValue* VantricData::new_value() {
    if (!free_values_.empty()) {
        VantricValue* v = free_values_.back();
        free_values_.pop_back();
        return v;
    }
    return &value_store_.emplace_back();
}

void VantricData::free_value(VantricValue* v) {
    *v = VantricValue{};
    free_values_.push_back(v);
}

VantricValue* VantricData::add_value(int r, int c, CellContent content) {
    // The lookup also checks both indices, so a bad one throws before anything is changed.
    if (value(r, c) != nullptr) delete_value(r, c);
    VantricRow* rw = row(r);
    VantricCol* cl = col(c);
    VantricValue* v = new_value();
    v->value = std::move(content);
    v->row_ = rw;
    v->col_ = cl;
    // Most rows fill most columns: size a row's lists once rather than growing them cell by cell.
    if (rw->values_.items.empty()) rw->values_.items.reserve(cols_.size());
    // Each slot is the list's size before the push, which is the index the cell is about to take.
    v->row_slot_ = static_cast<std::uint32_t>(rw->values_.items.size());
    rw->values_.items.push_back(v);
    v->col_slot_ = static_cast<std::uint32_t>(cl->values_.items.size());
    cl->values_.items.push_back(v);
    const auto ci = static_cast<std::size_t>(c);
    // Grows to the full column count at once, so filling a row from left to right resizes it once.
    if (rw->cells_.size() <= ci) rw->cells_.resize(std::max(ci + 1, cols_.size()), nullptr);
    rw->cells_[ci] = v;
    return v;
}

void VantricData::delete_value(int r, int c) {
    VantricValue* v = value(r, c);
    if (v == nullptr) return;
    // Row and column are read first and the cell is freed last, since free_value resets its links
    // and slots.
    VantricRow* rw = v->row_;
    VantricCol* cl = v->col_;
    // The two lambdas name the slot field to renumber if the list is squeezed: row_slot_ for the
    // row's list, col_slot_ for the column's.
    remove_from(rw->values_, v->row_slot_, [](VantricValue* x) -> std::uint32_t& { return x->row_slot_; });
    remove_from(cl->values_, v->col_slot_, [](VantricValue* x) -> std::uint32_t& { return x->col_slot_; });
    rw->cells_[static_cast<std::size_t>(c)] = nullptr;
    free_value(v);
}

VantricValue* VantricData::replace_value(int r, int c, CellContent v) {
    // v is a separate copy, so content taken from the very cell being replaced survives this
    // deletion.
    delete_value(r, c);
    return add_value(r, c, std::move(v));
}

std::vector<std::string> VantricData::column_labels() const {
    std::vector<std::string> labels;
    labels.reserve(cols_.size());
    for (const VantricCol* c : cols_) labels.push_back(c->label());
    return labels;
}

namespace {

bool is_field_blank(char c) {
    return c == ' ' || c == '\t';
}

// The field as the import reads it back: quoted when it holds the separator or a line break,
// begins with a quote after blanks (the import would take that for a quoted field), or begins
// or ends with a blank (which a line's end or the cell's trimming would drop).
void append_field(std::string& line, std::string_view text, std::string_view separator) {
    const std::size_t first = text.find_first_not_of(" \t");
    // The test for an empty separator matters because find would match it in every text and quote
    // every field. A quote further in does not force quoting: say "hi" is written as it is, while
    // "hi" becomes """hi""".
    const bool needs_quotes = (!separator.empty() && text.find(separator) != std::string_view::npos) ||
                              text.find_first_of("\r\n") != std::string_view::npos ||
                              (first != std::string_view::npos && text[first] == '"') ||
                              (!text.empty() && (is_field_blank(text.front()) || is_field_blank(text.back())));
    if (!needs_quotes) {
        line += text;
        return;
    }
    line += '"';
    for (const char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace

std::vector<std::string> VantricData::export_to_list(std::string_view separator, std::optional<int> decimals) const {
    std::vector<std::string> lines;
    lines.reserve(rows_.size() + 1);
    std::string line;
    append_field(line, row_label_caption_, separator);
    for (const VantricCol* c : cols_) {
        line += separator;
        append_field(line, c->label(), separator);
    }
    lines.push_back(line + "\n");
    // The header was pushed as a copy, so its text must be cleared before the first row.
    line.clear();
    for (const VantricRow* rw : rows_) {
        append_field(line, rw->label(), separator);
        for (std::size_t c = 0; c < cols_.size(); ++c) {
            // Written before the cell is looked at, so an empty cell still yields a field and the
            // columns stay aligned.
            line += separator;
            const VantricValue* v = c < rw->cells_.size() ? rw->cells_[c] : nullptr;
            if (v == nullptr) continue;
            if (auto whole = std::get_if<long long>(&v->value)) {
                // Whole numbers ignore decimals: with 2 places, 3 stays "3" while a real 3.0
                // becomes "3.00".
                line += integer_text(*whole);
            } else if (auto real = std::get_if<double>(&v->value)) {
                line += decimals ? fixed_text(*real, *decimals) : real_value_text(*real);
            } else if (auto number = content_number(v->value); number && decimals) {
                // A numeric text is rounded like a real, so "007" with 2 places becomes "7.00";
                // without decimals it keeps its own spelling below.
                line += fixed_text(*number, *decimals);
            } else {
                append_field(line, std::get<std::string>(v->value), separator);
            }
        }
        line += '\n';
        lines.push_back(std::move(line));
        // Clearing gives the moved-from string a known empty state for the next row.
        line.clear();
    }
    return lines;
}

}  // namespace vantric
