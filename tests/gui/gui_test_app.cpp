#include "gui_test_app.h"

namespace vantric::test {

QApplication& gui_test_app() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "vantric_gui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: widgets held by static test fixtures may outlive main().
    return *new QApplication(argc, argv);
}

}  // namespace vantric::test
