#pragma once
// Fixed values of the program: version, shared constants and the help-topic table.

#include <map>
#include <string>
#include <string_view>

namespace vantric {

inline constexpr int MAJOR_VERSION = 3;
inline constexpr int MINOR_VERSION = 0;
inline constexpr int PATCH_VERSION = 17;

// "Version 3.0.17" in English (the word is looked up).
std::string version_str();
// "3.0.17".
std::string version_number();

// Qt style sheet of the title label at the top of dialogs.
inline constexpr std::string_view title_label_style = "font-weight: bold; font-size: 16px";

// Help topic -> location relative to the program's base folder, e.g.
// "resources/vantric_help.html#basic_analysis"; the GUI turns it into a file:// address.
const std::map<std::string, std::string, std::less<>>& help_index();
// The location of one topic, or the main help page for an unknown topic.
std::string help_location(std::string_view topic);

}  // namespace vantric
