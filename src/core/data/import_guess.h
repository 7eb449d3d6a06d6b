#pragma once
// The options the import dialog opens a file with: what the user chose last for files of the same
// type, else the delimiter the file's extension names; and the column headers guessed from the
// file's first two lines.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/import.h"

namespace vantric {

class DialogMemory;

// The type the import remembers its options by: the file's extension in lower case, without the
// dot ("csv"); "none" for a name without one, or with one that is not a short run of letters and
// digits.
std::string import_file_type(const std::filesystem::path& file);

// The delimiters of a type: commas for "csv"; tabs for "tsv", "txt" and every other type (the
// import's own default).
ImportTextOptions import_options_for_type(std::string_view type);

// Whether the first line holds column headers, read off the first two records as `options` split
// them (the header and row-label choices aside): true when every field of the first is text and
// the second has a number; false when the first has a number (labels are not numbers); nothing
// when the two lines do not tell (both all text, or fewer than two records).
std::optional<bool> guess_col_headers(const std::vector<std::string>& lines, const ImportTextOptions& options);

// The options the user accepted last for files of `type`; nothing when none were remembered.
std::optional<ImportTextOptions> remembered_import_options(const DialogMemory& memory, std::string_view type);
void remember_import_options(DialogMemory& memory, std::string_view type, const ImportTextOptions& options);

// What the dialog opens `file` with: the remembered options of its type, else the type's
// delimiters; the column-header box then follows the guess where the first two lines tell, and
// the remembered choice (unticked without one) where they do not.
ImportTextOptions opening_import_options(const std::filesystem::path& file, const std::vector<std::string>& lines,
                                         const DialogMemory* memory);

}  // namespace vantric
