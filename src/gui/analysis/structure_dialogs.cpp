/*
 * Builds two dialogs from the analysis rows: one offers a button per row, the other shows the
 * controls that a single row asks for. The second dialog's constructor makes the effect controls
 * and then runs one of two layout functions, which fill slots_, list_groups_ and model_ while they
 * create widgets. set_options, restore and remember walk those same vectors, so apart from the
 * effect choice a control that is not entered there is neither read nor remembered. accept gathers
 * the choices in a temporary record and closes only if the check finds no problem; filling the
 * caller's record takes a separate set_options call.
 */
#include "gui/analysis/structure_dialogs.h"

#include "core/analysis/analysis_descriptors.h"
#include "core/analysis/model_data.h"
#include "core/data/table.h"
#include "core/settings/dialog_memory.h"
#include "core/stats/tau2_records.h"
#include "gui/analysis/analysis_controls.h"
#include "gui/analysis/dialog_pieces.h"
#include "gui/shell/message_boxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace vantric {

// Keeps `options` by reference, so the record must outlive the dialog. It is written only by a
// click, so closing the dialog any other way leaves it as it was.
MetaAnalysisStructureDialog::MetaAnalysisStructureDialog(MetaAnalysisOptions& options, const Node* tree,
                                                         QWidget* parent)
    : HelpDialog(parent, QStringLiteral("analyses")), options_(options) {
    const DialogFrame frame = add_dialog_frame(this, dialog_text("Choose an Analysis"), false);
    for (const AnalysisDescriptor& row : analysis_descriptors()) {
        auto* button = new QPushButton(dialog_text(row.title), frame.panel);
        // Push buttons in a QDialog are auto-default, so without this Enter could click one of
        // them and choose an analysis.
        button->setAutoDefault(false);
        // A row that needs no tree is always enabled; one that needs it, with a null `tree`, gives
        // false || false and is greyed out.
        button->setEnabled(!row.needs_tree || tree != nullptr);
        const Structure structure = row.structure;
        connect(button, &QPushButton::clicked, this, [this, structure] {
            // Written before accept(), because whoever waits for the dialog may read the record as
            // soon as it is accepted.
            options_.structure = structure;
            accept();
        });
        frame.panel_layout->addWidget(button);
        buttons.push_back(button);
    }
    setWindowTitle(dialog_text("Meta-Analysis"));
}

// The row and the table are kept by reference and must outlive the dialog. A non-null
// `last_effect` also sets effect_preselected_, which makes restore leave the effect controls
// alone.
AnalysisStructureDialog::AnalysisStructureDialog(const AnalysisDescriptor& row, const VantricData& data,
                                                 const VantricCol* last_effect, const VantricCol* last_var,
                                                 QWidget* parent, const Node* tree)
    : HelpDialog(parent, to_qstring(row.help_topic)),
      row_(row),
      data_(data),
      effect_preselected_(last_effect),
      tree_(tree) {
    // Must come before the layout, since both layout functions place these widgets through
    // add_effect_choice.
    effect_choice = add_effect_choice_to_dialog(this, &data, last_effect, last_var);
    effect_choice.effect_size_box->setObjectName(QStringLiteral("effect_size_box"));
    effect_choice.variance_box->setObjectName(QStringLiteral("variance_box"));
    // The log box can be null, so it is tested wherever it is used.
    if (effect_choice.log_transform_box)
        effect_choice.log_transform_box->setObjectName(QStringLiteral("log_transform_box"));
    const QString title = dialog_text(row.title);
    const DialogFrame frame = add_dialog_frame(this, title);
    if (row.side_by_side)
        lay_out_side_by_side(frame.panel, frame.panel_layout);
    else
        lay_out_in_order(frame.panel, frame.panel_layout);
    setWindowTitle(title);
}

// Follows the order of the row's slots. A group of lists lands where its first list slot stands,
// even if single columns follow between its members.
void AnalysisStructureDialog::lay_out_in_order(QWidget* panel, QVBoxLayout* layout) {
    add_effect_choice(layout);
    // Taken by reference because slots_ keeps the address of each slot; the address of a loop copy
    // would dangle after the iteration.
    for (const ColumnSlot& slot : row_.columns) {
        if (!slot.is_list())
            slots_.push_back({&slot, add_column_box(slot, layout), nullptr});
        else
            add_list_group(slot, layout);
    }
    add_model(panel, layout);
}

// Goes over the slots twice, single columns first and lists second, so slots_ can be ordered
// differently from the row here. Lookups go by option, not by position.
void AnalysisStructureDialog::lay_out_side_by_side(QWidget* panel, QVBoxLayout* layout) {
    auto* upper = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    add_effect_choice(left);
    for (const ColumnSlot& slot : row_.columns)
        if (!slot.is_list()) slots_.push_back({&slot, add_column_box(slot, right), nullptr});
    // Takes up the spare height, so the column boxes stay at the top and the model's controls sit
    // at the bottom.
    right->addStretch();
    add_model(panel, right);
    upper->addLayout(left);
    upper->addLayout(right);
    layout->addLayout(upper);
    // The lists go into the outer layout, below the two columns, and so get the full width of the
    // panel.
    for (const ColumnSlot& slot : row_.columns)
        if (slot.is_list()) add_list_group(slot, layout);
}

void AnalysisStructureDialog::add_effect_choice(QVBoxLayout* layout) {
    layout->addWidget(effect_choice.effect_label);
    layout->addWidget(effect_choice.effect_size_box);
    if (effect_choice.log_transform_box) layout->addWidget(effect_choice.log_transform_box);
    layout->addWidget(effect_choice.variance_label);
    layout->addWidget(effect_choice.variance_box);
}

// Every column label, the first column selected; the tip-name box starts on the column that names
// the most tips of the tree.
QComboBox* AnalysisStructureDialog::add_column_box(const ColumnSlot& slot, QVBoxLayout* layout) {
    auto* box = new QComboBox(this);
    box->setObjectName(slot_object_name(slot));
    // Items are added in table order, so item i is column i. set_options turns the index straight
    // back into a column, so sorting or an extra entry such as "(none)" would shift every choice.
    for (const std::string& column : data_.column_labels()) box->addItem(QString::fromStdString(column));
    // The tip-name slot is recognised by the option member it writes, not by its label or name.
    if (tree_ && slot.column == &MetaAnalysisOptions::tip_names) {
        const int best = column_matching_most_tips(data_, *tree_);
        // A negative result means there is no column to propose, and the box stays on the first
        // one.
        if (best >= 0) box->setCurrentIndex(best);
    }
    layout->addWidget(new QLabel(dialog_text(slot.dialog_text), this));
    layout->addWidget(box);
    return box;
}

// Builds the complete group on the first call and enters all its members in slots_ at once. That
// entry is how later calls for the same group know there is nothing left to do.
void AnalysisStructureDialog::add_list_group(const ColumnSlot& first, QVBoxLayout* layout) {
    // Placed once, where the group's first list slot stands.
    const bool placed = std::any_of(slots_.begin(), slots_.end(), [&](const SlotControl& c) {
        return c.slot->is_list() && c.slot->list_group == first.list_group;
    });
    // With two lists in a group, the layout calls this function twice: the first call builds both,
    // the second returns here.
    if (placed) return;
    std::vector<const ColumnSlot*> members;
    std::vector<QString> headings{dialog_text("Unused")};
    for (const ColumnSlot& slot : row_.columns) {
        if (!slot.is_list() || slot.list_group != first.list_group) continue;
        members.push_back(&slot);
        headings.push_back(dialog_text(slot.dialog_text));
    }
    // Title and hint are read from the group's first slot only; those of later members are not
    // looked at.
    const QString title = first.list_group_title.empty() ? QString() : dialog_text(first.list_group_title);
    const ColumnLists lists = add_column_lists(this, data_, title, headings, dialog_text(first.hint));
    lists.group->setObjectName(to_qstring(first.list_group) + QStringLiteral("_group"));
    lists.lists.front()->setObjectName(QStringLiteral("unused_list"));
    // The headings began with "Unused", so lists.lists[0] is that list and member i owns list i +
    // 1: two members own lists 1 and 2.
    for (std::size_t i = 0; i < members.size(); ++i) {
        DragDropList* list = lists.lists[i + 1];
        list->setObjectName(slot_object_name(*members[i]));
        slots_.push_back({members[i], nullptr, list});
    }
    // The key lets restore find the "Unused" list from which a slot's columns have to be taken.
    list_groups_.push_back({first.list_group, lists.group, lists.lists.front()});
    layout->addWidget(lists.group);
}

// When the row does not take random effects, random_effects_box stays null and model_ empty;
// set_options then treats the model as fixed, and remember stores nothing about it.
void AnalysisStructureDialog::add_model(QWidget* panel, QVBoxLayout* layout) {
    if (!row_.takes(AnalysisOption::random_effects)) return;
    const OptionDescriptor& random = option_descriptor(AnalysisOption::random_effects);
    random_effects_box = new QCheckBox(dialog_text(random.dialog_text, random.translated), panel);
    random_effects_box->setObjectName(option_object_stem(random) + QStringLiteral("_box"));
    layout->addWidget(random_effects_box);
    // Each entry has either a check box or a method list, the other pointer being null; readers
    // tell the kind by that.
    model_.push_back({&random, random_effects_box, nullptr});

    // The refinements of the random-effects model, indented under the box.
    auto* indented = new QVBoxLayout();
    indented->setContentsMargins(20, 0, 0, 0);
    std::vector<QWidget*> refinements;
    for (const OptionDescriptor& d : analysis_option_descriptors()) {
        if (!d.structure_dialog || !d.needs_random_effects || !row_.takes(d.option)) continue;
        const QString stem = option_object_stem(d);
        const QString label = dialog_text(d.dialog_text, d.translated);
        if (d.kind == OptionDescriptor::Kind::method) {
            auto* method_label = new QLabel(label, panel);
            method_label->setObjectName(stem + QStringLiteral("_label"));
            auto* methods = new QComboBox(panel);
            methods->setObjectName(stem + QStringLiteral("_box"));
            // The list has the order of TAU2_METHODS, since set_options, restore and remember
            // convert between index and method by position.
            for (const Tau2Method m : TAU2_METHODS)
                methods->addItem(dialog_text("dialog_tau2_" + std::string(tau2_method_code(m))));
            method_label->setBuddy(methods);
            indented->addWidget(method_label);
            indented->addWidget(methods);
            // The label is included so that it is greyed out together with its list.
            refinements.insert(refinements.end(), {method_label, methods});
            model_.push_back({&d, nullptr, methods});
        } else {
            auto* box = new QCheckBox(label, panel);
            box->setObjectName(stem + QStringLiteral("_box"));
            indented->addWidget(box);
            refinements.push_back(box);
            model_.push_back({&d, box, nullptr});
        }
    }
    if (refinements.empty()) {
        // The layout has no parent yet, so nothing else would free it; once added below, it
        // belongs to `layout`.
        delete indented;
        return;
    }
    layout->addLayout(indented);
    // Captures the widgets by value, because the connection uses the lambda long after this
    // function has returned.
    const auto follow = [refinements](bool random_ticked) {
        for (QWidget* w : refinements) w->setEnabled(random_ticked);
    };
    // toggled is emitted only on a change, so the starting state has to be applied by hand.
    follow(random_effects_box->isChecked());
    connect(random_effects_box, &QCheckBox::toggled, this, follow);
}

// Also gives null when the option belongs to a list slot, whose box pointer is null; column_list
// does the same for single columns.
QComboBox* AnalysisStructureDialog::column_box(std::string_view option) const {
    for (const SlotControl& c : slots_)
        if (c.slot->option == option) return c.box;
    return nullptr;
}

DragDropList* AnalysisStructureDialog::column_list(std::string_view option) const {
    for (const SlotControl& c : slots_)
        if (c.slot->option == option) return c.list;
    return nullptr;
}

DragDropList* AnalysisStructureDialog::unused_list() const {
    return list_groups_.empty() ? nullptr : list_groups_.front().unused;
}

// Does not write options.structure; accept sets it itself before the check, and any other caller
// has to see to it too.
void AnalysisStructureDialog::set_options(MetaAnalysisOptions& options) const {
    options.effect_data = effect_choice.effect_column();
    options.effect_vars = effect_choice.variance_column();
    options.log_transformed = effect_choice.log_transform_box && effect_choice.log_transform_box->isChecked();
    for (const SlotControl& c : slots_) {
        if (c.list) {
            // The slot holds a pointer to a member of the options record, so one loop can fill a
            // different field for each slot.
            options.*c.slot->columns = list_columns(*c.list);
        } else {
            const int index = c.box->currentIndex();
            // A box without a selection has index -1, which gives a null column instead of reading
            // outside the table.
            options.*c.slot->column = index >= 0 && index < data_.ncols() ? data_.col(index) : nullptr;
        }
    }
    // The model: what the row does not take, and the greyed-out refinements under fixed effects,
    // ask for nothing.
    for (const OptionDescriptor& d : analysis_option_descriptors())
        if (d.structure_dialog) d.clear(options);
    const bool random = random_effects_box && random_effects_box->isChecked();
    for (const ModelControl& c : model_) {
        // The loop above has already cleared this option, so skipping is enough: an estimator
        // picked before random effects were unticked is not written.
        if (c.option->needs_random_effects && !random) continue;
        if (c.check && c.option->flag) options.*c.option->flag = c.check->isChecked();
        if (c.methods && c.option->method) {
            // The moment estimator stays unnamed, so that a run left at the defaults reports as
            // one made before the other estimators existed.
            const int index = c.methods->currentIndex();
            // Index 0 and -1 keep what clear left behind; index 1 writes TAU2_METHODS[1].
            if (index > 0 && index < static_cast<int>(TAU2_METHODS.size()))
                options.*c.option->method = TAU2_METHODS[static_cast<std::size_t>(index)];
        }
    }
}

namespace {

// Both restore and remember get their key here, so they meet on the same entries. Renaming a row
// cuts it off from what was stored under the old name.
std::string memory_dialog(const AnalysisDescriptor& row) {
    return "analysis " + std::string(row.name);
}

// Case counts, so "Age" does not match "age". If several columns share a label the first is taken;
// without a match the box is left alone and false is returned.
bool select_label(QComboBox* box, const std::string& label) {
    const int index = box->findText(QString::fromStdString(label), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) return false;
    box->setCurrentIndex(index);
    return true;
}

std::string box_label(const QComboBox* box) {
    return box->currentIndex() >= 0 ? box->currentText().toStdString() : std::string();
}

// Moves the first item labelled `label` from `from` to the end of `to`; nothing when `from` has none.
void move_labelled_item(DragDropList* from, DragDropList* to, const std::string& label) {
    const QList<QListWidgetItem*> found =
        from->findItems(QString::fromStdString(label), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty()) return;
    // takeItem removes the item from `from` and hands over its ownership, which addItem passes on
    // to `to`; an item can belong to only one list widget.
    to->addItem(from->takeItem(from->row(found.front())));
}

}  // namespace

// Each value is optional: whatever the memory lacks leaves its control as the constructor set it.
void AnalysisStructureDialog::restore(const DialogMemory& memory) {
    const std::string dialog = memory_dialog(row_);
    if (!effect_preselected_) {
        const std::optional<std::string> effect = memory.text(dialog, "effect");
        // The log tick is restored only along with its effect column, so it is not applied to a
        // different column when the remembered one is gone. The variance below is looked up
        // independently.
        if (effect && select_label(effect_choice.effect_size_box, *effect)) {
            if (const std::optional<bool> log = memory.truth(dialog, "log"); log && effect_choice.log_transform_box)
                effect_choice.log_transform_box->setChecked(*log);
        }
        if (const std::optional<std::string> variance = memory.text(dialog, "variance"))
            select_label(effect_choice.variance_box, *variance);
    }
    for (const SlotControl& c : slots_) {
        if (c.box) {
            if (const std::optional<std::string> label = memory.text(dialog, c.slot->option))
                select_label(c.box, *label);
            continue;
        }
        const auto group = std::find_if(list_groups_.begin(), list_groups_.end(),
                                        [&](const ListGroup& g) { return g.key == c.slot->list_group; });
        if (group == list_groups_.end()) continue;
        // Labels are moved in stored order, which keeps the order within the list: from A, B, C, a
        // stored C, A gives the list C, A and leaves B unused. A moved column is no longer in
        // "Unused", so it cannot land in a second list of the group.
        for (const std::string& label : memory.texts(dialog, c.slot->option))
            move_labelled_item(group->unused, c.list, label);
    }
    for (const ModelControl& c : model_) {
        if (c.check) {
            // setChecked emits toggled on a change, so restoring the random-effects box also
            // enables or greys out its refinements.
            if (const std::optional<bool> ticked = memory.truth(dialog, c.option->cli_name))
                c.check->setChecked(*ticked);
        } else if (c.methods) {
            const std::optional<std::string> code = memory.text(dialog, c.option->cli_name);
            // Methods are stored by code, not index, so reordering TAU2_METHODS does not change a
            // remembered choice. An unknown code matches nothing and leaves the list alone.
            for (std::size_t i = 0; code && i < TAU2_METHODS.size(); ++i)
                if (tau2_method_code(TAU2_METHODS[i]) == *code) c.methods->setCurrentIndex(static_cast<int>(i));
        }
    }
}

// Stores what the controls show, including refinements that are greyed out, whereas set_options
// drops those. They come back when random effects are ticked again.
void AnalysisStructureDialog::remember(DialogMemory& memory) const {
    const std::string dialog = memory_dialog(row_);
    memory.set_text(dialog, "effect", box_label(effect_choice.effect_size_box));
    memory.set_text(dialog, "variance", box_label(effect_choice.variance_box));
    if (effect_choice.log_transform_box) memory.set_truth(dialog, "log", effect_choice.log_transform_box->isChecked());
    for (const SlotControl& c : slots_) {
        if (c.box) {
            memory.set_text(dialog, c.slot->option, box_label(c.box));
            continue;
        }
        std::vector<std::string> labels;
        for (const VantricCol* column : list_columns(*c.list)) labels.push_back(column->label());
        memory.set_texts(dialog, c.slot->option, labels);
    }
    for (const ModelControl& c : model_) {
        if (c.check) memory.set_truth(dialog, c.option->cli_name, c.check->isChecked());
        // An entry with a check box gets -1 here and so fails the range test below.
        const int index = c.methods ? c.methods->currentIndex() : -1;
        if (index >= 0 && index < static_cast<int>(TAU2_METHODS.size()))
            memory.set_text(dialog, c.option->cli_name,
                            std::string(tau2_method_code(TAU2_METHODS[static_cast<std::size_t>(index)])));
    }
}

// Works on a local record, so a refused choice changes nothing for the caller and the dialog stays
// open with its controls as they are.
void AnalysisStructureDialog::accept() {
    MetaAnalysisOptions chosen;
    chosen.structure = row_.structure;
    set_options(chosen);
    // The structure-choice dialog offers a structure that reads a tree only while one is loaded.
    const std::vector<ChoiceProblem> problems = check_choices(chosen, {.has_phylogeny = true});
    if (!problems.empty()) {
        report_warning(this, dialog_text("Invalid Choices"), QString::fromStdString(problems.front().text));
        return;
    }
    // The base class is named explicitly, as a plain accept() would call this function again.
    HelpDialog::accept();
}

}  // namespace vantric
