/*
 * Lays out a table as lines of equal-width columns inside a preformatted HTML block.
 * create_output_table works in two passes: it first prints every present cell through
 * TableCell::text and measures it, then writes the header, a rule and the rows padded to the
 * widths found. Widths count what the reader sees, so each text is measured before its escaping,
 * and mark-up in headers is stripped for measuring only.
 */
#include "core/report/output_table.h"

#include <algorithm>
#include <cmath>

#include "core/report/report_text.h"
#include "core/text/number_text.h"

namespace vantric {

namespace {

enum class Align { left, right, centre };

std::string spaces(std::size_t n) {
    return std::string(n, ' ');
}

// Pads `shown` (already escaped) to `width` by the visible length of `raw`. Centring puts the odd
// space on the right.
std::string pad(std::string_view raw, const std::string& shown, std::size_t width, Align align) {
    // The two texts may differ in length: "a<b" shows 3 characters but is written as "a&lt;b".
    // With a width of 5 it gets 2 spaces, where counting the written form would give none.
    const std::size_t length = visible_length(raw);
    const std::size_t extra = width > length ? width - length : 0;
    switch (align) {
        case Align::left: return shown + spaces(extra);
        case Align::right: return spaces(extra) + shown;
        case Align::centre: return spaces(extra / 2) + shown + spaces(extra - extra / 2);
    }
    return shown;
}

std::string join(const std::vector<std::string>& parts, std::size_t sbc) {
    std::string line;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) line += spaces(sbc);
        line += parts[i];
    }
    return line;
}

}  // namespace

std::string TableCell::text(std::string_view format, int out_dec) const {
    // One overload for each kind of value a cell can hold. The format code affects numbers only; a
    // text is returned as it is, and an absent cell prints as nothing.
    struct Visitor {
        std::string_view format;
        int out_dec;
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(long long v) const {
            // A whole number in an "f" column gets the decimals too, so it lines up with the real
            // numbers around it.
            if (format == "f") return fixed_text(static_cast<double>(v), out_dec);
            return integer_text(v);
        }
        std::string operator()(double v) const {
            if (format == "f") return fixed_text(v, out_dec);
            if (format == "d") {
                // std::llround has no defined result for NaN or infinity, so these are left to
                // fixed_text.
                if (!std::isfinite(v)) return fixed_text(v, 0);
                return integer_text(std::llround(v));
            }
            return real_value_text(v);
        }
    };
    return std::visit(Visitor{format, out_dec}, value_);
}

void create_output_table(OutputBlock& output_text, const std::vector<TableRow>& table_data,
                         const std::vector<std::string>& col_headers, const std::vector<std::string>& col_formats,
                         int out_dec, int sbc_in, const std::vector<bool>& error_row, std::string_view error_msg,
                         const std::vector<int>& line_after) {
    const std::size_t ncols = col_headers.size();
    const std::size_t sbc = static_cast<std::size_t>(std::max(0, sbc_in));
    auto format_of = [&](std::size_t c) -> std::string_view {
        // A column without a format code is treated as "".
        return c < col_formats.size() ? std::string_view(col_formats[c]) : std::string_view();
    };
    auto is_error = [&](std::size_t r) { return r < error_row.size() && error_row[r]; };

    // Column widths: visible header length, grown by every present cell as printed.
    std::vector<std::size_t> widths(ncols);
    std::vector<std::string> visible_headers(ncols);
    for (std::size_t c = 0; c < ncols; ++c) {
        visible_headers[c] = strip_html(col_headers[c]);
        widths[c] = visible_length(visible_headers[c]);
    }
    // Every cell is printed once; the texts serve both the widths and the rows.
    std::vector<std::string> texts(table_data.size() * ncols);
    std::vector<std::size_t> lengths(texts.size(), 0);  // visible, before escaping
    for (std::size_t r = 0; r < table_data.size(); ++r) {
        const TableRow& row = table_data[r];
        // Cells beyond the last header are ignored, and cells missing from a short row stay empty.
        for (std::size_t c = 0; c < ncols && c < row.size(); ++c) {
            if (!row[c].present()) continue;
            std::string& text = texts[r * ncols + c];
            text = row[c].text(format_of(c), out_dec);
            lengths[r * ncols + c] = visible_length(text);
            widths[c] = std::max(widths[c], lengths[r * ncols + c]);
            // Must come after the measuring above, or the entities would widen the column. Numbers
            // need no escaping.
            if (row[c].is_text()) text = html_escape(text);
        }
    }
    std::size_t total = 0;
    for (const auto w : widths) total += w;
    // Widths of 10, 6 and 6 with 3 spaces between give 22 + 2 * 3 = 28, the length of the rule.
    if (ncols > 1) total += (ncols - 1) * sbc;
    const std::string rule(total, '-');

    // Headers with mark-up are padded by their visible length first; then every header is
    // centred in its width, which leaves those already as wide as their column untouched.
    std::vector<std::string> headers(ncols);
    for (std::size_t c = 0; c < ncols; ++c)
        headers[c] = pad(visible_headers[c], col_headers[c], widths[c], Align::centre);
    // Indices in `line_after` that name no row are skipped, and a repeated one still gives a
    // single rule.
    std::vector<bool> rule_after(table_data.size(), false);
    for (const int r : line_after)
        if (r >= 0 && static_cast<std::size_t>(r) < table_data.size()) rule_after[r] = true;

    // The block may already hold lines, so the table's first line is remembered by index; a
    // reference could dangle once push_back moves the strings.
    const std::size_t first_lines = output_text.size();
    output_text.push_back(join(headers, sbc));
    output_text.push_back(rule);

    std::string line;
    for (std::size_t r = 0; r < table_data.size(); ++r) {
        line.clear();
        line.reserve(total + 16);
        auto append_cell = [&](std::size_t c, Align align) {
            // An absent cell has an empty text and length 0, so it is written as spaces and the
            // columns after it stay in place.
            const std::string& text = texts[r * ncols + c];
            // padding by what shows: escaping lengthens the text, not what the reader sees
            const std::size_t length = lengths[r * ncols + c];
            const std::size_t extra = widths[c] > length ? widths[c] - length : 0;
            if (align == Align::right) line.append(extra, ' ');
            line += text;
            if (align == Align::left) line.append(extra, ' ');
        };
        if (is_error(r)) {
            const std::size_t first = ncols > 0 ? widths[0] : 0;
            // The message gets everything after the first column and its spacing: 28 - 3 - 10 = 15
            // in a table of widths 10, 6 and 6. The test keeps the unsigned subtraction from
            // wrapping when there is no such room.
            const std::size_t rest = total > first + sbc ? total - sbc - first : 0;
            if (ncols > 0) append_cell(0, Align::right);
            line.append(sbc, ' ');
            line += pad(error_msg, std::string(error_msg), rest, Align::centre);
        } else {
            for (std::size_t c = 0; c < ncols; ++c) {
                if (c > 0) line.append(sbc, ' ');
                append_cell(c, c == 0 ? Align::left : Align::right);
            }
        }
        output_text.push_back(line);
        if (rule_after[r]) output_text.push_back(rule);
    }

    // The tags are joined to the first and last lines because every entry of a block is a line of
    // its own; separate entries would show as extra lines. The last line exists even without rows,
    // as the header and its rule are written in any case.
    output_text[first_lines] = "<code><pre>" + output_text[first_lines];
    output_text.back() += "</pre></code>";
}

}  // namespace vantric
