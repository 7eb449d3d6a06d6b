/*
 * Looks up display texts by key for the calling thread. The language and the warning sink are
 * thread-local, and get_text reads them at the time of the call. The scoped classes save the value
 * in force, install another and put the saved one back on destruction, so nested scopes must end
 * in reverse order.
 */
#include "core/text/text.h"

namespace vantric {

namespace {

// Each thread's own: nothing another thread (or another run) sets can change what this one writes.
thread_local std::string thread_language = "English";
// Not owned: a sink must outlive the scope that installed it.
thread_local WarningSink* warning_sink = nullptr;

const std::map<std::string, const TextTable*, std::less<>>& language_tables() {
    static const std::map<std::string, const TextTable*, std::less<>> tables = {
        {"English", &detail::english_table()},
    };
    return tables;
}

}  // namespace

std::string get_text(std::string_view key) {
    const auto& tables = language_tables();
    if (auto lang = tables.find(thread_language); lang != tables.end()) {
        if (auto entry = lang->second->find(key); entry != lang->second->end()) {
            return entry->second;
        }
    }
    // Reached for a language without a table as well as for a missing key.
    if (warning_sink)
        warning_sink->warning("(Internal Warning) " + thread_language +
                              " Dictionary Missing Text: " + std::string(key));
    return std::string(key);
}

std::vector<std::string> language_list() {
    std::vector<std::string> names;
    for (const auto& [name, table] : language_tables()) names.push_back(name);
    return names;  // std::map keeps them sorted
}

std::string current_language() {
    return thread_language;
}

void set_thread_language(std::string_view language) {
    thread_language = std::string(language);
}

ScopedLanguage::ScopedLanguage(std::string_view language) : previous_(thread_language) {
    thread_language = std::string(language);
}

ScopedLanguage::~ScopedLanguage() {
    thread_language = std::move(previous_);
}

ScopedWarningSink::ScopedWarningSink(WarningSink* sink) : previous_(warning_sink) {
    warning_sink = sink;
}

ScopedWarningSink::~ScopedWarningSink() {
    warning_sink = previous_;
}

// A null `warnings` is replaced by the sink in force, because ScopedWarningSink would take null as
// an order to drop warnings.
ScopedRunText::ScopedRunText(std::string_view language, WarningSink* warnings)
    : language_(language), warnings_(warnings ? warnings : warning_sink) {}

}  // namespace vantric
