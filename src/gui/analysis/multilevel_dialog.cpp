/*
 * Builds the single dialog that sets up a multilevel meta-analysis, checks its choices and turns
 * them into MetaAnalysisOptions. The list of terms is itself the store: its items carry the column
 * and, under Qt::UserRole, whether the term is phylogenetic, and questions about the terms are
 * answered by reading the list again. Drags, keys, buttons and marker clicks arrive as signals,
 * and updating_ tells the code's own changes from the user's. A caller may restore remembered
 * choices before showing the dialog, and calls set_options() and remember() only once it was
 * accepted.
 */
#include "gui/analysis/multilevel_dialog.h"

#include "core/analysis/analysis_descriptors.h"
#include "core/data/table.h"
#include "core/settings/dialog_memory.h"
#include "core/text/format.h"
#include "gui/analysis/analysis_controls.h"
#include "gui/shell/message_boxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace vantric {

namespace {

// restore() and remember() file every choice under this name, so a change here loses touch with
// choices already stored.
constexpr std::string_view MEMORY_DIALOG = "analysis multilevel";

// The estimation methods in the order of the method box.
constexpr MultilevelMethod METHODS[] = {MultilevelMethod::reml, MultilevelMethod::ml};

// These codes are what the memory holds for the method, so they must stay as they are for stored
// choices to be found again. Everything but ML gives "reml".
std::string_view method_code(MultilevelMethod method) {
    return method == MultilevelMethod::ml ? "ml" : "reml";
}

const AnalysisDescriptor& multilevel_row() {
    return analysis_descriptor(MULTILEVEL_MA);
}

// The text of a choice or column of the row, as the report of choices and --help name it too.
QString option_text(AnalysisOption option) {
    const OptionDescriptor& d = option_descriptor(option);
    return dialog_text(d.dialog_text, d.translated);
}

// Falls back to the option's own name when the row has no such slot, so a label is never left
// blank for that reason.
QString slot_text(std::string_view option) {
    const ColumnSlot* slot = multilevel_row().slot(option);
    return slot ? dialog_text(slot->dialog_text) : to_qstring(option);
}

// Null for a null item and for one that isn't a CustomListItem, so callers test the result before
// using it.
VantricCol* item_column(const QListWidgetItem* item) {
    const auto* custom = dynamic_cast<const CustomListItem*>(item);
    return custom ? custom->column : nullptr;
}

// Walks the rows instead of asking selectedItems(), whose order Qt does not promise: the columns
// come out in the order they have on screen.
std::vector<VantricCol*> selected_columns(const QListWidget& list) {
    std::vector<VantricCol*> out;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected())
            if (VantricCol* column = item_column(list.item(i))) out.push_back(column);
    return out;
}

// Leaves the box as it was when no entry matches exactly, and says so, which lets restore() skip
// what depends on the match.
bool select_label(QComboBox* box, const std::string& label) {
    const int index = box->findText(QString::fromStdString(label), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) return false;
    box->setCurrentIndex(index);
    return true;
}

std::string box_label(const QComboBox* box) {
    return box->currentIndex() >= 0 ? box->currentText().toStdString() : std::string();
}

// takeItem() gives up ownership and addItem() hands it to the other list, so the item is moved,
// not copied. A label that isn't in `from` changes nothing; of several equal ones the first is
// moved.
void move_labelled_item(QListWidget* from, QListWidget* to, const std::string& label) {
    const QList<QListWidgetItem*> found =
        from->findItems(QString::fromStdString(label), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!found.isEmpty()) to->addItem(from->takeItem(from->row(found.front())));
}

}  // namespace

TermList::TermList(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
    setDragEnabled(true);
    // Drops go between items; overwriting would replace the term under the pointer.
    setDragDropOverwriteMode(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
}

// The source is null for a drag from another application, and the cast fails for any other kind of
// widget, so only drags that began in a TermList get in.
void TermList::dragEnterEvent(QDragEnterEvent* event) {
    if (qobject_cast<TermList*>(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TermList::dragMoveEvent(QDragMoveEvent* event) {
    // The base class draws the drop indicator between the items.
    QListWidget::dragMoveEvent(event);
    // Has to follow the base class call, which settles acceptance by its own rules; this verdict
    // replaces it.
    if (qobject_cast<TermList*>(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Changes no items itself and does not call the base class, which would move them without regard
// to the rules on terms. It works out a row and leaves the rest to the dialog through dropped().
void TermList::dropEvent(QDropEvent* event) {
    auto* source = qobject_cast<TermList*>(event->source());
    if (!source) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    QListWidgetItem* over = itemAt(at);
    // Empty space below the items means the end. With three items, a drop on the upper half of row
    // 1 gives 1, on its lower half 2, and below them all 3.
    int row = over ? this->row(over) : count();
    // Below the middle of an item: after it.
    if (over && at.y() > visualItemRect(over).center().y()) ++row;
    emit dropped(source, row);
    // The dialog has moved or made the items; a copy keeps the source from deleting any.
    event->setDropAction(Qt::CopyAction);
    // Not acceptProposedAction(), which would put the proposed action back in place of the copy.
    event->accept();
}

// With nothing selected the two keys go on to the base class like any others.
void TermList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !selectedItems().isEmpty()) {
        emit remove_requested();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// The order of construction matters: follow_cluster() needs both the cluster box and rho, and
// refresh_unused_terms() reads `terms`, so each is called only after those widgets exist. A given
// last effect column also tells restore() to leave the effect and variance boxes alone.
MultilevelDialog::MultilevelDialog(const VantricData& data, const VantricCol* last_effect, const VantricCol* last_var,
                                   const Node* tree, QWidget* parent)
    : HelpDialog(parent, to_qstring(multilevel_row().help_topic)),
      data_(data),
      tree_(tree),
      effect_preselected_(last_effect) {
    const AnalysisDescriptor& row = multilevel_row();
    const QString title = dialog_text(row.title);
    effect_choice = add_effect_choice_to_dialog(this, &data, last_effect, last_var);
    effect_choice.effect_size_box->setObjectName(QStringLiteral("effect_size_box"));
    effect_choice.variance_box->setObjectName(QStringLiteral("variance_box"));
    // The log box is optional: every use of it in this dialog checks for null first.
    if (effect_choice.log_transform_box)
        effect_choice.log_transform_box->setObjectName(QStringLiteral("log_transform_box"));
    const DialogFrame frame = add_dialog_frame(this, title);
    QWidget* panel = frame.panel;

    // Upper row: the columns on the left, the sampling correlation in the middle, the model on
    // the right.
    auto* upper = new QHBoxLayout();
    auto* columns = new QVBoxLayout();
    columns->addWidget(effect_choice.effect_label);
    columns->addWidget(effect_choice.effect_size_box);
    if (effect_choice.log_transform_box) columns->addWidget(effect_choice.log_transform_box);
    columns->addWidget(effect_choice.variance_label);
    columns->addWidget(effect_choice.variance_box);
    columns->addStretch();

    auto* correlation = new QVBoxLayout();
    cluster_box = new QComboBox(panel);
    cluster_box->setObjectName(QStringLiteral("cluster_box"));
    // This entry takes index 0, so column i of the table stands at index i + 1. cluster_column()
    // subtracts that one and restore() adds it; another fixed entry here would have to change
    // both.
    cluster_box->addItem(dialog_text("multilevel_no_cluster"));
    for (const std::string& label : data.column_labels()) cluster_box->addItem(QString::fromStdString(label));
    auto* cluster_label = new QLabel(slot_text("cluster"), panel);
    cluster_label->setBuddy(cluster_box);
    const OptionDescriptor& correlation_choice = option_descriptor(AnalysisOption::sampling_correlation);
    const RealRange& range = correlation_choice.real_range;
    // The start value, range and decimals come from the option's descriptor, so the limits are not
    // written a second time here.
    rho = std::make_unique<CheckedNumber>(nullptr, option_text(AnalysisOption::sampling_correlation),
                                          to_qstring(correlation_choice.start), CheckedNumber::Kind::real, range.min,
                                          range.max, range.decimals, panel);
    rho->label->setObjectName(QStringLiteral("rho_label"));
    rho->box->setObjectName(QStringLiteral("rho_box"));
    rho->label->setBuddy(rho->box);
    // The correlation only counts within clusters, so its field is usable only while a column is
    // chosen. set_options() follows the same rule and drops the number otherwise.
    const auto follow_cluster = [this] {
        const bool on = cluster_column() != nullptr;
        rho->label->setEnabled(on);
        rho->box->setEnabled(on);
    };
    // Called once by hand because the box already stands on its first entry, and no signal will
    // come for that.
    follow_cluster();
    connect(cluster_box, &QComboBox::currentIndexChanged, this, follow_cluster);
    correlation->addWidget(cluster_label);
    correlation->addWidget(cluster_box);
    correlation->addWidget(rho->label);
    correlation->addWidget(rho->box);
    correlation->addStretch();

    auto* model = new QVBoxLayout();
    method_box = new QComboBox(panel);
    method_box->setObjectName(QStringLiteral("method_box"));
    // The entries must keep the order of METHODS: set_options() and restore() turn a box index
    // into a method, and back, by position alone.
    method_box->addItem(dialog_text("multilevel_reml"));
    method_box->addItem(dialog_text("multilevel_ml"));
    auto* method_label = new QLabel(option_text(AnalysisOption::multilevel_method), panel);
    method_label->setBuddy(method_box);
    t_tests_box = new QCheckBox(option_text(AnalysisOption::t_tests), panel);
    t_tests_box->setObjectName(QStringLiteral("t_tests_box"));
    prediction_box = new QCheckBox(option_text(AnalysisOption::prediction_interval), panel);
    prediction_box->setObjectName(QStringLiteral("prediction_interval_box"));
    graph_box = new QCheckBox(dialog_text(row.graph_text), panel);
    graph_box->setObjectName(QStringLiteral("graph_box"));
    model->addWidget(method_label);
    model->addWidget(method_box);
    model->addWidget(t_tests_box);
    model->addWidget(prediction_box);
    model->addWidget(graph_box);
    model->addStretch();

    upper->addLayout(columns);
    upper->addSpacing(12);
    upper->addLayout(correlation);
    upper->addSpacing(12);
    upper->addLayout(model);
    // The three columns at their own widths, however wide the lists below make the dialog.
    upper->addStretch();
    frame.panel_layout->addLayout(upper);

    // The random terms.
    auto* term_group = new QGroupBox(slot_text("term"), panel);
    term_group->setObjectName(QStringLiteral("terms_group"));
    auto* grid = new QGridLayout(term_group);
    unused_terms = new TermList(term_group);
    unused_terms->setObjectName(QStringLiteral("unused_terms_list"));
    terms = new TermList(term_group);
    terms->setObjectName(QStringLiteral("terms_list"));
    terms->setToolTip(dialog_text(tree_ ? "multilevel_terms_tip" : "multilevel_terms_tip_no_tree"));
    up_button = new QPushButton(dialog_text("multilevel_up"), term_group);
    up_button->setObjectName(QStringLiteral("term_up_button"));
    up_button->setAutoDefault(false);
    down_button = new QPushButton(dialog_text("multilevel_down"), term_group);
    down_button->setObjectName(QStringLiteral("term_down_button"));
    down_button->setAutoDefault(false);
    auto* buttons = new QVBoxLayout();
    buttons->addStretch();
    buttons->addWidget(up_button);
    buttons->addWidget(down_button);
    buttons->addStretch();
    observation_box = new QCheckBox(option_text(AnalysisOption::observation_term), term_group);
    observation_box->setObjectName(QStringLiteral("observation_term_box"));
    auto* hint = new QLabel(dialog_text(tree_ ? "multilevel_terms_hint" : "multilevel_terms_hint_no_tree"), term_group);
    hint->setWordWrap(true);
    // Holds the reason a change to the terms was refused, and is emptied by the next change that
    // succeeds in adding, removing or re-marking one.
    term_note = new QLabel(term_group);
    term_note->setObjectName(QStringLiteral("term_note"));
    term_note->setWordWrap(true);
    term_note->setStyleSheet(QStringLiteral("color: #b00020"));
    grid->addWidget(new QLabel(dialog_text("Unused"), term_group), 0, 0);
    grid->addWidget(new QLabel(slot_text("term"), term_group), 0, 1);
    grid->addWidget(unused_terms, 1, 0);
    grid->addWidget(terms, 1, 1);
    grid->addLayout(buttons, 1, 2);
    grid->addWidget(observation_box, 2, 0, 1, 3);
    grid->addWidget(hint, 3, 0, 1, 3);
    grid->addWidget(term_note, 4, 0, 1, 3);
    connect(unused_terms, &TermList::dropped, this,
            [this](TermList* from, int at) { drop_selected(from, unused_terms, at); });
    connect(terms, &TermList::dropped, this, [this](TermList* from, int at) { drop_selected(from, terms, at); });
    // The keyboard's way of dragging a term back.
    connect(terms, &TermList::remove_requested, this, [this] { drop_selected(terms, unused_terms, -1); });
    // Qt sends itemChanged for changes made by code as well as for clicks, which is why code that
    // rewrites a term sets updating_ around it.
    connect(terms, &QListWidget::itemChanged, this, &MultilevelDialog::on_item_changed);
    connect(up_button, &QPushButton::clicked, this, [this] { move_selected_term(-1); });
    connect(down_button, &QPushButton::clicked, this, [this] { move_selected_term(1); });
    refresh_unused_terms();
    // Wide enough for the longest label with its marker and the phylogenetic mark.
    int widest = 0;
    // Measured with the phylogenetic wording around each label, since any column may come to be
    // shown that way when a tree is loaded.
    for (const std::string& label : data.column_labels())
        widest = std::max(widest, terms->fontMetrics().horizontalAdvance(
                                      QString::fromStdString(format_text(get_text("multilevel_phylo_term"), {label}))));
    // A widest label of 200 pixels gives 248 here and 140 for the unused list. One of 400 is held
    // to 340 and 240, so a very long label can't force the dialog wide, and a table without
    // columns still gets 160 and 120.
    terms->setMinimumWidth(std::clamp(widest + 48, 160, 340));
    unused_terms->setMinimumWidth(std::clamp(widest / 2 + 40, 120, 240));
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);

    // The moderators, as the GLM takes them.
    const ColumnLists moderators = add_column_lists(
        panel, data, dialog_text(row.slot("categorical")->list_group_title),
        {dialog_text("Unused"), dialog_text("Categorical Variables"), dialog_text("Continuous Variables")},
        dialog_text("Drag and drop variables to indicate desired structure"));
    moderators.group->setObjectName(QStringLiteral("moderators_group"));
    // The lists come back in the order of the titles passed above: unused, categorical,
    // continuous.
    unused_moderators = moderators.lists[0];
    categorical_list = moderators.lists[1];
    continuous_list = moderators.lists[2];
    unused_moderators->setObjectName(QStringLiteral("unused_list"));
    categorical_list->setObjectName(QStringLiteral("categorical_list"));
    continuous_list->setObjectName(QStringLiteral("continuous_list"));
    for (DragDropList* list : moderators.lists) list->setMinimumWidth(std::clamp(widest / 2 + 40, 120, 240));

    auto* lower = new QHBoxLayout();
    lower->addWidget(term_group, 2);
    lower->addWidget(moderators.group, 3);
    frame.panel_layout->addLayout(lower);
    setWindowTitle(title);
}

MultilevelDialog::~MultilevelDialog() = default;

// Built afresh on each call, in the order on screen. That order carries through to the options,
// where the place of the phylogenetic term is worked out from it.
std::vector<MultilevelDialog::Term> MultilevelDialog::current_terms() const {
    std::vector<Term> out;
    for (int i = 0; i < terms->count(); ++i)
        if (VantricCol* column = item_column(terms->item(i)))
            out.push_back({column, terms->item(i)->data(Qt::UserRole).toBool()});
    return out;
}

// Asks for the pair of column and kind, because one column may stand twice: once as an independent
// term and once as the phylogenetic one.
bool MultilevelDialog::stands(const VantricCol* column, bool phylogenetic) const {
    const std::vector<Term> all = current_terms();
    return std::any_of(all.begin(), all.end(),
                       [&](const Term& t) { return t.column == column && t.phylogenetic == phylogenetic; });
}

// The model takes one phylogenetic term at most; the ways of adding or marking one ask here first.
bool MultilevelDialog::has_phylogenetic_term() const {
    const std::vector<Term> all = current_terms();
    return std::any_of(all.begin(), all.end(), [](const Term& t) { return t.phylogenetic; });
}

// Decides what the unused list offers. With a tree, a column that already stands as an independent
// term is still offered while no phylogenetic term exists, because adding it again makes it that
// term. Without a tree it disappears after the first time.
bool MultilevelDialog::addable(const VantricCol* column) const {
    return !stands(column, false) || (tree_ && !has_phylogenetic_term());
}

// Keeps the stored flag, the marker and the text in step, so all changes of kind should go through
// here. For an item already in the list each setter may send itemChanged, so the caller must have
// updating_ set.
void MultilevelDialog::show_term(QListWidgetItem* item, bool phylogenetic) const {
    const QString label = QString::fromStdString(item_column(item)->label());
    item->setData(Qt::UserRole, phylogenetic);
    // The marker shows only while a tree is loaded: without one every term is independent.
    if (tree_) item->setCheckState(phylogenetic ? Qt::Checked : Qt::Unchecked);
    item->setText(phylogenetic
                      ? QString::fromStdString(format_text(get_text("multilevel_phylo_term"), {label.toStdString()}))
                      : label);
}

// The new item belongs to no list yet; the caller has to insert it, which passes ownership on.
// Without a tree the checkable flag is taken off, so there is no marker to click.
QListWidgetItem* MultilevelDialog::term_item(const Term& term) const {
    auto* item = create_list_item(term.column);
    Qt::ItemFlags flags = item->flags() | Qt::ItemIsDragEnabled;
    if (tree_)
        flags |= Qt::ItemIsUserCheckable;
    else
        flags &= ~Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    show_term(item, term.phylogenetic);
    return item;
}

// Deletes and remakes the items, so pointers into this list and its selection do not survive the
// call. Needed after every change to which terms stand or of what kind they are.
void MultilevelDialog::refresh_unused_terms() {
    unused_terms->clear();
    for (VantricCol* column : data_.cols())
        if (addable(column)) unused_terms->addItem(create_list_item(column));
}

void MultilevelDialog::refuse(const QString& why) {
    term_note->setText(why);
}

// The first time a column is added it becomes an independent term, the second time the
// phylogenetic one. With a tree, adding "species" twice gives both; a third time is refused with a
// note, as is the second when there is no tree or another term is already phylogenetic. Returns
// true only if a term was inserted.
bool MultilevelDialog::add_term(VantricCol* column, int row) {
    if (!column) return false;
    Term term{column, false};
    if (stands(column, false)) {
        if (!tree_ || has_phylogenetic_term()) {
            refuse(QString::fromStdString(format_text(get_text("multilevel_term_twice"), {column->label()})));
            return false;
        }
        term.phylogenetic = true;
    }
    updating_ = true;
    // A negative row or one past the end means the end; the row equal to the count is already
    // that.
    if (row < 0 || row > terms->count()) row = terms->count();
    terms->insertItem(row, term_item(term));
    updating_ = false;
    term_note->clear();
    refresh_unused_terms();
    return true;
}

// Looks for a reason to refuse before it changes anything, then redraws the item either way. A row
// outside the list gives false; asking for the kind the term already has succeeds and alters
// nothing.
bool MultilevelDialog::set_phylogenetic(int row, bool phylogenetic) {
    QListWidgetItem* item = terms->item(row);
    if (!item) return false;
    VantricCol* column = item_column(item);
    const bool was = item->data(Qt::UserRole).toBool();
    QString why;
    // Becoming phylogenetic needs a tree and that no other term holds the mark.
    if (phylogenetic && !was) {
        if (!tree_)
            why = dialog_text("multilevel_phylo_needs_tree");
        else if (has_phylogenetic_term())
            why = dialog_text("multilevel_one_phylo");
    } else if (!phylogenetic && was && stands(column, false)) {
        // If "species" stands both ways, unticking the phylogenetic one would leave two identical
        // independent terms.
        why = QString::fromStdString(format_text(get_text("multilevel_term_twice"), {column->label()}));
    }
    updating_ = true;
    // On a refusal the old kind is shown again, because the click has already changed the check
    // state and the marker would otherwise contradict the stored flag.
    show_term(item, why.isEmpty() ? phylogenetic : was);
    updating_ = false;
    if (!why.isEmpty()) {
        refuse(why);
        return false;
    }
    term_note->clear();
    refresh_unused_terms();
    return true;
}

void MultilevelDialog::on_item_changed(QListWidgetItem* item) {
    if (updating_) return;
    // A click on the marker: the check state says what the user asked for.
    const bool asked = item->checkState() == Qt::Checked;
    // The signal also comes for changes that leave the marker alone. Only a check state that
    // differs from the stored flag is a request to change the kind.
    if (asked != item->data(Qt::UserRole).toBool()) set_phylogenetic(terms->row(item), asked);
}

// Does nothing unless exactly one term is selected, or when the step would lead past either end.
void MultilevelDialog::move_selected_term(int step) {
    const QList<QListWidgetItem*> selected = terms->selectedItems();
    if (selected.size() != 1) return;
    const int from = terms->row(selected.front());
    const int to = from + step;
    if (to < 0 || to >= terms->count()) return;
    updating_ = true;
    // Taking the item out first makes `to` the final row in both directions: from A B C, moving A
    // down leaves B C, and inserting at 1 gives B A C.
    QListWidgetItem* item = terms->takeItem(from);
    terms->insertItem(to, item);
    // The item lost its selection when it was taken out; selecting it again lets the button be
    // pressed repeatedly for the same term.
    terms->setCurrentItem(item);
    updating_ = false;
}

// The pair of lists decides the action: adding, reordering or removing. Any other pair, such as
// the unused list dropped on itself or a TermList of another dialog, is ignored. A negative row
// stands for the end, and removal takes no notice of the row.
void MultilevelDialog::drop_selected(TermList* from, TermList* to, int row) {
    if (!from || !to) return;
    if (from == unused_terms && to == terms) {
        if (row < 0) row = terms->count();
        // The columns are collected before the loop because each successful add_term() rebuilds
        // the unused list and deletes the selected items. The row advances only for a term that
        // was added: two columns dropped at row 1 land at 1 and 2, and a refused one leaves no
        // gap.
        for (VantricCol* column : selected_columns(*unused_terms))
            if (add_term(column, row)) ++row;
        return;
    }
    if (from == terms && to == terms) {
        // Reorder: the selected terms, in their order, stand before the item they were let go over.
        if (row < 0) row = terms->count();
        std::vector<QListWidgetItem*> moving;
        for (int i = 0; i < terms->count(); ++i)
            if (terms->item(i)->isSelected()) {
                moving.push_back(terms->item(i));
                if (i < row) --row;
            }
        updating_ = true;
        // All moving items are out before the first goes back, so the rows used below count only
        // the terms that stay. Between the two loops no list owns them; the pointers in `moving`
        // are all that holds them.
        for (QListWidgetItem* item : moving) terms->takeItem(terms->row(item));
        for (QListWidgetItem* item : moving) {
            terms->insertItem(row++, item);
            // Taking an item out clears its selection, so it is set again and the same terms can
            // be dragged on.
            item->setSelected(true);
        }
        updating_ = false;
        return;
    }
    if (from == terms && to == unused_terms) {
        // selectedItems() returns its own list, so it can be walked while items go. takeItem()
        // does not delete, hence the explicit delete.
        for (QListWidgetItem* item : terms->selectedItems()) delete terms->takeItem(terms->row(item));
        term_note->clear();
        refresh_unused_terms();
    }
}

// Index 0 gives -1 and so null, as does a box with no selection; index 3 gives the column at 2.
VantricCol* MultilevelDialog::cluster_column() const {
    const int index = cluster_box->currentIndex() - 1;  // after "(none)"
    return index >= 0 && index < data_.ncols() ? data_.col(index) : nullptr;
}

// Does not set the structure, which the caller must have chosen. The loop that clears the options
// runs before the model's own choices are written, so that it cannot wipe them.
void MultilevelDialog::set_options(MetaAnalysisOptions& options) const {
    options.effect_data = effect_choice.effect_column();
    options.effect_vars = effect_choice.variance_column();
    options.log_transformed = effect_choice.log_transform_box && effect_choice.log_transform_box->isChecked();
    // The model has neither the other structures' random-effects refinements nor resampling.
    for (const OptionDescriptor& d : analysis_option_descriptors()) d.clear(options);

    // The loop below only appends, so terms left from an earlier filling of the same options would
    // otherwise be doubled.
    options.random_terms.clear();
    options.phylo_terms.clear();
    options.phylo_term_position.reset();
    // Splits one ordered list in two while keeping the place of the phylogenetic term, counted in
    // independent terms before it. A, B (phylogenetic), C gives random terms A and C and position
    // 1; with B at the end the position stays empty.
    const std::vector<Term> all = current_terms();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!all[i].phylogenetic) {
            options.random_terms.push_back(all[i].column);
            continue;
        }
        options.phylo_terms.push_back(all[i].column);
        // Before the independent terms that follow it; last of all needs no position.
        if (i + 1 < all.size()) options.phylo_term_position = options.random_terms.size();
    }
    options.observation_term = observation_box->isChecked();
    options.cluster = cluster_column();
    // A number still standing in the disabled field does not reach the run when no cluster is
    // chosen.
    options.rho = options.cluster ? rho->real_value() : std::nullopt;
    options.categorical_vars = list_columns(*categorical_list);
    options.continuous_vars = list_columns(*continuous_list);
    // REML stays unnamed: the default.
    const int method = method_box->currentIndex();
    // Index 1 gives ML. Index 0, or -1 for no selection, leaves the option empty, which remember()
    // reads as REML.
    options.multilevel_method = method > 0 && method < static_cast<int>(std::size(METHODS))
                                    ? std::optional<MultilevelMethod>(METHODS[static_cast<std::size_t>(method)])
                                    : std::nullopt;
    options.t_tests = t_tests_box->isChecked();
    options.prediction_interval = prediction_box->isChecked();
    options.create_graph = graph_box->isChecked();
}

// The dialog closes only through the base class call at the end; each earlier return keeps it open
// with the choices intact.
void MultilevelDialog::accept() {
    // Checked only with a cluster: otherwise a bad number in a disabled field would block the
    // dialog, and the user could not correct it there.
    if (cluster_column() && !rho->validate()) {
        rho->box->setFocus();
        return;
    }
    // A scratch object filled by the same set_options() the caller uses, so what is checked is
    // what will run. The caller's own options are untouched until the dialog has closed.
    MetaAnalysisOptions chosen;
    chosen.structure = MULTILEVEL_MA;
    set_options(chosen);
    const std::vector<ChoiceProblem> problems = check_choices(chosen, {.has_phylogeny = tree_ != nullptr});
    if (!problems.empty()) {
        // Only the first problem is shown; any others come up on later attempts.
        report_warning(this, dialog_text("Invalid Choices"), QString::fromStdString(problems.front().text));
        return;
    }
    HelpDialog::accept();
}

// Columns are remembered by label and looked up in the present table, so those it no longer has
// are passed over. Meant for a freshly built dialog, before it is shown: terms are added to those
// already standing.
void MultilevelDialog::restore(const DialogMemory& memory) {
    // Columns passed in from the last use win over the remembered ones, and the remembered log
    // flag is then left alone too.
    if (!effect_preselected_) {
        const std::optional<std::string> effect = memory.text(MEMORY_DIALOG, "effect");
        // The log flag belongs to the remembered effect column, so it is applied only if that
        // column could be selected.
        if (effect && select_label(effect_choice.effect_size_box, *effect)) {
            if (const std::optional<bool> log = memory.truth(MEMORY_DIALOG, "log");
                log && effect_choice.log_transform_box)
                effect_choice.log_transform_box->setChecked(*log);
        }
        if (const std::optional<std::string> variance = memory.text(MEMORY_DIALOG, "variance"))
            select_label(effect_choice.variance_box, *variance);
    }
    // The independent terms go in first: the stored position of the phylogenetic term counts them,
    // so it means nothing until they stand.
    std::vector<VantricCol*> independent;
    for (const std::string& label : memory.texts(MEMORY_DIALOG, "term"))
        if (VantricCol* column = data_.find_col(label)) independent.push_back(column);
    for (VantricCol* column : independent) add_term(column);
    const std::optional<std::string> phylo = memory.text(MEMORY_DIALOG, "phylo-term");
    VantricCol* phylo_column = phylo && tree_ ? data_.find_col(*phylo) : nullptr;
    // The second test matters when a label was listed twice: with a tree, add_term() has then
    // already made the repeat phylogenetic.
    if (phylo_column && !has_phylogenetic_term()) {
        // Before the independent term it stood before; a position past the terms restored puts it last.
        int row = terms->count();
        if (const std::optional<std::string> position = memory.text(MEMORY_DIALOG, "phylo-position")) {
            bool ok = false;
            // Text that is not a whole number leaves `ok` false, and the term goes last.
            const int p = QString::fromStdString(*position).toInt(&ok);
            if (ok && p >= 0 && p < row) row = p;
        }
        // Inserted directly, since add_term() would make the column an independent term unless it
        // already stood as one.
        updating_ = true;
        terms->insertItem(row, term_item({phylo_column, true}));
        updating_ = false;
        refresh_unused_terms();
    }
    if (const std::optional<bool> observation = memory.truth(MEMORY_DIALOG, "observation-term"))
        observation_box->setChecked(*observation);
    if (const std::optional<std::string> cluster = memory.text(MEMORY_DIALOG, "cluster")) {
        // By column, past "(none)", which a column may also be called.
        const auto& cols = data_.cols();
        const auto found = std::find(cols.begin(), cols.end(), data_.find_col(*cluster));
        // The one added skips the "(none)" entry: the column at offset 2 is index 3. The change of
        // index also enables the correlation field.
        if (found != cols.end()) cluster_box->setCurrentIndex(static_cast<int>(found - cols.begin()) + 1);
    }
    // The text goes into the box before it is judged, because real_value() reads what the box
    // holds.
    if (const std::optional<std::string> value = memory.text(MEMORY_DIALOG, "rho")) {
        rho->box->setText(QString::fromStdString(*value));
        // Only a value the box could have taken stands.
        if (!rho->real_value())
            rho->box->setText(to_qstring(option_descriptor(AnalysisOption::sampling_correlation).start));
    }
    // Items are moved out of the unused list, so a label stored under both kinds ends up
    // categorical, and one without an item is skipped.
    for (const std::string& label : memory.texts(MEMORY_DIALOG, "categorical"))
        move_labelled_item(unused_moderators, categorical_list, label);
    for (const std::string& label : memory.texts(MEMORY_DIALOG, "continuous"))
        move_labelled_item(unused_moderators, continuous_list, label);
    // Matched by code and not by position; an unknown code leaves the box as it was.
    if (const std::optional<std::string> method = memory.text(MEMORY_DIALOG, "method"))
        for (std::size_t i = 0; i < std::size(METHODS); ++i)
            if (method_code(METHODS[i]) == *method) method_box->setCurrentIndex(static_cast<int>(i));
    if (const std::optional<bool> t = memory.truth(MEMORY_DIALOG, "t-tests")) t_tests_box->setChecked(*t);
    if (const std::optional<bool> p = memory.truth(MEMORY_DIALOG, "prediction-interval"))
        prediction_box->setChecked(*p);
}

// Reads the terms and moderators back through set_options(), so what is stored is what the run was
// given. The keys must match those in restore(). The graph choice is in neither method.
void MultilevelDialog::remember(DialogMemory& memory) const {
    memory.set_text(MEMORY_DIALOG, "effect", box_label(effect_choice.effect_size_box));
    memory.set_text(MEMORY_DIALOG, "variance", box_label(effect_choice.variance_box));
    if (effect_choice.log_transform_box)
        memory.set_truth(MEMORY_DIALOG, "log", effect_choice.log_transform_box->isChecked());
    MetaAnalysisOptions chosen;
    set_options(chosen);
    const auto labels = [](const std::vector<VantricCol*>& columns) {
        std::vector<std::string> out;
        for (const VantricCol* column : columns) out.push_back(column->label());
        return out;
    };
    memory.set_texts(MEMORY_DIALOG, "term", labels(chosen.random_terms));
    // A choice that is absent has to be forgotten, not just left unwritten; otherwise the value of
    // an earlier run would come back next time.
    if (chosen.phylo_terms.empty()) {
        memory.forget(MEMORY_DIALOG, "phylo-term");
    } else {
        memory.set_text(MEMORY_DIALOG, "phylo-term", chosen.phylo_terms.front()->label());
    }
    if (chosen.phylo_term_position)
        memory.set_text(MEMORY_DIALOG, "phylo-position", std::to_string(*chosen.phylo_term_position));
    else
        memory.forget(MEMORY_DIALOG, "phylo-position");
    memory.set_truth(MEMORY_DIALOG, "observation-term", chosen.observation_term);
    if (chosen.cluster)
        memory.set_text(MEMORY_DIALOG, "cluster", chosen.cluster->label());
    else
        memory.forget(MEMORY_DIALOG, "cluster");
    // Stored as typed, apart from outer spaces. Without a cluster the earlier number is kept, not
    // forgotten, so it is there again when a cluster is next chosen.
    if (chosen.rho) memory.set_text(MEMORY_DIALOG, "rho", rho->box->text().trimmed().toStdString());
    memory.set_texts(MEMORY_DIALOG, "categorical", labels(chosen.categorical_vars));
    memory.set_texts(MEMORY_DIALOG, "continuous", labels(chosen.continuous_vars));
    // An empty method is written out as "reml", so that restore() finds a code to match.
    memory.set_text(MEMORY_DIALOG, "method",
                    std::string(method_code(chosen.multilevel_method.value_or(MultilevelMethod::reml))));
    memory.set_truth(MEMORY_DIALOG, "t-tests", chosen.t_tests);
    memory.set_truth(MEMORY_DIALOG, "prediction-interval", chosen.prediction_interval);
}

}  // namespace vantric
