#pragma once
// The Phylogeny tab's command: choose a Newick file and make its tree the workspace's phylogeny.

#include "core/report/output_block.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

class QWidget;

namespace vantric {

class Node;
class Workspace;

struct ImportedPhylogeny {
    std::unique_ptr<Node> root;                    // null after an error was shown
    std::vector<std::vector<std::string>> blocks;  // the report, empty after an error
};

// Reads the tree of `filename`. An unreadable file or a text that is not Newick is reported in a
// critical box owned by `sender`, and nothing comes back.
ImportedPhylogeny import_phylogeny(QWidget* sender, const QString& filename);

// "Load Phylogeny": after a file dialog over `sender`, a tree read without error replaces the
// workspace's phylogeny and its report comes back, for the window to write and to draw the tree.
// Cancel or failure change nothing and give nothing.
std::optional<OutputBlocks> load_phylogeny(QWidget* sender, Workspace& workspace);

}  // namespace vantric
