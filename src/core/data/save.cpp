/*
 * Turns the user's choices of separator and decimals into values, and writes the table with them.
 * The table renders all its lines in memory before the writer gets them.
 */
#include "core/data/save.h"

#include "core/data/file_write.h"
#include "core/data/number_parse.h"
#include "core/data/whitespace.h"

namespace vantric {

std::string_view separator_text(DataSeparator separator) {
    switch (separator) {
        case DataSeparator::comma: return ",";
        case DataSeparator::space: return " ";
        case DataSeparator::tab: break;
    }
    return "\t";
}

std::optional<DataSeparator> data_separator_named(std::string_view name) {
    if (name == "tab") return DataSeparator::tab;
    if (name == "comma") return DataSeparator::comma;
    if (name == "space") return DataSeparator::space;
    return std::nullopt;
}

int save_decimals_from_text(std::string_view text) {
    // A number out of range is not clamped: "12" gives the default 4, not 10. Text that is no
    // whole number, such as "2.5", also fails here and gives 4.
    const auto value = parse_whole(trim(text));
    if (!value || *value < 0 || *value > MAX_SAVE_DECIMALS) return DEFAULT_SAVE_DECIMALS;
    return static_cast<int>(*value);
}

Expected<void> save_data_file(const std::filesystem::path& path, const VantricData& data, DataSeparator separator,
                              std::optional<int> decimals) {
    return write_lines_atomically(path, data.export_to_list(separator_text(separator), decimals));
}

}  // namespace vantric
