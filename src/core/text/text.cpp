/*
 * Resolves a text key in two steps: the calling thread's language, or the process-wide one if it
 * has none, picks a table, and the key picks the text. A failed step falls back to the key and
 * warns through the thread's sink. The scoped classes swap the thread's settings and put them
 * back, so nested ones must end in reverse order on the thread that created them.
 */
#include "core/text/text.h"

#include <optional>

namespace vantric {

namespace {

// The window's language for every thread; a thread's scoped language overrides it.
std::string& process_language() {
    static std::string language = "English";
    return language;
}

thread_local std::optional<std::string> thread_language;
// A new thread starts with null here, so its warnings are dropped until it installs a sink of its
// own.
thread_local WarningSink* warning_sink = nullptr;

const std::string& language_slot() {
    return thread_language ? *thread_language : process_language();
}

const std::map<std::string, const TextTable*, std::less<>>& language_tables() {
    static const std::map<std::string, const TextTable*, std::less<>> tables = {
        {"English", &detail::english_table()},
    };
    return tables;
}

}  // namespace

std::string get_text(std::string_view key) {
    const auto& tables = language_tables();
    if (auto lang = tables.find(language_slot()); lang != tables.end()) {
        if (auto entry = lang->second->find(key); entry != lang->second->end()) {
            return entry->second;
        }
    }
    // Reached for an unknown language as well as a missing key, so under an unknown language every
    // lookup warns.
    if (warning_sink)
        warning_sink->warning("(Internal Warning) " + language_slot() +
                              " Dictionary Missing Text: " + std::string(key));
    return std::string(key);
}

std::vector<std::string> language_list() {
    std::vector<std::string> names;
    for (const auto& [name, table] : language_tables()) names.push_back(name);
    return names;  // std::map keeps them sorted
}

std::string current_language() {
    return language_slot();
}

void set_current_language(std::string_view language) {
    // A thread inside a ScopedLanguage keeps its own language until that scope ends.
    process_language() = std::string(language);
}

// The initializer saves the old override before the body replaces it.
ScopedLanguage::ScopedLanguage(std::string_view language) : previous_(thread_language.value_or(std::string())) {
    // An empty previous text stands for "no thread language": no table is named "".
    thread_language = std::string(language);
}

ScopedLanguage::~ScopedLanguage() {
    if (previous_.empty())
        thread_language.reset();
    else
        thread_language = previous_;
}

ScopedWarningSink::ScopedWarningSink(WarningSink* sink) : previous_(warning_sink) {
    warning_sink = sink;
}

ScopedWarningSink::~ScopedWarningSink() {
    warning_sink = previous_;
}

}  // namespace vantric
