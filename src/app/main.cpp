#include "core/data/file_write.h"
#include "core/settings/config.h"
#include "core/text/text.h"
#include "gui/shell/main_window.h"

#include <QApplication>
#include <QCoreApplication>

#include <clocale>
#include <cstdio>

#include <filesystem>

namespace {

struct StandardErrorWarnings final : vantric::WarningSink {
    // A string_view need not end in a null character, so its length is passed as the precision.
    void warning(std::string_view text) override { std::fprintf(stderr, "%.*s\n", int(text.size()), text.data()); }
};

}  // namespace

int main(int argc, char* argv[]) {
    // A file size limit or a pipe's reader going away fails that save with a message instead of
    // ending the program with the user's work in it.
    vantric::prepare_process_for_writing();
    StandardErrorWarnings warnings;
    const vantric::ScopedWarningSink warning_sink(&warnings);
    QApplication app(argc, argv);
    // The toolkit adopts the desktop's locale; numbers in our files keep a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Vantric"));
    const std::filesystem::path config_path =
        vantric::config_file_location(std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));
    vantric::MainWindow window(vantric::read_config(config_path), config_path);
    window.show();
    return app.exec();
}
