#pragma once
// White-space trimming of UTF-8 text, as the import and the settings file need it: ASCII white
// space plus the Unicode space characters (no-break space, ideographic space, ...), so a field
// pasted from a word processor trims the way it looks.

#include <string_view>

namespace vantric {

std::string_view trim_right(std::string_view text);
std::string_view trim_left(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace vantric
