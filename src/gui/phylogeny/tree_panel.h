#pragma once
// The Phylogeny tab's content: a line on the loaded tree above its drawing.

#include <QFrame>

class QLabel;

namespace vantric {

class Node;

class TreePanel : public QFrame {
    Q_OBJECT
public:
    explicit TreePanel(QWidget* parent = nullptr);

    // Shows the tree's tip count and its drawing, replacing any earlier drawing.
    void show_tree(const Node& tree);

    // "No phylogney has been loaded" until a tree is shown, then its tip count.
    QString info_text() const;
    // The drawings placed in the panel: 0 before a tree is shown, then 1.
    int drawing_count() const;
    // The current drawing (as made by chart_phylogeny), or null.
    QWidget* drawing() const;

private:
    QLabel* info_label_ = nullptr;
    QFrame* tree_area_ = nullptr;
};

}  // namespace vantric
