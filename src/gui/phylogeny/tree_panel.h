#pragma once
// The Phylogeny tab's content: a line on the loaded tree and the view's zoom buttons above its
// drawing.

#include <QFrame>

class QLabel;
class QToolButton;

namespace vantric {

class Node;
class TreeView;

class TreePanel : public QFrame {
    Q_OBJECT
public:
    explicit TreePanel(QWidget* parent = nullptr);

    // Shows the tree's tip count and its drawing (fitted to the window), replacing any earlier
    // drawing.
    void show_tree(const Node& tree);

    // "No phylogeny has been loaded" until a tree is shown, then its tip count.
    QString info_text() const;
    // The drawings placed in the panel: 0 before a tree is shown, then 1.
    int drawing_count() const;
    // The current drawing (as made by chart_phylogeny), or null.
    QWidget* drawing() const;

private:
    QLabel* info_label_ = nullptr;
    QFrame* tree_area_ = nullptr;
    // "Fit to Window" (Ctrl+0), "Zoom In" (Ctrl++), "Zoom Out" (Ctrl+-): off until a tree shows.
    QToolButton* fit_button_ = nullptr;
    QToolButton* zoom_in_button_ = nullptr;
    QToolButton* zoom_out_button_ = nullptr;
};

}  // namespace vantric
