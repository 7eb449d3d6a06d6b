#pragma once
// Text lookup by key in the current language. Every text the user sees goes through get_text.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantric {

using TextTable = std::map<std::string, std::string, std::less<>>;

// Display text of `key` in the current language. A missing key yields the key itself and prints
// one warning line to standard output; lookup never fails.
std::string get_text(std::string_view key);

// Names of the languages that have a text table, in ascending order.
std::vector<std::string> language_list();

std::string current_language();
// Sets the process-wide language; an unknown name is kept (lookups then fall back to keys).
void set_current_language(std::string_view language);

namespace detail {
const TextTable& english_table();
}  // namespace detail

}  // namespace vantric
