#pragma once
// The Phylogeny tab's command: choose a Newick file, make its tree the window's phylogeny, report
// it, and draw it in the tab.

#include <memory>
#include <string>
#include <vector>

#include <QString>

class QWidget;

namespace vantric {

class MainWindow;
class Node;

struct ImportedPhylogeny {
    std::unique_ptr<Node> root;                   // null after an error was shown
    std::vector<std::vector<std::string>> blocks;  // the report, empty after an error
};

// Reads the tree of `filename`. An unreadable file or a text that is not Newick is reported in a
// critical box owned by `sender`, and nothing comes back.
ImportedPhylogeny import_phylogeny(QWidget* sender, const QString& filename);

// Handler of "Load Phylogeny": after a file dialog, a tree read without error replaces the
// window's phylogeny, the information label gives its tip count, the tab shows its drawing and
// the report goes to the Output tab. The current tab does not change. Cancel or failure change
// nothing.
void load_phylogeny(MainWindow& window);

// Draws the window's phylogeny into its tree area, replacing any earlier drawing; without a
// phylogeny nothing changes.
void refresh_tree_panel(MainWindow& window);

}  // namespace vantric
