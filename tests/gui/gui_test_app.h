#pragma once
// The one QApplication of the GUI test executable. Every GUI test calls gui_test_app() first;
// the application lives until the process ends.

#include <QApplication>

#include "core/settings/config.h"

#include <stdexcept>
#include <string>

namespace vantric::test {

QApplication& gui_test_app();

// Default settings without the start-up update check, so that no test reaches for the network.
inline Config offline_config() {
    Config config = default_config();
    config.set(CONFIG_AUTO_UPDATE_CHECK, false);
    return config;
}

// A part of a window found by its object name (the main window names its widgets and entries after
// their fields). A missing part throws, which fails the test that asked for it.
template <class T>
T& part(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found) throw std::logic_error(std::string("no part named ") + name);
    return *found;
}

}  // namespace vantric::test
