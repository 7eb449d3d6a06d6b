#pragma once
// The one QApplication of the GUI test executable. Every GUI test calls gui_test_app() first;
// the application lives until the process ends.

#include <QApplication>

#include "core/settings/config.h"

namespace vantric::test {

QApplication& gui_test_app();

// Default settings without the start-up update check, so that no test reaches for the network.
inline Config offline_config() {
    Config config = default_config();
    config.set(CONFIG_AUTO_UPDATE_CHECK, false);
    return config;
}

}  // namespace vantric::test
