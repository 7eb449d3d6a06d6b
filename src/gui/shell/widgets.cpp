/*
 * Supplies the parts that dialogs and menus are assembled from. Column items travel between lists
 * as the same objects, so a dialog can read the column from an item wherever it lands. The effect
 * choice keeps its column list parallel to its combo boxes and turns an index back into a column.
 * Progress calls from a computing loop pass through a throttle to one reused dialog. Menu texts
 * get their keyboard letters from one function that sees all entries of a menu together.
 */
#include "gui/shell/widgets.h"

#include "core/data/table.h"
#include "gui/shell/text_lookup.h"
#include "gui/shell/workspace.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QWidgetAction>

#include <algorithm>

namespace vantric {

CustomListItem::CustomListItem(VantricCol* column_, const QString& text) : QListWidgetItem(text), column(column_) {}

DragDropList::DragDropList(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
    setDragEnabled(true);
    setDragDropOverwriteMode(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropMode(QAbstractItemView::DragDrop);
}

// Works on a list of pointers taken before anything moves, and looks up each row afresh because
// every removal shifts the rows below it. With A and B selected in A, B, C of a single list,
// taking A gives B, C, A and then taking B gives C, A, B.
void move_selected_items(QListWidget* source, QListWidget* target) {
    if (!source || !target) return;
    const QList<QListWidgetItem*> selected = source->selectedItems();
    for (QListWidgetItem* item : selected) {
        const int row = source->row(item);
        if (row < 0) continue;
        // takeItem() hands ownership to this code and addItem() passes it on to the target, so the
        // item and any column pointer in it survive the move.
        QListWidgetItem* taken = source->takeItem(row);
        target->addItem(taken);
        taken->setSelected(false);
    }
}

// The source is null for a drag from another application; the cast then gives null too and the
// drag is refused.
void DragDropList::dragEnterEvent(QDragEnterEvent* event) {
    if (qobject_cast<DragDropList*>(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragDropList::dragMoveEvent(QDragMoveEvent* event) {
    if (qobject_cast<DragDropList*>(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base handler is not called: it would build plain items from the drag's MIME data, and those
// carry no column pointer.
void DragDropList::dropEvent(QDropEvent* event) {
    auto* source = qobject_cast<DragDropList*>(event->source());
    if (!source) {
        event->ignore();
        return;
    }
    move_selected_items(source, this);
    // Report the drop as a copy so the source does not also delete the (already moved) items.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

DragDropList* add_drag_drop_list(QWidget* parent) {
    return new DragDropList(parent);
}

CustomListItem* create_list_item(VantricCol* column) {
    return new CustomListItem(column, QString::fromStdString(column->label()));
}

namespace {

// A missing box and an empty box both give index -1 and so null. The test for negative values must
// come before the cast to an unsigned index.
VantricCol* column_at(const std::vector<VantricCol*>& columns, const QComboBox* box) {
    const int index = box ? box->currentIndex() : -1;
    if (index < 0 || index >= static_cast<int>(columns.size())) return nullptr;
    return columns[static_cast<std::size_t>(index)];
}

}  // namespace

// Reads the box at the time of the call, so the answer follows the user's latest choice. The
// pointer belongs to the table and is valid only as long as that column exists.
VantricCol* EffectChoice::effect_column() const {
    return column_at(columns, effect_size_box);
}

VantricCol* EffectChoice::variance_column() const {
    return column_at(columns, variance_box);
}

// Without a last effect column the && stops early and the log flag is false.
EffectChoice add_effect_choice_to_dialog(QWidget* sender, const VantricData* data, const VantricCol* last_effect,
                                         const VantricCol* last_var, bool include_log) {
    return add_effect_choice_to_dialog(
        sender, data, LastEffectColumns{last_effect, last_var, last_effect && last_effect->log_transformed()},
        include_log);
}

EffectChoice add_effect_choice_to_dialog(QWidget* sender, const VantricData* data, const LastEffectColumns& last,
                                         bool include_log) {
    const VantricCol* last_effect = last.effect;
    const VantricCol* last_var = last.variance;
    EffectChoice choice;
    choice.effect_size_box = new QComboBox(sender);
    choice.variance_box = new QComboBox(sender);
    if (data) choice.columns = data->cols();
    // Both boxes are filled in the same pass as the column list is read, which keeps index i the
    // same column in all three. Qt selects the first item added, so a box without a remembered
    // column shows column 0.
    for (const VantricCol* column : choice.columns) {
        const QString label = QString::fromStdString(column->label());
        choice.effect_size_box->addItem(label);
        choice.variance_box->addItem(label);
    }
    if (include_log) {
        choice.log_transform_box = new QCheckBox(ui_text("Log Transformed Measure"), sender);
        if (last.log_transformed) choice.log_transform_box->setChecked(true);
    }
    // A remembered variance column alone selects nothing. With columns name, d, v and the pair d
    // and v remembered, the effect box goes to index 1 and the variance box to index 2. If both
    // are the same column, only the effect box is set.
    if (last_effect) {
        const VantricCol* variance = last_var ? last_var : last_effect->effect_var;
        for (std::size_t i = 0; i < choice.columns.size(); ++i) {
            if (choice.columns[i] == last_effect)
                choice.effect_size_box->setCurrentIndex(static_cast<int>(i));
            else if (variance && choice.columns[i] == variance)
                choice.variance_box->setCurrentIndex(static_cast<int>(i));
        }
    }
    choice.effect_label = new QLabel(ui_text("Effect Size"), sender);
    choice.variance_label = new QLabel(ui_text("Effect Size Variance"), sender);
    return choice;
}

ProgressBar::ProgressBar(QWidget* sender, const QString& title, const QString& text, int max_val)
    : QProgressDialog(text, QString(), 0, std::max(0, max_val), sender) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setCancelButton(nullptr);
    // A fresh dialog would pop up after the minimum duration even if the loop never starts.
    reset();
    setValue(0);
}

// Prepares the same dialog for another loop; reset() comes first so that the value of the previous
// loop is not carried into the new range.
void ProgressBar::start(const std::string& title, const std::string& label, int maximum) {
    reset();
    setWindowTitle(QString::fromStdString(title));
    setLabelText(QString::fromStdString(label));
    setRange(0, std::max(0, maximum));
    setValue(0);
}

void ProgressBar::advance(int value) {
    setValue(value);
}

// Also hides the dialog when a loop ends before it reaches its maximum.
void ProgressBar::finish() {
    reset();
}

std::unique_ptr<ProgressBar> progress_bar(QWidget* sender, const QString& title, const QString& text, int max_val) {
    return std::make_unique<ProgressBar>(sender, title, text, max_val);
}

// The first loop creates the dialog and later loops reuse it. The empty title and text are
// replaced at once by the bar's own start().
void ThrottledProgress::start(const std::string& title, const std::string& label, int maximum) {
    if (!bar_) bar_ = progress_bar(window_, {}, {}, maximum);
    bar_->start(title, label, maximum);
    maximum_ = maximum;
    shown_ = 0;
}

void ThrottledProgress::advance(int value) {
    if (!bar_) return;
    // The position in thousandths of the loop. With a maximum of 99,999, value 99 gives 0 and is
    // skipped, while value 100 gives 1 and is shown. The product is formed in long long because a
    // value above about 2.1 million times 1000 overflows an int, and a maximum of 0 divides by 1.
    const long long step = value * 1000LL / std::max(1, maximum_);
    // The last value passes in any case, so the bar reaches its end.
    if (step != shown_ || value >= maximum_) {
        shown_ = step;
        bar_->advance(value);
    }
}

void ThrottledProgress::finish() {
    if (bar_) bar_->finish();
}

namespace {

// The character after a lone "&" (not "&&"), or a null character.
QChar mnemonic_of(const QString& text) {
    // The lower-case result makes letters compare without regard to case. In "Cut && &Paste" the
    // pair is skipped and the result is "p"; an "&" at the very end marks nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// The two lists run in parallel, so index i of the result belongs to named[i]. Marks set by an
// earlier call are kept by with_mnemonics(), so letters do not wander each time a menu opens.
void set_action_mnemonics(const QList<QAction*>& actions) {
    QList<QAction*> named;
    QStringList texts;
    for (QAction* action : actions) {
        if (action->isSeparator() || qobject_cast<QWidgetAction*>(action) || action->text().isEmpty()) continue;
        named.append(action);
        texts.append(action->text());
    }
    const QStringList marked = with_mnemonics(texts);
    for (qsizetype i = 0; i < named.size(); ++i)
        if (named[i]->text() != marked[i]) named[i]->setText(marked[i]);
}

}  // namespace

// Collects all existing letters before choosing new ones, so an early text cannot take a letter
// that a later one already has. For "Save", "Save &Output", "Save As", the letter o is reserved,
// the first becomes "&Save", and the third finds s taken and becomes "Save &As".
QStringList with_mnemonics(const QStringList& texts) {
    QSet<QChar> used;
    for (const QString& text : texts)
        if (const QChar m = mnemonic_of(text); !m.isNull()) used.insert(m);
    QStringList out;
    for (const QString& text : texts) {
        if (!mnemonic_of(text).isNull()) {
            out.append(text);
            continue;
        }
        qsizetype chosen = -1;
        // Word starts first ("Save &Output"), then any letter or digit ("E&xit").
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text[i];
                if (!c.isLetterOrNumber() || c == QLatin1Char('&') || used.contains(c.toLower())) continue;
                const bool word_start = i == 0 || !text[i - 1].isLetterOrNumber();
                if (pass == 0 && !word_start) continue;
                chosen = i;
                break;
            }
        }
        // With no free letter left the text stays unmarked rather than sharing one.
        if (chosen < 0) {
            out.append(text);
            continue;
        }
        used.insert(text[chosen].toLower());
        out.append(text.left(chosen) + QLatin1Char('&') + text.mid(chosen));
    }
    return out;
}

// The menu is the context of the connection, so the connection ends with it. Submenus are found at
// the time of the call, so they must already be attached; a second call for one menu adds a second
// connection.
void keep_mnemonics(QMenu* menu) {
    if (!menu) return;
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { set_action_mnemonics(menu->actions()); });
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu()) keep_mnemonics(sub);
}

void set_menu_bar_mnemonics(QMenuBar* bar) {
    if (!bar) return;
    set_action_mnemonics(bar->actions());
    for (QAction* action : bar->actions())
        if (QMenu* menu = action->menu()) keep_mnemonics(menu);
}

}  // namespace vantric
