#pragma once
// Text lookup by key in the current language. Every text the user sees goes through get_text.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantric {

using TextTable = std::map<std::string, std::string, std::less<>>;

// Display text of `key` in the current language. A missing key yields the key itself and sends
// one warning line to the warning sink; lookup never fails.
std::string get_text(std::string_view key);

// Where the engine's warnings go (today: a text key missing from the table). Nothing in the engine
// writes to a standard stream: the command line's standard output may be its JSON. Each program
// installs a sink that shows them; without one they are dropped.
class WarningSink {
public:
    virtual ~WarningSink() = default;
    virtual void warning(std::string_view text) = 0;
};

// Installs `sink` (null: warnings dropped) for the calling thread while it lives, then restores
// the sink that was there before.
class ScopedWarningSink {
public:
    explicit ScopedWarningSink(WarningSink* sink);
    ~ScopedWarningSink();
    ScopedWarningSink(const ScopedWarningSink&) = delete;
    ScopedWarningSink& operator=(const ScopedWarningSink&) = delete;

private:
    WarningSink* previous_;
};

// Names of the languages that have a text table, in ascending order.
std::vector<std::string> language_list();

std::string current_language();
// Sets the process-wide language, the one the window's language menu chose; an unknown name is
// kept (lookups then fall back to keys).
void set_current_language(std::string_view language);

// Sets the language for the calling thread while it lives (a report in another language, a test),
// then restores the one before.
class ScopedLanguage {
public:
    explicit ScopedLanguage(std::string_view language);
    ~ScopedLanguage();
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    std::string previous_;
};

namespace detail {
const TextTable& english_table();
}  // namespace detail

}  // namespace vantric
