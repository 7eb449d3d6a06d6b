/*
 * Builds a dialog from the table of option descriptors, keeping those that the given row takes and
 * the structure dialog does not own. The constructor walks the table once, and group_for makes a
 * group's box when its first choice turns up. Numbers and flags are kept with a pointer to their
 * descriptor, which tells set_options, restore and remember where a value belongs. accept() checks
 * the number boxes before the choices as a whole, because set_options would pass on an unreadable
 * number as one not chosen.
 */
#include "gui/analysis/extra_dialogs.h"

#include "core/data/number_parse.h"
#include "core/settings/dialog_memory.h"
#include "gui/analysis/analysis_controls.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/number_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace vantric {

namespace {

// The constructor and group_for share this test, so the layout picked for a group matches the
// choices that will be put in it.
bool on_extra_dialog(const AnalysisDescriptor& row, const OptionDescriptor& d) {
    return !d.structure_dialog && row.takes(d.option);
}

// Iteration counts sit under their label ("Number of Iterations"); the fail-safe numbers beside
// their short one ("alpha"), in a grid.
bool label_beside_box(const OptionDescriptor& d) {
    return d.kind == OptionDescriptor::Kind::real;
}

bool is_number(const OptionDescriptor& d) {
    return d.kind == OptionDescriptor::Kind::integer || d.kind == OptionDescriptor::Kind::real;
}

std::unique_ptr<CheckedNumber> checked_number(const OptionDescriptor& d, QCheckBox* check, QWidget* parent) {
    const QString label = dialog_text(d.number_label, d.number_label_translated);
    const QString start = to_qstring(d.start);
    if (d.kind == OptionDescriptor::Kind::integer)
        return std::make_unique<CheckedNumber>(check, label, start, CheckedNumber::Kind::integer, d.int_range.min,
                                               d.int_range.max, 0, parent);
    return std::make_unique<CheckedNumber>(check, label, start, CheckedNumber::Kind::real, d.real_range.min,
                                           d.real_range.max, d.real_range.decimals, parent);
}

}  // namespace

// `row` and `record` are kept by reference and pointer and must outlive the dialog; the record is
// first read in accept(), so it may be filled after construction.
AnalysisExtraDialog::AnalysisExtraDialog(const AnalysisDescriptor& row, const MetaAnalysisOptions* record,
                                         QWidget* parent)
    : HelpDialog(parent, to_qstring(row.help_topic)), row_(row), record_(record) {
    const DialogFrame frame = add_dialog_frame(this, dialog_text("Additional Options"));
    for (const OptionDescriptor& d : analysis_option_descriptors()) {
        if (!on_extra_dialog(row, d)) continue;
        if (d.option == AnalysisOption::graph) {
            // The row names what its chart shows; a row without a text draws none.
            if (row.graph_text.empty()) continue;
            graph_box = new QCheckBox(dialog_text(row.graph_text), frame.panel);
            graph_box->setObjectName(QStringLiteral("graph_box"));
            frame.panel_layout->addWidget(graph_box);
            flags_.push_back({&d, graph_box});
            continue;
        }
        const QString stem = option_object_stem(d);
        // The reference points into groups_, and a later group_for call may move the vector's
        // elements, so it is used within this pass only.
        Group& g = group_for(d, frame.panel, frame.panel_layout);
        QWidget* parent = g.box ? static_cast<QWidget*>(g.box) : frame.panel;
        auto* check = new QCheckBox(dialog_text(d.dialog_text, d.translated), parent);
        check->setObjectName(stem + QStringLiteral("_check"));
        if (!is_number(d)) {
            g.layout->addWidget(check);
            flags_.push_back({&d, check});
            continue;
        }
        auto number = checked_number(d, check, parent);
        number->label->setObjectName(stem + QStringLiteral("_label"));
        number->box->setObjectName(stem + (d.kind == OptionDescriptor::Kind::integer ? QStringLiteral("_iterations")
                                                                                     : QStringLiteral("_value")));
        if (auto* grid = qobject_cast<QGridLayout*>(g.layout)) {
            // The check box across both columns, then the label and its box.
            grid->addWidget(check, g.rows, 0, 1, 2);
            // g.rows is the next free row: in an empty grid a real choice takes rows 0 and 1, an
            // integer choice after it rows 2 to 4, and g.rows is then 5.
            if (label_beside_box(d)) {
                grid->addWidget(number->label, g.rows + 1, 0);
                grid->addWidget(number->box, g.rows + 1, 1);
                g.rows += 2;
            } else {
                grid->addWidget(number->label, g.rows + 1, 0, 1, 2);
                grid->addWidget(number->box, g.rows + 2, 0, 1, 2);
                g.rows += 3;
            }
        } else {
            g.layout->addWidget(check);
            g.layout->addWidget(number->label);
            g.layout->addWidget(number->box);
        }
        // The CheckedNumber's signal handlers hold its address, and the unique_ptr keeps that
        // fixed while numbers_ grows.
        numbers_.push_back({&d, std::move(number)});
    }
    setWindowTitle(dialog_text(row.title));
}

AnalysisExtraDialog::Group& AnalysisExtraDialog::group_for(const OptionDescriptor& option, QWidget* panel,
                                                           QLayout* panel_layout) {
    const auto found =
        std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.key == option.dialog_group; });
    if (found != groups_.end()) return *found;
    Group g{option.dialog_group};
    if (option.dialog_group.empty()) {
        // Choices outside any group stand in the panel itself.
        g.layout = panel_layout;
        return groups_.emplace_back(g);
    }
    g.box = new QGroupBox(dialog_text(option.dialog_group), panel);
    g.box->setObjectName(group_object_name(option.dialog_group));
    // The layout is chosen before the group's first control is added, so the whole table is
    // scanned: one real number among the group's choices makes it a grid, for its integer choices
    // too.
    const auto& all = analysis_option_descriptors();
    const bool grid = std::any_of(all.begin(), all.end(), [&](const OptionDescriptor& d) {
        return on_extra_dialog(row_, d) && d.dialog_group == option.dialog_group && label_beside_box(d);
    });
    if (grid)
        g.layout = new QGridLayout(g.box);
    else
        g.layout = new QVBoxLayout(g.box);
    panel_layout->addWidget(g.box);
    return groups_.emplace_back(g);
}

CheckedNumber* AnalysisExtraDialog::number(AnalysisOption option) const {
    for (const NumberControl& c : numbers_)
        if (c.option->option == option) return c.number.get();
    return nullptr;
}

QGroupBox* AnalysisExtraDialog::group(std::string_view dialog_group) const {
    for (const Group& g : groups_)
        if (g.key == dialog_group) return g.box;
    return nullptr;
}

// Clearing first removes choices already in `options` that have no control here to overwrite them.
// Structure choices are left alone.
void AnalysisExtraDialog::set_options(MetaAnalysisOptions& options) const {
    for (const OptionDescriptor& d : analysis_option_descriptors())
        if (!d.structure_dialog) d.clear(options);
    for (const NumberControl& c : numbers_) {
        if (c.option->count) options.*c.option->count = c.number->integer_value();
        if (c.option->number) options.*c.option->number = c.number->real_value();
    }
    for (const FlagControl& c : flags_) {
        if (c.option->flag) options.*c.option->flag = c.check->isChecked();
    }
}

void AnalysisExtraDialog::restore(const DialogMemory& memory) {
    const std::string dialog = "analysis " + std::string(row_.name);
    for (const NumberControl& c : numbers_) {
        if (c.option->kind != OptionDescriptor::Kind::integer) continue;
        const std::optional<std::string> text = memory.text(dialog, c.option->cli_name);
        // The count is held as long long and compared before use, so a stored one too large for
        // the box is left out rather than cut short. Only the text is set: the check box stays as
        // it was.
        const std::optional<long long> count = text ? parse_whole(*text) : std::nullopt;
        if (count && *count >= c.option->int_range.min && *count <= c.option->int_range.max)
            c.number->box->setText(QString::number(*count));
    }
}

// The dialog key must be built as in restore(). An unticked or unreadable box gives no count, and
// nothing is written for it.
void AnalysisExtraDialog::remember(DialogMemory& memory) const {
    const std::string dialog = "analysis " + std::string(row_.name);
    for (const NumberControl& c : numbers_)
        if (const std::optional<int> count = c.number->integer_value();
            count && c.option->kind == OptionDescriptor::Kind::integer)
            memory.set_text(dialog, c.option->cli_name, std::to_string(*count));
}

void AnalysisExtraDialog::accept() {
    std::vector<CheckedNumber*> boxes;
    for (const NumberControl& c : numbers_) boxes.push_back(c.number.get());
    if (!validate_boxes(boxes)) return;
    // Works on a copy, so the record stays unchanged whatever the outcome; the accepted choices
    // are had through set_options.
    MetaAnalysisOptions chosen = record_ ? *record_ : MetaAnalysisOptions{};
    chosen.structure = row_.structure;
    set_options(chosen);
    // The structure dialog answered for its own choices; here only what this dialog can change.
    for (const ChoiceProblem& problem : check_choices(chosen, {.has_phylogeny = true})) {
        // A problem with no option, or with one the structure dialog owns, has no control here to
        // correct it and does not keep the dialog open.
        if (!problem.option || option_descriptor(*problem.option).structure_dialog) continue;
        const QString why = QString::fromStdString(problem.text);
        // A flag has no number box, so number() gives null and the warning alone reports it. The
        // first problem not skipped ends the pass, so one warning shows per OK.
        if (CheckedNumber* n = number(*problem.option)) {
            mark_refused_box(n->box, why);
            n->box->setFocus();
        }
        report_warning(this, dialog_text("Invalid Choices"), why);
        return;
    }
    HelpDialog::accept();
}

}  // namespace vantric
