#pragma once
// Small pieces the analysis dialogs share in reading a descriptor row: texts and the object names
// their controls are found by (tests, the main window).

#include "core/analysis/analysis_descriptors.h"

#include <QString>

#include <optional>
#include <string_view>

namespace vantric {

// The rows' names and keys as they are (help topics, fixed English texts).
QString to_qstring(std::string_view s);
// The texts of the rows are lookup keys, or fixed English where a row says so.
QString dialog_text(std::string_view key, bool translated = true);

// A single column's drop-down list ("groups_box") or a list slot's drag-and-drop list
// ("categorical_list").
QString slot_object_name(const ColumnSlot& slot);

// The stem a choice's controls are named by: "random_effects" gives "random_effects_box";
// "bootstrap" gives "bootstrap_check", "bootstrap_label" and "bootstrap_iterations".
QString option_object_stem(const OptionDescriptor& option);

// "Resampling Procedures" gives "resampling_group".
QString group_object_name(std::string_view dialog_group);

}  // namespace vantric
