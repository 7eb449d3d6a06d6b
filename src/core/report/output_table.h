#pragma once
// Fixed-width text tables: every numeric result of the report is one of these, a single block
// shown in a monospaced paragraph.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/report/output_block.h"

namespace vantric {

// One table cell: text, a whole number, a real number, or absent (the empty cells of an error
// row). Text cells are labels, often from the user's file, and are HTML-escaped when written.
class TableCell {
public:
    TableCell() = default;
    TableCell(std::nullopt_t) {}
    TableCell(const char* text) : value_(std::string(text)) {}
    TableCell(std::string text) : value_(std::move(text)) {}
    TableCell(std::string_view text) : value_(std::string(text)) {}
    TableCell(int number) : value_(static_cast<long long>(number)) {}
    TableCell(long long number) : value_(number) {}
    TableCell(double number) : value_(number) {}
    TableCell(std::optional<double> number) {
        if (number) value_ = *number;
    }

    bool present() const { return !std::holds_alternative<std::monostate>(value_); }
    // The cell as printed with format code `format` ("f", "d" or ""), before escaping.
    std::string text(std::string_view format, int out_dec) const;
    bool is_text() const { return std::holds_alternative<std::string>(value_); }

private:
    std::variant<std::monostate, std::string, long long, double> value_;
};

using TableRow = std::vector<TableCell>;

// Appends the lines of a table to `output_text` (in practice a fresh block).
// `col_formats` holds one code per column: "f" fixed point with `out_dec` decimals, "d" integer,
// "" the cell's own text. `sbc` is the number of spaces between columns. A row flagged in
// `error_row` shows its label right-aligned and `error_msg` centred across the other columns;
// a rule follows every row whose index is in `line_after`. Headers may hold mark-up; widths are
// measured on what is visible.
void create_output_table(OutputBlock& output_text, const std::vector<TableRow>& table_data,
                         const std::vector<std::string>& col_headers, const std::vector<std::string>& col_formats,
                         int out_dec = 2, int sbc = 3, const std::vector<bool>& error_row = {},
                         std::string_view error_msg = "", const std::vector<int>& line_after = {});

}  // namespace vantric
