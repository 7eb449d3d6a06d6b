#include "gui/phylogeny/load_phylogeny.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayoutItem>
#include <QVBoxLayout>

#include "core/phylogeny/node.h"
#include "core/phylogeny/phylogeny_import.h"
#include "core/text/format.h"
#include "core/text/text.h"
#include "gui/phylogeny/tree_canvas.h"
#include "gui/shell/main_window.h"
#include "gui/shell/message_boxes.h"

namespace vantric {

namespace {

QString text(std::string_view key) { return QString::fromStdString(get_text(key)); }

}  // namespace

ImportedPhylogeny import_phylogeny(QWidget* sender, const QString& filename) {
    Expected<PhylogenyImport> loaded = import_phylogeny_file(QFile::encodeName(filename).toStdString());
    if (!loaded) {
        report_critical(sender, QString::fromStdString(loaded.error().title),
                        QString::fromStdString(loaded.error().message));
        return {};
    }
    return {std::move(loaded->root), std::move(loaded->blocks)};
}

void refresh_tree_panel(MainWindow& window) {
    if (!window.phylogeny || window.tree_area == nullptr) return;
    auto* layout = qobject_cast<QVBoxLayout*>(window.tree_area->layout());
    if (layout == nullptr) {
        delete window.tree_area->layout();
        layout = new QVBoxLayout(window.tree_area);
    }
    // One drawing at a time: an earlier tree's canvas goes before the new one is placed, so
    // loading trees one after another never stacks their drawings.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(chart_phylogeny(*window.phylogeny, window.tree_area));
}

void load_phylogeny(MainWindow& window) {
    const QString filename = get_open_file_name(&window, text("Load Phylogeny"));
    if (filename.isEmpty()) return;
    ImportedPhylogeny imported = import_phylogeny(&window, filename);
    if (!imported.root) return;
    const auto tips = static_cast<long long>(imported.root->n_tips());
    window.phylogeny = std::move(imported.root);
    if (window.tree_info_label != nullptr) {
        window.tree_info_label->setText(
            QString::fromStdString(format_text(get_text("Phylogeny contains {} tips"), {tips})));
    }
    refresh_tree_panel(window);
    window.write_multi_output_blocks(imported.blocks);
}

}  // namespace vantric
