#pragma once
// Reading delimited text into a table. Every step the import dialog's live preview needs is a
// pure function here: reading the file's lines, splitting them under the chosen options, and
// (for the final import only) converting cell texts to numbers.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/expected.h"
#include "core/data/table.h"

namespace vantric {

// A report block: lines of text (HTML allowed) written as one paragraph.
using ImportBlock = std::vector<std::string>;

struct ImportTextOptions {
    bool do_tab = true;
    bool do_space = false;
    bool do_comma = false;
    bool do_other = false;
    std::string other;  // further delimiter characters (UTF-8), each character one delimiter
    bool do_consecutive = false;
    bool col_headers = false;
    bool row_labels = false;
    std::string filename;

    // The delimiter characters as one UTF-8 text: comma, tab, blank (each if chosen), then the
    // characters of `other` when do_other is set.
    std::string delimiters() const;
    // Their names for the report, in the same order: "commas", "tabs", "spaces", then each
    // character of `other` by itself.
    std::vector<std::string> delimiters_text() const;
    // The two report blocks of a successful import; the file name and any delimiter characters
    // are HTML-escaped.
    std::vector<ImportBlock> return_output() const;
};

// Splits one line into fields. `delimiters` is a UTF-8 text whose every character (code point)
// is a delimiter; with `do_consecutive` a run of delimiters counts as one. Quotation marks do not
// protect delimiters; each emitted field loses one enclosing pair of double quotes.
std::vector<std::string> split_line(std::string_view line, std::string_view delimiters, bool do_consecutive);

// The text without one enclosing pair of double quotation marks; one-character texts unchanged.
std::string strip_quotes(std::string_view text);

// Builds a table whose cells hold the trimmed field texts (no number conversion), as the
// preview shows it.
std::unique_ptr<VantricData> split_text_data(const std::vector<std::string>& lines, const ImportTextOptions& options);

// Cells whose text reads as a whole number become whole numbers, then those that read as reals
// become reals; everything else stays text. Labels are never converted.
void convert_strings_to_numbers(VantricData& data);

// ---- reading the file -------------------------------------------------------------------------

bool is_valid_utf8(std::string_view bytes);

// Splits decoded text into lines: "\n", "\r\n" and a lone "\r" each end a line; a final line
// break does not start another line.
std::vector<std::string> split_into_lines(std::string_view text);

// Reads a text file as UTF-8 into its lines (a UTF-8 byte-order mark is dropped). A file that is
// not valid UTF-8 or holds NUL bytes is refused as "not a text file" as soon as the first bad
// chunk is seen, so a large binary file is rejected without being read whole. A failure carries
// the message box's title and text, looked up and filled with the path: "Input/Output Error" with
// "Error reading file {}", or "Import Error" with error_not_text_file.
[[nodiscard]] Expected<std::vector<std::string>> read_text_file(const std::filesystem::path& path);

struct ImportResult {
    std::unique_ptr<VantricData> data;
    std::vector<ImportBlock> blocks;
};

// The final import of already-read lines: split, convert numbers, and the report blocks.
ImportResult import_lines(const std::vector<std::string>& lines, const ImportTextOptions& options);

// Reading and importing in one step, for callers without a dialog (the command line); a failure
// is read_text_file's.
[[nodiscard]] Expected<ImportResult> import_file(const std::filesystem::path& path, const ImportTextOptions& options);

}  // namespace vantric
