// The desktop path of a large table: Load Data on a 100,000 x 20 numeric file (read, the import
// dialog with its preview, the final import), then the grid drawn and scrolled to the last row.
// Target: under 3 s for the whole path. Also the Output pane's append to a long report (target
// under 10 ms for a block after 100,000 lines) and opening the value filter of a continuous column
// of 100,000 rows.
#include <benchmark/benchmark.h>

#include "core/data/table.h"
#include "core/settings/config.h"
#include "gui/data/filter_dialog.h"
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

vantric::Config offline_config();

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
        vantric::MainWindow window(offline_config());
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

vantric::Config offline_config() {
    vantric::Config config = vantric::default_config();
    config.set(vantric::CONFIG_AUTO_UPDATE_CHECK, false);
    return config;
}

// One command's report (a heading, a dozen lines and a small table) appended to a report that
// already holds 100,000 lines.
void BM_AppendBlockToLongReport(benchmark::State& state) {
    bench_app();
    vantric::MainWindow window(offline_config());
    window.show();
    for (int b = 0; b < 100; ++b) {
        vantric::OutputBlock block;
        for (int l = 0; l < 1000; ++l)
            block.push_back("line " + std::to_string(b * 1000 + l) + " of an earlier report");
        window.write_output_block(block);
    }
    QCoreApplication::processEvents();
    vantric::OutputBlocks command = {{"<h2>Data Import</h2>"}, {}, {}};
    for (int l = 0; l < 12; ++l) command[1].push_back("Column " + std::to_string(l + 1) + " \u2192 numbers");
    command[2] = {"<code><pre>Study   Effect<br>-------------<br>one      0.5000<br>two      0.2500</pre></code>"};
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window.write_multi_output_blocks(command);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_AppendBlockToLongReport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// "Filter within Column" on a column of 100,000 distinct reals, from the click to the dialog on
// screen.
void BM_OpenFilterOnContinuousColumn(benchmark::State& state) {
    bench_app();
    vantric::VantricData table;
    table.add_col("x");
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> real(-5.0, 5.0);
    for (int r = 0; r < 100'000; ++r) {
        table.add_row();
        table.add_value(r, 0, real(rng));
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        vantric::FilterWithinColumnDialog dialog(table, *table.col(0));
        dialog.show();
        QCoreApplication::processEvents();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_OpenFilterOnContinuousColumn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
