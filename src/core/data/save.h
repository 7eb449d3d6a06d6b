#pragma once
// Saving the table as delimited text that the import reads back (with the matching delimiter and
// both header options) into the same table: numbers at full precision unless the user rounds
// them, and a label or text that holds the separator in double quotes, as the import reads them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/expected.h"
#include "core/data/table.h"

namespace vantric {

inline constexpr int DEFAULT_SAVE_DECIMALS = 4;
inline constexpr int MAX_SAVE_DECIMALS = 10;

// The field separators a saved table may use: the three the import offers by name.
enum class DataSeparator { tab, comma, space };

// The character written between fields: "\t", "," or " ".
std::string_view separator_text(DataSeparator separator);
// The separator of a name the command line takes ("tab", "comma", "space"), or nothing.
std::optional<DataSeparator> data_separator_named(std::string_view name);

// The decimals box of the save dialog, used when the user rounds: its number when it holds one
// from 0 to 10, else the default of 4 (an empty box must not end the program).
int save_decimals_from_text(std::string_view text);

// Writes export_to_list(separator, decimals) to `path`, replacing the file atomically; without
// `decimals` every number keeps all its digits. On failure the old file is untouched and the
// failure says why (the system's reason).
[[nodiscard]] Expected<void> save_data_file(const std::filesystem::path& path, const VantricData& data,
                                            DataSeparator separator, std::optional<int> decimals = std::nullopt);

}  // namespace vantric
