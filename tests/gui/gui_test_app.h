#pragma once
// The one QApplication of the GUI test executable. Every GUI test calls gui_test_app() first;
// the application lives until the process ends.

#include <QApplication>

namespace vantric::test {

QApplication& gui_test_app();

}  // namespace vantric::test
