#pragma once
// What the dialogs remember of their last accepted choices, while the program runs and, through
// the settings file, from one start to the next. Each choice is a text under a key of its own,
// "remember <dialog> <choice>" ("remember analysis grouped groups"); a list of texts takes one key
// per item, numbered from 1 ("remember analysis glm categorical 2"). Columns are remembered by
// their labels, so that a dialog can find them again in a table loaded later; a label the table
// no longer has leaves the dialog's control as it would start without a memory.
//
// A program that knows none of these keys keeps them in its record and writes none of them back,
// so a settings file with them still loads in an older version, and one without them here simply
// gives a dialog nothing to restore.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantric {

struct Config;

inline constexpr std::string_view REMEMBER_KEY_PREFIX = "remember ";

// "remember analysis basic random" for the dialog "analysis basic" and the choice "random".
std::string remember_key(std::string_view dialog, std::string_view choice);
bool is_remember_key(std::string_view key);

// A text the settings file keeps exactly as it is: no line break, nothing the file's reading trims.
bool is_storable_text(std::string_view text);

class DialogMemory {
public:
    // The remembered text, or nothing.
    std::optional<std::string> text(std::string_view dialog, std::string_view choice) const;
    // Remembers `value`; a text the settings file could not keep exactly is forgotten instead, so
    // that nothing is restored rather than something else.
    void set_text(std::string_view dialog, std::string_view choice, const std::string& value);

    // "True" and "False".
    std::optional<bool> truth(std::string_view dialog, std::string_view choice) const;
    void set_truth(std::string_view dialog, std::string_view choice, bool value);

    // The remembered list, in order (empty when nothing is remembered). A text that cannot be
    // kept ends the list where it stands.
    std::vector<std::string> texts(std::string_view dialog, std::string_view choice) const;
    void set_texts(std::string_view dialog, std::string_view choice, const std::vector<std::string>& values);

    void forget(std::string_view dialog, std::string_view choice);

    // Keyed by the full key; what the settings record holds under it.
    std::map<std::string, std::string, std::less<>> entries;
};

// The remembered choices a settings record holds.
DialogMemory dialog_memory(const Config& config);
// Replaces the remembered choices of `config` with those of `memory`.
void store_dialog_memory(const DialogMemory& memory, Config& config);

}  // namespace vantric
