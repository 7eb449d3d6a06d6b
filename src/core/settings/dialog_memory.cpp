/*
 * Keeps the dialogs' choices as texts in a flat map and moves them into and out of the settings
 * record. dialog_memory copies them out of a Config, the dialogs' reads and writes work on that
 * copy, and store_dialog_memory puts it back; until then the Config does not change. Both
 * directions apply the same key and text checks, so what is stored can pass through the settings
 * file unaltered.
 */
#include "core/settings/dialog_memory.h"

#include "core/data/whitespace.h"
#include "core/settings/config.h"

#include <variant>

namespace vantric {

namespace {

std::string item_key(std::string_view dialog, std::string_view choice, std::size_t number) {
    return remember_key(dialog, choice) + " " + std::to_string(number);
}

}  // namespace

std::string remember_key(std::string_view dialog, std::string_view choice) {
    std::string key(REMEMBER_KEY_PREFIX);
    key += dialog;
    key += ' ';
    key += choice;
    return key;
}

// "=" is barred because parse_config ends the key at the first one, and outer blanks because it
// trims keys.
bool is_remember_key(std::string_view key) {
    return key.starts_with(REMEMBER_KEY_PREFIX) && key.size() > REMEMBER_KEY_PREFIX.size() &&
           key.find_first_of("=\r\n") == std::string_view::npos && trim(key) == key;
}

// Empty text passes, unlike an empty recent-file path, so a choice can be remembered as empty.
bool is_storable_text(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos && trim(text) == text;
}

std::optional<std::string> DialogMemory::text(std::string_view dialog, std::string_view choice) const {
    const auto found = entries.find(remember_key(dialog, choice));
    if (found == entries.end()) return std::nullopt;
    return found->second;
}

void DialogMemory::set_text(std::string_view dialog, std::string_view choice, const std::string& value) {
    const std::string key = remember_key(dialog, choice);
    if (is_storable_text(value))
        entries.insert_or_assign(key, value);
    else
        entries.erase(key);
}

std::optional<bool> DialogMemory::truth(std::string_view dialog, std::string_view choice) const {
    const std::optional<std::string> value = text(dialog, choice);
    // An absent value equals neither text, and the letter case must match, so "true" also gives
    // nothing.
    if (value == "True") return true;
    if (value == "False") return false;
    return std::nullopt;
}

void DialogMemory::set_truth(std::string_view dialog, std::string_view choice, bool value) {
    set_text(dialog, choice, value ? "True" : "False");
}

std::vector<std::string> DialogMemory::texts(std::string_view dialog, std::string_view choice) const {
    std::vector<std::string> values;
    for (std::size_t n = 1;; ++n) {
        const auto found = entries.find(item_key(dialog, choice, n));
        // The first missing number ends the list, so items must be numbered without a gap.
        if (found == entries.end()) break;
        values.push_back(found->second);
    }
    return values;
}

void DialogMemory::set_texts(std::string_view dialog, std::string_view choice, const std::vector<std::string>& values) {
    // The old list goes whole, so a shorter one leaves no items of the longer one behind.
    for (std::size_t n = 1; entries.erase(item_key(dialog, choice, n)) > 0; ++n) {
    }
    std::size_t n = 1;
    for (const std::string& value : values) {
        // Stops rather than skips: {"a", " b", "c"} keeps only "a", so no later item moves up into
        // another's place.
        if (!is_storable_text(value)) break;
        entries.insert_or_assign(item_key(dialog, choice, n++), value);
    }
}

// Removes the single text only; the numbered items of a list go with set_texts and an empty list.
void DialogMemory::forget(std::string_view dialog, std::string_view choice) {
    entries.erase(remember_key(dialog, choice));
}

DialogMemory dialog_memory(const Config& config) {
    DialogMemory memory;
    for (const auto& [key, value] : config.entries) {
        const auto* text = std::get_if<std::string>(&value);
        if (text && is_remember_key(key) && is_storable_text(*text)) memory.entries.emplace(key, *text);
    }
    return memory;
}

void store_dialog_memory(const DialogMemory& memory, Config& config) {
    // Old choices are erased first, so one forgotten in `memory` does not survive in the record.
    // Other settings stay untouched. erase returns the next position, as the erased iterator is no
    // longer valid.
    for (auto it = config.entries.begin(); it != config.entries.end();) {
        if (is_remember_key(it->first))
            it = config.entries.erase(it);
        else
            ++it;
    }
    for (const auto& [key, value] : memory.entries)
        if (is_remember_key(key) && is_storable_text(value)) config.set(key, value);
}

}  // namespace vantric
