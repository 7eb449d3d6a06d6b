#include "gui/phylogeny/tree_panel.h"

#include "core/phylogeny/node.h"
#include "core/text/format.h"
#include "core/text/text.h"
#include "gui/phylogeny/tree_canvas.h"

#include <QLabel>
#include <QLayoutItem>
#include <QVBoxLayout>

namespace vantric {

TreePanel::TreePanel(QWidget* parent) : QFrame(parent) {
    auto* column = new QVBoxLayout(this);
    info_label_ = new QLabel(QString::fromStdString(get_text("No phylogney has been loaded")), this);
    tree_area_ = new QFrame(this);
    tree_area_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    tree_area_->setLineWidth(2);
    new QVBoxLayout(tree_area_);
    column->addWidget(info_label_);
    column->addWidget(tree_area_, 1);
}

void TreePanel::show_tree(const Node& tree) {
    const auto tips = static_cast<long long>(tree.n_tips());
    info_label_->setText(QString::fromStdString(format_text(get_text("Phylogeny contains {} tips"), {tips})));
    // One drawing at a time: an earlier tree's canvas goes before the new one is placed, so
    // loading trees one after another never stacks their drawings.
    QLayout* layout = tree_area_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(chart_phylogeny(tree, tree_area_));
}

QString TreePanel::info_text() const {
    return info_label_->text();
}

int TreePanel::drawing_count() const {
    return tree_area_->layout()->count();
}

QWidget* TreePanel::drawing() const {
    QLayoutItem* item = tree_area_->layout()->itemAt(0);
    return item ? item->widget() : nullptr;
}

}  // namespace vantric
