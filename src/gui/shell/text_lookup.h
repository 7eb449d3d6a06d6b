#pragma once
// The texts of windows, dialogs and menus as Qt takes them. (Not "ui_text.h": Qt's build step
// takes an included "ui_*.h" for a form compiled from a .ui file.)

#include "core/text/text.h"

#include <QString>

#include <string_view>

namespace vantric {

// get_text(key) as a QString: the display text of `key` in the current language (UTF-8 in the
// tables). A missing key gives the key itself and one warning, as get_text does.
inline QString ui_text(std::string_view key) {
    return QString::fromStdString(get_text(key));
}

}  // namespace vantric
