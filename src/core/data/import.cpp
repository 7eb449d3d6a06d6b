#include "core/data/import.h"

#include <algorithm>
#include <array>

#include "core/analysis/progress.h"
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
    // Length of the delimiter character at `s[i]`, or 0 when that character is not one.
    std::size_t at(std::string_view s, std::size_t i) const {
        const auto lead = static_cast<unsigned char>(s[i]);
        if (lead < 0x80) return ascii_[lead] ? 1 : 0;
        if (wide_.empty()) return 0;
        const std::size_t len = std::min(utf8_length(lead), s.size() - i);
        const std::string_view ch = s.substr(i, len);
        for (std::string_view d : wide_)
            if (d == ch) return len;
        return 0;
    }

private:
    std::array<bool, 128> ascii_{};
    std::vector<std::string_view> wide_;
};

// One row of the file as fields; a quoted field with line breaks makes it span several lines.
struct Record {
    std::vector<std::string> fields;
    std::size_t field_count = 0;  // the fields, plus the empty last one a final delimiter leaves out
    std::size_t next_line = 0;    // the line after the record
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Splits the record that starts at lines[first] and ends before lines[end] at the latest. With
// `trim_end`, trailing white space of the record's last line is not part of it (inside quotes
// nothing is trimmed). Unquoted text splits exactly as it always has: a delimiter ends a field (a
// run counts as one with `do_consecutive`, except that a delimiter at the start of the line gives
// an empty first field), and the last field counts only when it is not empty.
Record split_record(const std::vector<std::string>& lines, std::size_t first, std::size_t end,
                    const DelimiterSet& delimiters, bool do_consecutive, bool trim_end) {
    Record record;
    std::size_t li = first;
    std::string_view line = lines[li];
    auto limit_of = [trim_end](std::string_view l) { return trim_end ? trim_right(l).size() : l.size(); };
    std::size_t limit = limit_of(line);
    const bool quotes_work = delimiters.at("\"", 0) == 0;
    std::string current;
    bool quoted = false;  // the current field had a quoted part (so it counts even when empty)
    bool field_start = true;
    bool previous_was_delimiter = false;
    std::size_t i = 0;
    while (i < limit) {
        if (field_start && quotes_work) {
            field_start = false;
            std::size_t k = i;
            while (k < limit && is_blank(line[k]) && delimiters.at(line, k) == 0) ++k;
            if (k < limit && line[k] == '"') {
                // Look for the closing quote, on this line or a later one. One that never comes
                // leaves the quote an ordinary character: a stray quote must not swallow the file.
                std::string text;
                std::size_t lj = li;
                std::string_view scan = line;
                std::size_t j = k + 1;
                bool closed = false;
                while (true) {
                    const std::size_t q = scan.find('"', j);
                    if (q == std::string_view::npos) {
                        if (lj + 1 >= end) break;
                        text.append(scan.substr(j));
                        text += '\n';
                        scan = lines[++lj];
                        j = 0;
                    } else if (q + 1 < scan.size() && scan[q + 1] == '"') {
                        text.append(scan.substr(j, q - j + 1));  // a doubled quote is one quote
                        j = q + 2;
                    } else {
                        text.append(scan.substr(j, q - j));
                        j = q + 1;
                        closed = true;
                        break;
                    }
                }
                if (closed) {
                    current = std::move(text);
                    quoted = true;
                    previous_was_delimiter = false;
                    if (lj != li) {
                        li = lj;
                        line = scan;
                        limit = limit_of(line);
                    }
                    i = j;
                    continue;
                }
            }
        }
        const std::size_t dlen = delimiters.at(line, i);
        if (dlen == 0) {
            std::size_t k = i;
            do {
                k += std::min(utf8_length(static_cast<unsigned char>(line[k])), limit - k);
            } while (k < limit && delimiters.at(line, k) == 0);
            current.append(line.substr(i, k - i));
            previous_was_delimiter = false;
            i = k;
            continue;
        }
        if (!do_consecutive || (i > 0 && !previous_was_delimiter)) {
            record.fields.push_back(std::move(current));
            current.clear();
            quoted = false;
        } else if (i == 0) {
            record.fields.emplace_back();  // a run at the very start yields one empty field
        }
        previous_was_delimiter = true;
        field_start = true;
        i += dlen;
    }
    const bool last_counts = !current.empty() || quoted;
    if (last_counts) record.fields.push_back(std::move(current));
    record.field_count = record.fields.size() + (!last_counts && previous_was_delimiter ? 1 : 0);
    record.next_line = li + 1;
    return record;
}

}  // namespace

std::vector<std::string> split_line(std::string_view line, std::string_view delimiters, bool do_consecutive) {
    const std::vector<std::string> lines{std::string(line)};
    return split_record(lines, 0, 1, DelimiterSet(delimiters), do_consecutive, false).fields;
}

SplitResult split_text(const std::vector<std::string>& lines, const ImportTextOptions& options,
                       const SplitLimits& limits) {
    SplitResult result;
    result.data = std::make_unique<VantricData>();
    VantricData& data = *result.data;
    const std::string delimiter_text = options.delimiters();
    const DelimiterSet delimiters(delimiter_text);
    const std::size_t end = std::min(lines.size(), limits.max_lines);
    result.complete = end == lines.size();

    // Progress in about a hundred steps of lines; small files never start the sink.
    constexpr std::size_t progress_min_lines = 20000;
    ProgressSink* progress = end >= progress_min_lines ? limits.progress : nullptr;
    const std::size_t progress_step = std::max<std::size_t>(1, end / 100);
    std::size_t next_progress = progress_step;
    if (progress) progress->start(get_text("Load Data"), get_text("Reading data"), 100);

    std::size_t li = 0;
    bool first_record = true;
    if (options.col_headers) {
        // Blank lines before the header are no header: they would make every label empty.
        while (li < end && trim_right(lines[li]).empty()) ++li;
    }
    if (options.col_headers && li < end) {
        Record header = split_record(lines, li, end, delimiters, options.do_consecutive, true);
        result.first_line_fields = header.field_count;
        first_record = false;
        std::size_t skip = options.row_labels && !header.fields.empty() ? 1 : 0;
        if (skip == 1) data.set_row_label_caption(std::move(header.fields[0]));
        for (std::size_t i = skip; i < header.fields.size(); ++i) data.add_col(std::move(header.fields[i]));
        li = header.next_line;
    }

    const std::string row_word = get_text("Row");
    const std::string column_word = get_text("Column");
    int n = 0;
    while (li < end) {
        if (progress && li >= next_progress) {
            progress->advance(static_cast<int>(std::min<std::size_t>(100, li * 100 / end)));
            next_progress = li + progress_step;
        }
        if (trim_right(lines[li]).empty()) {  // blank lines are neither rows nor counted
            ++li;
            continue;
        }
        const std::size_t line_number = li + 1;
        Record record = split_record(lines, li, end, delimiters, options.do_consecutive, true);
        li = record.next_line;
        ++n;
        std::vector<std::string>& fields = record.fields;
        if (first_record) {
            result.first_line_fields = record.field_count;
            first_record = false;
        } else if (record.field_count != result.first_line_fields) {
            result.ragged.push_back({line_number, n - 1, record.field_count});
        }
        std::size_t first_cell = 0;
        VantricRow* row = nullptr;
        if (options.row_labels) {
            row = data.add_row(fields.empty() ? std::string() : fields[0]);
            first_cell = fields.empty() ? 0 : 1;
        } else {
            row = data.add_row(row_word + " " + std::to_string(n));
        }
        const std::size_t ncells = fields.size() - first_cell;
        for (auto p = static_cast<std::size_t>(data.ncols()); p < ncells; ++p) {
            data.add_col(column_word + " " + std::to_string(p + 1));
        }
        for (std::size_t p = 0; p < ncells; ++p) {
            const std::string_view cell = trim(fields[first_cell + p]);
            if (cell.empty()) continue;
            if (cell.size() == fields[first_cell + p].size())
                data.add_value(row->position(), static_cast<int>(p), std::move(fields[first_cell + p]));
            else
                data.add_value(row->position(), static_cast<int>(p), std::string(cell));
        }
    }
    if (progress) progress->finish();
    return result;
}

std::unique_ptr<VantricData> split_text_data(const std::vector<std::string>& lines, const ImportTextOptions& options) {
    return split_text(lines, options).data;
}

std::string ragged_lines_text(const SplitResult& split) {
    if (split.ragged.empty()) return {};
    // Enough to find the pattern in the file; the count says how many more there are.
    constexpr std::size_t listed = 8;
    std::string list;
    for (std::size_t i = 0; i < std::min(listed, split.ragged.size()); ++i) {
        if (!list.empty()) list += ", ";
        list += format_text(get_text("import_ragged_line"),
                            {std::to_string(split.ragged[i].line), std::to_string(split.ragged[i].fields)});
    }
    if (split.ragged.size() > listed)
        list += format_text(get_text("import_ragged_more"), {std::to_string(split.ragged.size() - listed)});
    return format_text(get_text("import_ragged_lines"), {std::to_string(split.first_line_fields), list});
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

std::vector<std::string> import_notes(const SplitResult& split, TextEncoding encoding) {
    std::vector<std::string> notes;
    if (encoding == TextEncoding::windows_1252)
        notes.push_back("\u2192 " + format_text(get_text("import_encoding_fallback"), {encoding_name(encoding)}));
    else if (encoding != TextEncoding::utf8)
        notes.push_back("\u2192 " + format_text(get_text("import_encoding"), {encoding_name(encoding)}));
    if (std::string ragged = ragged_lines_text(split); !ragged.empty())
        notes.push_back("\u2192 " + html_escape(ragged));
    return notes;
}

std::string no_rows_message(const std::string& filename) {
    return format_text(get_text("import_no_rows"), {filename});
}

ImportResult import_lines(const std::vector<std::string>& lines, const ImportTextOptions& options,
                          ProgressSink* progress, TextEncoding encoding) {
    SplitResult split = split_text(lines, options, {.progress = progress});
    ImportResult result;
    result.data = std::move(split.data);
    convert_strings_to_numbers(*result.data);
    result.blocks = options.return_output();
    for (std::string& note : import_notes(split, encoding)) result.blocks.back().push_back(std::move(note));
    return result;
}

ImportResult import_lines(const TextFile& file, const ImportTextOptions& options, ProgressSink* progress) {
    return import_lines(file.lines, options, progress, file.encoding);
}

Expected<ImportResult> import_file(const std::filesystem::path& path, const ImportTextOptions& options) {
    Expected<TextFile> file = read_text_file(path);
    if (!file) return file.error();
    ImportTextOptions named = options;
    if (named.filename.empty()) named.filename = path.string();
    return import_lines(*file, named);
}

}  // namespace vantric
