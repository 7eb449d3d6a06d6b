// The desktop path of a large table: Load Data on a 100,000 x 20 numeric file (read, the import
// dialog with its preview, the final import), then the grid drawn and scrolled to the last row.
// Target: under 3 s for the whole path.
#include <benchmark/benchmark.h>

#include "core/settings/config.h"
#include "gui/data/import_text_dialog.h"
#include "gui/shell/main_window.h"
#include "gui/shell/message_boxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <chrono>
#include <random>
#include <string>

namespace {

QApplication& bench_app() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vantric_bench";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

QString write_big_file(const QTemporaryDir& dir) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> real(-5.0, 5.0);
    std::string text = "Study";
    for (int c = 0; c < 20; ++c) text += "\tv" + std::to_string(c + 1);
    text += '\n';
    for (int r = 0; r < 100'000; ++r) {
        text += "study " + std::to_string(r + 1);
        for (int c = 0; c < 20; ++c) text += '\t' + std::to_string(real(rng));
        text += '\n';
    }
    const QString path = dir.filePath("big.txt");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

void BM_LoadAndShowLargeTable(benchmark::State& state) {
    bench_app();
    QTemporaryDir dir;
    const QString path = write_big_file(dir);
    vantric::DialogSeam seam;
    seam.file = [&path](vantric::FileDialogKind, const QString&) { return path; };
    seam.dialog = [](QDialog& d) {
        auto& dialog = dynamic_cast<vantric::ImportTextDialog&>(d);
        dialog.col_header_box->click();  // each click re-splits the file for the preview
        dialog.row_label_box->click();
        dialog.accept();
        return int(QDialog::Accepted);
    };
    vantric::ScopedDialogSeam scoped(seam);
    for (auto _ : state) {
        vantric::MainWindow window(vantric::default_config());
        window.show();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        window.load_data();
        window.findChild<QTabWidget*>(QStringLiteral("main_area"))->setCurrentIndex(vantric::MainWindow::data_tab);
        auto* grid = window.findChild<QTableView*>(QStringLiteral("data_area"));
        grid->scrollToBottom();
        QCoreApplication::processEvents();
        grid->scrollToTop();
        QCoreApplication::processEvents();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (grid->model()->rowCount() != 100'000 || grid->model()->columnCount() != 20)
            state.SkipWithError("the table did not load whole");
    }
}
BENCHMARK(BM_LoadAndShowLargeTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
