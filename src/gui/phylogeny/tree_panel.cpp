/*
 * Shows one tree at a time under a text line and three zoom buttons. The layout of the sunken
 * frame is what records the current drawing: show_tree empties it and puts a new view in, and the
 * queries at the end read it back. The buttons start disabled and are connected afresh to each new
 * view.
 */
#include "gui/phylogeny/tree_panel.h"

#include "core/phylogeny/node.h"
#include "core/text/format.h"
#include "core/text/text.h"
#include "gui/phylogeny/tree_canvas.h"
#include "gui/shell/text_lookup.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLayoutItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantric {

namespace {

QToolButton* view_button(const char* text, const char* name, const QKeySequence& keys, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(ui_text(text));
    button->setObjectName(QString::fromLatin1(name));
    // The shortcut has to follow setText, which replaces a button's shortcut with the one found in
    // its text, or with none.
    button->setShortcut(keys);
    button->setToolTip(button->text() + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                       QStringLiteral(")"));
    button->setEnabled(false);
    return button;
}

}  // namespace

TreePanel::TreePanel(QWidget* parent) : QFrame(parent) {
    auto* column = new QVBoxLayout(this);
    auto* top_row = new QHBoxLayout;
    info_label_ = new QLabel(ui_text("No phylogeny has been loaded"), this);
    fit_button_ = view_button("Fit to Window", "tree_fit", QKeySequence(Qt::CTRL | Qt::Key_0), this);
    zoom_in_button_ = view_button("Zoom In", "tree_zoom_in", QKeySequence::ZoomIn, this);
    zoom_out_button_ = view_button("Zoom Out", "tree_zoom_out", QKeySequence::ZoomOut, this);
    top_row->addWidget(info_label_, 1);
    top_row->addWidget(fit_button_);
    top_row->addWidget(zoom_in_button_);
    top_row->addWidget(zoom_out_button_);
    tree_area_ = new QFrame(this);
    tree_area_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    tree_area_->setLineWidth(2);
    // show_tree and the queries use this layout without a null check, so it must exist from the
    // start. The frame owns it.
    new QVBoxLayout(tree_area_);
    column->addLayout(top_row);
    column->addWidget(tree_area_, 1);
}

void TreePanel::show_tree(const Node& tree) {
    const auto tips = static_cast<long long>(tree.n_tips());
    info_label_->setText(QString::fromStdString(format_text(get_text("Phylogeny contains {} tips"), {tips})));
    // One drawing at a time: an earlier tree's canvas goes before the new one is placed, so
    // loading trees one after another never stacks their drawings.
    QLayout* layout = tree_area_->layout();
    // takeAt gives up the item, and deleting an item does not delete its widget, so both are
    // deleted here.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The cast is unchecked: chart_phylogeny must go on returning a TreeView, whose slots are
    // connected below.
    auto* view = static_cast<TreeView*>(chart_phylogeny(tree, tree_area_));
    layout->addWidget(view);
    // The earlier view's connections went with it.
    for (QToolButton* button : {fit_button_, zoom_in_button_, zoom_out_button_}) button->setEnabled(true);
    connect(fit_button_, &QToolButton::clicked, view, &TreeView::fit);
    connect(zoom_in_button_, &QToolButton::clicked, view, &TreeView::zoom_in);
    connect(zoom_out_button_, &QToolButton::clicked, view, &TreeView::zoom_out);
}

QString TreePanel::info_text() const {
    return info_label_->text();
}

int TreePanel::drawing_count() const {
    return tree_area_->layout()->count();
}

QWidget* TreePanel::drawing() const {
    // itemAt gives null for an empty layout, which is the state before the first tree.
    QLayoutItem* item = tree_area_->layout()->itemAt(0);
    return item ? item->widget() : nullptr;
}

}  // namespace vantric
