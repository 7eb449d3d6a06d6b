/*
 * Loads a tree file chosen by the user and hands its root to the workspace. Reading and error
 * display are kept in one function, so the command itself only has to check whether a root came
 * back.
 */
#include "gui/phylogeny/load_phylogeny.h"

#include <QFile>

#include "core/phylogeny/node.h"
#include "core/phylogeny/phylogeny_import.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"
#include "gui/shell/workspace.h"

namespace vantric {

ImportedPhylogeny import_phylogeny(QWidget* sender, const QString& filename) {
    Expected<PhylogenyImport> loaded = import_phylogeny_file(QFile::encodeName(filename).toStdString());
    if (!loaded) {
        report_critical(sender, QString::fromStdString(loaded.error().title),
                        QString::fromStdString(loaded.error().message));
        return {};
    }
    return {std::move(loaded->root), std::move(loaded->blocks)};
}

std::optional<OutputBlocks> load_phylogeny(QWidget* sender, Workspace& workspace) {
    const QString filename = get_open_file_name(sender, ui_text("Load Phylogeny"));
    if (filename.isEmpty()) return std::nullopt;
    ImportedPhylogeny imported = import_phylogeny(sender, filename);
    // The error box has already been shown by now, so a null root ends the command silently,
    // before the workspace is touched.
    if (!imported.root) return std::nullopt;
    workspace.set_phylogeny(std::move(imported.root));
    // A member of a local object is not moved implicitly on return, so without std::move the
    // report would be copied.
    return std::move(imported.blocks);
}

}  // namespace vantric
