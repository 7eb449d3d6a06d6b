/*
 * Turns the texts and names of descriptor rows into Qt strings and control object names.
 */
#include "gui/analysis/analysis_controls.h"

#include "gui/shell/text_lookup.h"

namespace vantric {

QString to_qstring(std::string_view s) {
    // The size is passed because a string_view need not end in a null.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString dialog_text(std::string_view key, bool translated) {
    return translated ? ui_text(key) : to_qstring(key);
}

QString slot_object_name(const ColumnSlot& slot) {
    return to_qstring(slot.object_name);
}

QString option_object_stem(const OptionDescriptor& option) {
    return to_qstring(option.object_name);
}

QString group_object_name(std::string_view dialog_group) {
    // Without a space find gives npos and substr keeps the whole name: "Options" becomes
    // "options_group".
    const std::string_view first = dialog_group.substr(0, dialog_group.find(' '));
    return to_qstring(first).toLower() + QStringLiteral("_group");
}

}  // namespace vantric
