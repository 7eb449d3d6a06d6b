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

class ProgressSink;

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
// is a delimiter; with `do_consecutive` a run of delimiters counts as one. A field that begins
// with a double quote (after blanks that are not delimiters) runs to its closing quote:
// delimiters inside are data and a doubled quote is one quote; text after the closing quote up
// to the next delimiter is kept. A quote that never closes is an ordinary character, so such a
// line splits as an unquoted one.
std::vector<std::string> split_line(std::string_view line, std::string_view delimiters, bool do_consecutive);

// The text without one enclosing pair of double quotation marks; one-character texts unchanged.
std::string strip_quotes(std::string_view text);

// A data line whose number of fields differs from the first line's. Missing fields leave the
// row's last cells empty; extra fields fill columns of their own ("Column k"), so no value moves
// into another column.
struct RaggedLine {
    std::size_t line = 0;    // 1-based line of the file where the row starts
    int row = 0;             // 0-based row of the table
    std::size_t fields = 0;  // fields on the line, the label field included
};

struct SplitResult {
    std::unique_ptr<VantricData> data;
    std::size_t first_line_fields = 0;  // fields on the first line (the header when there is one)
    std::vector<RaggedLine> ragged;
    bool complete = true;  // false when `max_lines` cut the file short
};

// How much of the file to split and where to report progress (the final import of a large file).
struct SplitLimits {
    std::size_t max_lines = static_cast<std::size_t>(-1);
    ProgressSink* progress = nullptr;
};

// As many lines as the import dialog's preview splits: enough to judge the options, few enough
// that a change of option re-splits a file of any size at once.
constexpr std::size_t PREVIEW_LINES = 500;

// Builds a table whose cells hold the trimmed field texts (no number conversion), as the
// preview shows it. A quoted field may hold line breaks: its row then spans several lines, which
// join with "\n".
SplitResult split_text(const std::vector<std::string>& lines, const ImportTextOptions& options,
                       const SplitLimits& limits = {});
std::unique_ptr<VantricData> split_text_data(const std::vector<std::string>& lines, const ImportTextOptions& options);

// The report line naming the ragged lines (the first few, then how many in all); empty when
// every line has the first line's number of fields.
std::string ragged_lines_text(const SplitResult& split);

// Cells whose text reads as a whole number become whole numbers, then those that read as reals
// become reals; everything else stays text. Labels are never converted.
void convert_strings_to_numbers(VantricData& data);

// ---- reading the file -------------------------------------------------------------------------

bool is_valid_utf8(std::string_view bytes);

// How a file's bytes were read. UTF-8 (with or without its byte-order mark) is the default;
// UTF-16 needs its byte-order mark; a file that is not valid UTF-8 is read as Windows-1252, the
// usual export of spreadsheets on many systems.
enum class TextEncoding { utf8, utf16_le, utf16_be, windows_1252 };

std::string encoding_name(TextEncoding encoding);

// Windows-1252 bytes as UTF-8 (the five bytes the code page leaves undefined become the C1
// control characters of the same number).
std::string windows_1252_to_utf8(std::string_view bytes);

struct TextFile {
    std::vector<std::string> lines;  // UTF-8
    TextEncoding encoding = TextEncoding::utf8;
};

// Splits decoded text into lines: "\n", "\r\n" and a lone "\r" each end a line; a final line
// break does not start another line.
std::vector<std::string> split_into_lines(std::string_view text);

// Reads a text file into UTF-8 lines (see TextEncoding; a byte-order mark is dropped). A pipe,
// a FIFO or a device is read as a stream, within the same size limit as a file (file_read.h). A
// file with NUL bytes (outside UTF-16), or UTF-16 that does not decode, is refused as "not a text
// file" as soon as the first bad chunk is seen, so a large binary file is rejected without being
// read whole. A failure carries the message box's title and text, looked up and filled with the
// path: "Input/Output Error" with "Error reading file {}: {}" and the reason, or "Import Error"
// with error_not_text_file.
[[nodiscard]] Expected<TextFile> read_text_file(const std::filesystem::path& path);
// The same from an open descriptor (standard input), named `shown_name` in the messages.
[[nodiscard]] Expected<TextFile> read_text_descriptor(int descriptor, const std::string& shown_name);

struct ImportResult {
    std::unique_ptr<VantricData> data;
    std::vector<ImportBlock> blocks;
};

// The final import of already-read lines: split, convert numbers, and the report blocks. The
// report names an encoding other than UTF-8 and any ragged lines.
ImportResult import_lines(const std::vector<std::string>& lines, const ImportTextOptions& options,
                          ProgressSink* progress = nullptr, TextEncoding encoding = TextEncoding::utf8);
ImportResult import_lines(const TextFile& file, const ImportTextOptions& options, ProgressSink* progress = nullptr);

// The report lines an import adds after the options' own: the encoding when it is not UTF-8,
// then the ragged lines.
std::vector<std::string> import_notes(const SplitResult& split, TextEncoding encoding);

// A table without rows replaces nothing: the message that says the file holds no rows of data.
std::string no_rows_message(const std::string& filename);

// Reading and importing in one step, for callers without a dialog (the command line); a failure
// is read_text_file's.
[[nodiscard]] Expected<ImportResult> import_file(const std::filesystem::path& path, const ImportTextOptions& options);

}  // namespace vantric
