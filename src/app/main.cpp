#include "core/settings/config.h"
#include "gui/shell/main_window.h"

#include <QApplication>
#include <QCoreApplication>

#include <clocale>

#include <filesystem>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The toolkit adopts the desktop's locale; numbers in our files keep a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Vantric"));
    const std::filesystem::path config_path = vantric::config_file_location(
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));
    const vantric::Config config = vantric::import_config(config_path);
    vantric::MainWindow window(config, config_path);
    window.show();
    return app.exec();
}
