#include "core/text/text.h"

#include <iostream>

namespace vantric {

namespace {

std::string& language_slot() {
    static std::string language = "English";
    return language;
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
    std::cout << "(Internal Warning) " << language_slot() << " Dictionary Missing Text: " << key
              << std::endl;
    return std::string(key);
}

std::vector<std::string> language_list() {
    std::vector<std::string> names;
    for (const auto& [name, table] : language_tables()) names.push_back(name);
    return names;  // std::map keeps them sorted
}

std::string current_language() { return language_slot(); }

void set_current_language(std::string_view language) { language_slot() = std::string(language); }

}  // namespace vantric
