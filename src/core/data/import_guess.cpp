/*
 * Picks the import options a file is opened with, before the user changes anything. The file's
 * extension becomes a type key, and that key selects either the choices stored in DialogMemory or
 * a built-in delimiter default. The header guess comes last, because it splits the opening lines
 * with the delimiters just chosen and compares the first two records. Storing and recalling share
 * the same key and choice names, so a name changed on one side must change on the other.
 */
#include "core/data/import_guess.h"

#include "core/data/number_parse.h"
#include "core/settings/dialog_memory.h"
#include "core/text/ascii_case.h"

#include <algorithm>
#include <cctype>

namespace vantric {

namespace {

// Enough lines for two records even when the first ones are blank or quoted over several lines.
constexpr std::size_t GUESS_LINES = 50;
constexpr std::size_t MAX_TYPE_LENGTH = 10;

std::string memory_dialog(std::string_view type) {
    return "import " + std::string(type);
}

// Tries the same two parsers as convert_strings_to_numbers, so a cell counts as a number here
// exactly when the import would convert it.
bool is_number_text(const std::string& text) {
    return parse_whole(text).has_value() || parse_real(text).has_value();
}

// The cell texts of one row; empty cells are no fields of either kind.
struct RowKinds {
    bool any_text = false;
    bool any_number = false;
};

RowKinds row_kinds(const VantricData& data, int row) {
    RowKinds kinds;
    for (int c = 0; c < data.ncols(); ++c) {
        const VantricValue* value = data.value(row, c);
        const auto* text = value ? std::get_if<std::string>(&value->value) : nullptr;
        // split_text stores no value for an empty cell, so a null pointer is normal here.
        if (!text || text->empty()) continue;
        if (is_number_text(*text))
            kinds.any_number = true;
        else
            kinds.any_text = true;
    }
    return kinds;
}

}  // namespace

std::string import_file_type(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    // The dot is already gone, so "DATA.CSV" gives "csv", while "notes." leaves nothing and gives
    // "none". The cast matters because std::isalnum is undefined for negative char values.
    const bool plain = !extension.empty() && extension.size() <= MAX_TYPE_LENGTH &&
                       std::all_of(extension.begin(), extension.end(),
                                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    return plain ? ascii_lower(extension) : std::string("none");
}

ImportTextOptions import_options_for_type(std::string_view type) {
    ImportTextOptions options;
    if (type == "csv") {
        options.do_tab = false;
        options.do_comma = true;
    }
    return options;
}

std::optional<bool> guess_col_headers(const std::vector<std::string>& lines, const ImportTextOptions& options) {
    ImportTextOptions plain = options;
    // With headers off the first record stays in the table as row 0, and with row labels off its
    // first field is a cell that gets tested too.
    plain.col_headers = false;
    plain.row_labels = false;
    const SplitResult split = split_text(lines, plain, {.max_lines = GUESS_LINES});
    if (split.data->nrows() < 1) return std::nullopt;
    const RowKinds first = row_kinds(*split.data, 0);
    // One number is enough to decide: "name,2020" gives false, whatever follows. "name,age" above
    // "Ann,31" passes on to the second row and gives true.
    if (first.any_number) return false;
    if (split.data->nrows() < 2 || !first.any_text) return std::nullopt;
    if (row_kinds(*split.data, 1).any_number) return true;
    return std::nullopt;
}

std::optional<ImportTextOptions> remembered_import_options(const DialogMemory& memory, std::string_view type) {
    const std::string dialog = memory_dialog(type);
    ImportTextOptions options;
    bool any = false;
    const auto read = [&](std::string_view choice, bool& field) {
        // A choice missing from memory keeps the ImportTextOptions default, not the type's.
        if (const std::optional<bool> value = memory.truth(dialog, choice)) {
            field = *value;
            any = true;
        }
    };
    read("tabs", options.do_tab);
    read("spaces", options.do_space);
    read("commas", options.do_comma);
    read("other", options.do_other);
    read("consecutive", options.do_consecutive);
    read("headers", options.col_headers);
    read("row-labels", options.row_labels);
    // Does not set `any`: stored characters without a single stored tick box still count as
    // nothing remembered.
    if (std::optional<std::string> other = memory.text(dialog, "other-characters")) options.other = *other;
    if (!any) return std::nullopt;
    return options;
}

void remember_import_options(DialogMemory& memory, std::string_view type, const ImportTextOptions& options) {
    const std::string dialog = memory_dialog(type);
    memory.set_truth(dialog, "tabs", options.do_tab);
    memory.set_truth(dialog, "spaces", options.do_space);
    memory.set_truth(dialog, "commas", options.do_comma);
    memory.set_truth(dialog, "other", options.do_other);
    memory.set_truth(dialog, "consecutive", options.do_consecutive);
    memory.set_truth(dialog, "headers", options.col_headers);
    memory.set_truth(dialog, "row-labels", options.row_labels);
    // Forgetting the entry keeps characters from an earlier import from coming back on the next
    // read.
    if (options.other.empty())
        memory.forget(dialog, "other-characters");
    else
        memory.set_text(dialog, "other-characters", options.other);
}

ImportTextOptions opening_import_options(const std::filesystem::path& file, const std::vector<std::string>& lines,
                                         const DialogMemory* memory) {
    const std::string type = import_file_type(file);
    const std::optional<ImportTextOptions> remembered =
        memory ? remembered_import_options(*memory, type) : std::nullopt;
    ImportTextOptions options = remembered.value_or(import_options_for_type(type));
    // A guess of false also overrides a remembered tick; only an undecided guess falls back to it.
    options.col_headers = guess_col_headers(lines, options).value_or(remembered && remembered->col_headers);
    options.filename = file.string();
    return options;
}

}  // namespace vantric
