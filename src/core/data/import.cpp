#include "core/data/import.h"

#include <algorithm>
#include <array>

#include "core/data/whitespace.h"
#include "core/report/output_block.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// Byte length of the UTF-8 character whose lead byte is `c`; stray bytes count as one
// character so that splitting never loops or reads past the end.
std::size_t utf8_length(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

std::vector<std::string_view> utf8_characters(std::string_view text) {
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = std::min(utf8_length(static_cast<unsigned char>(text[i])), text.size() - i);
        chars.push_back(text.substr(i, len));
        i += len;
    }
    return chars;
}

}  // namespace

// ---- options ----------------------------------------------------------------------------------

std::string ImportTextOptions::delimiters() const {
    std::string d;
    if (do_comma) d += ',';
    if (do_tab) d += '\t';
    if (do_space) d += ' ';
    if (do_other) d += other;
    return d;
}

std::vector<std::string> ImportTextOptions::delimiters_text() const {
    std::vector<std::string> names;
    if (do_comma) names.emplace_back("commas");
    if (do_tab) names.emplace_back("tabs");
    if (do_space) names.emplace_back("spaces");
    if (do_other) {
        for (std::string_view ch : utf8_characters(other)) names.emplace_back(ch);
    }
    return names;
}

std::vector<ImportBlock> ImportTextOptions::return_output() const {
    std::vector<ImportBlock> blocks;
    blocks.push_back({"<h3>" + get_text("Load Data") + "</h3>"});
    ImportBlock lines;
    lines.push_back(format_text(get_text("Loaded data from {}"), {html_escape(filename)}));
    std::string names;
    for (const std::string& name : delimiters_text()) {
        if (!names.empty()) names += ", ";
        names += html_escape(name);
    }
    lines.push_back("\u2192 " + get_text("Delimiters") + ": " + names);
    if (col_headers) lines.push_back("\u2192 " + get_text("Column headers in first row"));
    if (row_labels) lines.push_back("\u2192 " + get_text("Row labels in first column"));
    blocks.push_back(std::move(lines));
    return blocks;
}

// ---- splitting --------------------------------------------------------------------------------

std::string strip_quotes(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return std::string(text.substr(1, text.size() - 2));
    }
    return std::string(text);
}

namespace {

// The delimiter characters, looked up in one step for ASCII and by comparison otherwise.
class DelimiterSet {
public:
    explicit DelimiterSet(std::string_view delimiters) {
        for (std::string_view ch : utf8_characters(delimiters)) {
            const auto lead = static_cast<unsigned char>(ch[0]);
            if (lead < 0x80)
                ascii_[lead] = true;
            else
                wide_.push_back(ch);
        }
    }
    bool contains(std::string_view ch) const {
        const auto lead = static_cast<unsigned char>(ch[0]);
        if (lead < 0x80) return ascii_[lead];
        for (std::string_view d : wide_)
            if (d == ch) return true;
        return false;
    }

private:
    std::array<bool, 128> ascii_{};
    std::vector<std::string_view> wide_;
};

std::vector<std::string> split_with(std::string_view line, const DelimiterSet& delimiters, bool do_consecutive) {
    std::vector<std::string> fields;
    std::string current;
    bool previous_was_delimiter = false;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t len = std::min(utf8_length(static_cast<unsigned char>(line[i])), line.size() - i);
        const std::string_view ch = line.substr(i, len);
        if (!delimiters.contains(ch)) {
            current += ch;
            previous_was_delimiter = false;
        } else if (!do_consecutive || (i > 0 && !previous_was_delimiter)) {
            fields.push_back(strip_quotes(current));
            current.clear();
            previous_was_delimiter = true;
        } else {
            // A run counts as one: only a delimiter at the very start yields an (empty) field.
            if (i == 0) fields.emplace_back();
            previous_was_delimiter = true;
        }
        i += len;
    }
    if (!current.empty()) fields.push_back(strip_quotes(current));
    return fields;
}

}  // namespace

std::vector<std::string> split_line(std::string_view line, std::string_view delimiters, bool do_consecutive) {
    return split_with(line, DelimiterSet(delimiters), do_consecutive);
}

std::unique_ptr<VantricData> split_text_data(const std::vector<std::string>& lines, const ImportTextOptions& options) {
    auto data = std::make_unique<VantricData>();
    const std::string delimiter_text = options.delimiters();
    const DelimiterSet delimiters(delimiter_text);
    std::size_t first_data_line = 0;
    if (options.col_headers && !lines.empty()) {
        std::vector<std::string> header = split_with(trim_right(lines[0]), delimiters, options.do_consecutive);
        std::size_t skip = options.row_labels && !header.empty() ? 1 : 0;
        for (std::size_t i = skip; i < header.size(); ++i) data->add_col(std::move(header[i]));
        first_data_line = 1;
    }

    const std::string row_word = get_text("Row");
    const std::string column_word = get_text("Column");
    int n = 0;
    for (std::size_t li = first_data_line; li < lines.size(); ++li) {
        const std::string_view line = trim_right(lines[li]);
        if (line.empty()) continue;  // blank lines are neither rows nor counted
        ++n;
        std::vector<std::string> fields = split_with(line, delimiters, options.do_consecutive);
        std::size_t first_cell = 0;
        VantricRow* row = nullptr;
        if (options.row_labels) {
            row = data->add_row(fields.empty() ? std::string() : fields[0]);
            first_cell = fields.empty() ? 0 : 1;
        } else {
            row = data->add_row(row_word + " " + std::to_string(n));
        }
        const std::size_t ncells = fields.size() - first_cell;
        for (auto p = static_cast<std::size_t>(data->ncols()); p < ncells; ++p) {
            data->add_col(column_word + " " + std::to_string(p + 1));
        }
        for (std::size_t p = 0; p < ncells; ++p) {
            const std::string_view cell = trim(fields[first_cell + p]);
            if (!cell.empty()) data->add_value(row->position(), static_cast<int>(p), std::string(cell));
        }
    }
    return data;
}

void convert_strings_to_numbers(VantricData& data) {
    // Walking rows touches the cells in the order they were made, which is far kinder to the
    // cache than walking columns; the result is the same.
    for (VantricRow* row : data.rows()) {
        for (VantricValue* v : row->values()) {
            const auto* text = std::get_if<std::string>(&v->value);
            if (text == nullptr) continue;
            if (auto whole = parse_whole(*text)) {
                v->value = *whole;
            } else if (auto real = parse_real(*text)) {
                v->value = *real;
            }
        }
    }
}

ImportResult import_lines(const std::vector<std::string>& lines, const ImportTextOptions& options) {
    ImportResult result;
    result.data = split_text_data(lines, options);
    convert_strings_to_numbers(*result.data);
    result.blocks = options.return_output();
    return result;
}

Expected<ImportResult> import_file(const std::filesystem::path& path, const ImportTextOptions& options) {
    Expected<std::vector<std::string>> lines = read_text_file(path);
    if (!lines) return lines.error();
    ImportTextOptions named = options;
    if (named.filename.empty()) named.filename = path.string();
    return import_lines(*lines, named);
}

}  // namespace vantric
