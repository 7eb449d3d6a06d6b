/*
 * Lets the user pick a publication bias test and then set that test's options. The first dialog
 * stores the picked test and closes. The second builds its controls from the test's descriptor and
 * files them in maps keyed by option or column; set_options walks the same descriptor and finds
 * the controls through those maps, so both walks must agree on which entries have one. Its accept
 * checks the counts first, then the choices as a whole, and closes only when both pass.
 */
#include "gui/pubbias/pub_bias_dialogs.h"

#include "core/data/table.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <string>

namespace vantric {

namespace {

using Kind = PubBiasOptionDescriptor::Kind;

// "sample-size" -> "sample_size", "Variance" -> "variance", "R0" -> "r0": object names.
std::string identifier(std::string_view name) {
    std::string out(name);
    // tolower is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char first.
    for (char& c : out) c = c == '-' || c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns the widget in its own type, so that a control can be made, named and stored in one
// expression.
template <class Widget>
Widget* named(Widget* widget, const std::string& object_name) {
    widget->setObjectName(QString::fromStdString(object_name));
    return widget;
}

}  // namespace

PubBiasTestDialog::PubBiasTestDialog(PubBiasOptions& options, QWidget* parent)
    : HelpDialog(parent, QStringLiteral("analyses")), options_(options) {
    const DialogFrame frame = add_dialog_frame(this, ui_text("Choose an Analysis"), false);
    for (const PubBiasDescriptor& row : pub_bias_descriptors()) {
        auto* button = new QPushButton(ui_text(row.title), frame.panel);
        // Enter must not run whichever test happens to hold the focus first.
        button->setAutoDefault(false);
        // The test is copied into the lambda because the loop variable is gone by the time of a
        // click. It is stored before accept, so it is in place when the dialog closes.
        connect(button, &QPushButton::clicked, this, [this, test = row.test] {
            options_.pub_bias_test = test;
            accept();
        });
        frame.panel_layout->addWidget(button);
        buttons.push_back(button);
    }
    setWindowTitle(ui_text("Publication Bias"));
}

// The order of the steps below is also the order on screen: effect choice, flags in the panel,
// further columns, then everything under the panel. The funnel's wiring comes last because it
// looks up controls the earlier steps put in the maps. The help topic is passed with its length,
// so it need not end in a null character.
PubBiasOptionsDialog::PubBiasOptionsDialog(const PubBiasDescriptor& test, const VantricData& data,
                                           const VantricCol* last_effect, const VantricCol* last_var, QWidget* parent)
    : HelpDialog(parent, QString::fromUtf8(test.help_topic.data(), static_cast<qsizetype>(test.help_topic.size()))),
      test_(test),
      data_(data) {
    effect_choice =
        add_effect_choice_to_dialog(this, &data, last_effect, last_var, test.takes(PubBiasOption::log_transformed));
    const DialogFrame frame = add_dialog_frame(this, ui_text(test.title));
    QVBoxLayout* panel = frame.panel_layout;
    effect_choice.effect_size_box->setObjectName(QStringLiteral("effect_size_box"));
    effect_choice.variance_box->setObjectName(QStringLiteral("variance_box"));
    panel->addWidget(effect_choice.effect_label);
    panel->addWidget(effect_choice.effect_size_box);
    // This box exists only for some tests. Filing it with the other check boxes lets set_options
    // read it like any flag.
    if (effect_choice.log_transform_box) {
        effect_choice.log_transform_box->setObjectName(QStringLiteral("log_transform_box"));
        panel->addWidget(effect_choice.log_transform_box);
        check_boxes_[PubBiasOption::log_transformed] = effect_choice.log_transform_box;
    }
    panel->addWidget(effect_choice.variance_label);
    panel->addWidget(effect_choice.variance_box);

    // The panel's own choices, then the columns beyond the effect choice.
    for (const PubBiasTestOption& use : test.options) {
        const PubBiasOptionDescriptor& d = pub_bias_option(use.option);
        // The log box is already in place; a second one would take over its map entry. Only flags
        // may be marked in_panel: the later loop passes over such options too, so a count marked
        // that way would have no box for set_options to read.
        if (!d.in_panel || d.kind != Kind::flag || use.option == PubBiasOption::log_transformed) continue;
        auto* box =
            named(new QCheckBox(ui_text(test.dialog_text(use.option)), frame.panel), std::string(d.id) + "_box");
        panel->addWidget(box);
        check_boxes_[use.option] = box;
    }
    for (const PubBiasColumnSlot& slot : test.columns) {
        // A required column gets no controls and no entry in columns_, so set_options leaves its
        // field alone in the column loop.
        if (slot.required) continue;
        ColumnControls& controls = columns_[slot.column];
        const std::string id = identifier(slot.option);
        // A column without a group is a plain label and list. It has no radio button, and
        // set_options takes the missing button as the sign to decide by the axis instead.
        if (slot.dialog_group.empty()) {
            controls.label = named(new QLabel(ui_text(slot.dialog_text), frame.panel), id + "_label");
            controls.box = add_column_box(frame.panel, id + "_box");
            panel->addWidget(controls.label);
            panel->addWidget(controls.box);
            continue;
        }
        // The second variable: the variances, or this column.
        auto* group = named(new QGroupBox(ui_text(slot.dialog_group), this), "correlate_group");
        auto* layout = new QVBoxLayout(group);
        controls.alternative = named(new QRadioButton(ui_text(slot.alternative_text), group),
                                     identifier(slot.alternative_text) + "_button");
        controls.chosen = named(new QRadioButton(ui_text(slot.dialog_text), group), id + "_button");
        controls.alternative->setChecked(true);
        controls.box = add_column_box(group, id + "_box");
        layout->addWidget(controls.alternative);
        layout->addWidget(controls.chosen);
        layout->addWidget(controls.box);
        connect(controls.chosen, &QRadioButton::toggled, controls.box, &QWidget::setEnabled);
        // toggled fires only on a change, so the starting state is set by hand: the alternative is
        // checked, and the list starts disabled.
        controls.box->setEnabled(controls.chosen->isChecked());
        add_below_frame(group);
    }

    // Below the panel, in the row's order; a count joins the group of the choice it belongs to.
    std::map<PubBiasOption, QVBoxLayout*> group_layouts;
    for (const PubBiasTestOption& use : test.options) {
        const PubBiasOptionDescriptor& d = pub_bias_option(use.option);
        if (d.in_panel) continue;
        switch (d.kind) {
            case Kind::flag: {
                auto* box =
                    named(new QCheckBox(ui_text(test.dialog_text(use.option)), this), std::string(d.id) + "_box");
                add_below_frame(box);
                check_boxes_[use.option] = box;
                break;
            }
            case Kind::choice: {
                auto* group =
                    named(new QGroupBox(ui_text(test.dialog_text(use.option)), this), std::string(d.id) + "_group");
                auto* layout = new QVBoxLayout(group);
                QBoxLayout* buttons = layout;
                // The row is nested in the group's vertical layout. group_layouts keeps the
                // vertical one, so a count that joins the group later lands under the buttons, not
                // beside them.
                if (d.buttons_in_row) {
                    buttons = new QHBoxLayout;
                    layout->addLayout(buttons);
                }
                // The funnel's axis buttons are named after their axis, the others are buttons.
                const char* suffix = use.option == PubBiasOption::funnel_axis ? "_axis" : "_button";
                std::vector<QRadioButton*>& radios = choice_buttons_[use.option];
                // Button i stands for value i of the choice. set_options passes the button's index
                // straight to the choice, so no value may be skipped or reordered here.
                for (std::size_t i = 0; i < d.choice->count; ++i) {
                    const ChoiceText& value = d.choice->at(i);
                    radios.push_back(named(new QRadioButton(QString::fromStdString(button_text(value)), group),
                                           identifier(value.name) + suffix));
                    buttons->addWidget(radios.back());
                }
                // Radio buttons in one group exclude each other, so from here on one is checked.
                // default_index must be below the count of values.
                radios[d.choice->default_index]->setChecked(true);
                group_layouts[use.option] = layout;
                add_below_frame(group);
                break;
            }
            case Kind::count: {
                // The group is found only if its choice came earlier in test.options. A count
                // listed before its choice goes under the panel by itself.
                const auto in_group = d.dialog_group ? group_layouts.find(*d.dialog_group) : group_layouts.end();
                QWidget* parent = in_group != group_layouts.end() ? in_group->second->parentWidget() : this;
                auto number = std::make_unique<CheckedNumber>(
                    nullptr, ui_text(test.dialog_text(use.option)), QString::number(d.default_count),
                    CheckedNumber::Kind::integer, d.range.min, d.range.max, 0, parent);
                named(number->label, std::string(d.id) + "_label");
                named(number->box, std::string(d.id) + "_box");
                if (in_group != group_layouts.end()) {
                    in_group->second->addWidget(number->label);
                    in_group->second->addWidget(number->box);
                } else {
                    add_below_frame(number->label);
                    add_below_frame(number->box);
                }
                // The map owns the CheckedNumber; count_box hands out a borrowed pointer to it.
                count_boxes_[use.option] = std::move(number);
                break;
            }
        }
    }

    // The funnel: its sample-size list goes with the sample-size axis, the overlays with every
    // other axis. Applied once here, so the list starts disabled.
    if (test.sample_size_is_axis && columns_.contains(PubBiasColumn::sample_size)) {
        const std::vector<QRadioButton*>& axes = choice_buttons(PubBiasOption::funnel_axis);
        // The controls are copied, and the lambda below captures by value, because it runs on
        // later clicks when these locals are gone. The sample-size column must be one without a
        // group, since only those get a label.
        const ColumnControls controls = columns_.at(PubBiasColumn::sample_size);
        std::vector<QCheckBox*> overlays;
        for (const PubBiasTestOption& use : test.options)
            if (pub_bias_option(use.option).not_on_sample_size_axis) overlays.push_back(check_box(use.option));
        const auto apply = [controls, overlays](bool by_sample_size) {
            controls.label->setEnabled(by_sample_size);
            controls.box->setEnabled(by_sample_size);
            for (QCheckBox* box : overlays) box->setEnabled(!by_sample_size);
        };
        if (!axes.empty()) {
            // The buttons were added in the order of the option's own values, so FUNNEL_AXES has
            // to list the axes in that order too. One connection is enough: picking another axis
            // unchecks this button, which also fires toggled.
            QRadioButton* by_size = axes[FUNNEL_AXES.index(FunnelAxis::sample_size)];
            connect(by_size, &QRadioButton::toggled, this, apply);
            apply(by_size->isChecked());
        }
    }
    setWindowTitle(ui_text(test.title));
}

void PubBiasOptionsDialog::add_below_frame(QWidget* widget) {
    // add_dialog_frame lays out title, panel and button row; the row stays last.
    auto* main_layout = static_cast<QVBoxLayout*>(layout());
    // With a title, panel and button row the count is 3 and the widget goes in at 2, above the
    // row. The next call sees 4 and inserts at 3, so widgets keep the order in which they are
    // added.
    main_layout->insertWidget(main_layout->count() - 1, widget);
}

QComboBox* PubBiasOptionsDialog::add_column_box(QWidget* parent, const std::string& object_name) const {
    auto* box = named(new QComboBox(parent), object_name);
    // Row i of the list must stand for column i of the table, because selected_column uses the row
    // as a column index. An extra entry such as a blank first row would shift every choice.
    for (const std::string& column : data_.column_labels()) box->addItem(QString::fromStdString(column));
    return box;
}

VantricCol* PubBiasOptionsDialog::selected_column(const QComboBox* box) const {
    // A missing box and an empty list both give -1, and so a null column.
    const int index = box ? box->currentIndex() : -1;
    return index >= 0 && index < data_.ncols() ? data_.col(index) : nullptr;
}

bool PubBiasOptionsDialog::by_sample_size_axis() const {
    const std::vector<QRadioButton*>& axes = choice_buttons(PubBiasOption::funnel_axis);
    // The checks before the index matter: a test without a funnel axis has no buttons, and an
    // empty list must not be indexed.
    return test_.sample_size_is_axis && !axes.empty() && axes[FUNNEL_AXES.index(FunnelAxis::sample_size)]->isChecked();
}

QCheckBox* PubBiasOptionsDialog::check_box(PubBiasOption option) const {
    const auto found = check_boxes_.find(option);
    return found == check_boxes_.end() ? nullptr : found->second;
}

const std::vector<QRadioButton*>& PubBiasOptionsDialog::choice_buttons(PubBiasOption option) const {
    // Static, so that the reference returned for an option without buttons stays valid after the
    // call.
    static const std::vector<QRadioButton*> none;
    const auto found = choice_buttons_.find(option);
    return found == choice_buttons_.end() ? none : found->second;
}

CheckedNumber* PubBiasOptionsDialog::count_box(PubBiasOption option) const {
    const auto found = count_boxes_.find(option);
    return found == count_boxes_.end() ? nullptr : found->second.get();
}

const PubBiasOptionsDialog::ColumnControls* PubBiasOptionsDialog::column_controls(PubBiasColumn column) const {
    const auto found = columns_.find(column);
    return found == columns_.end() ? nullptr : &found->second;
}

// Writes only the fields of options and columns this test lists, plus the effect and its
// variances; the rest of the caller's options stays as it was. Listed flags and counts are used
// without a null check, so the constructor must have made their boxes.
void PubBiasOptionsDialog::set_options(PubBiasOptions& options) const {
    options.effect_data = effect_choice.effect_column();
    options.effect_vars = effect_choice.variance_column();
    const bool by_size = by_sample_size_axis();
    for (const PubBiasTestOption& use : test_.options) {
        const PubBiasOptionDescriptor& d = pub_bias_option(use.option);
        switch (d.kind) {
            case Kind::flag:
                // The overlays are drawn around a variance axis; a box ticked before switching to
                // sample sizes does not count.
                options.*d.flag = check_box(use.option)->isChecked() && !(by_size && d.not_on_sample_size_axis);
                break;
            case Kind::choice: {
                const std::vector<QRadioButton*>& radios = choice_buttons(use.option);
                for (std::size_t i = 0; i < radios.size(); ++i)
                    if (radios[i]->isChecked()) d.choice->set(options, i);
                break;
            }
            // accept validates the count boxes before it comes here, so the text can be read as a
            // number.
            case Kind::count: options.*d.count = count_box(use.option)->integer_value(); break;
        }
    }
    for (const PubBiasColumnSlot& slot : test_.columns) {
        const ColumnControls* controls = column_controls(slot.column);
        if (!controls) continue;
        // A list left on a column counts only while its column is chosen.
        const bool chosen = controls->chosen ? controls->chosen->isChecked() : !test_.sample_size_is_axis || by_size;
        // In a group the radio button decides. Otherwise the list counts, except that in a test
        // with a sample-size axis it counts only while that axis is picked. A column not chosen is
        // set to null, which clears one left from an earlier call.
        options.*slot.field = chosen ? selected_column(controls->box) : nullptr;
    }
}

void PubBiasOptionsDialog::accept() {
    std::vector<CheckedNumber*> counts;
    for (const auto& [option, number] : count_boxes_) counts.push_back(number.get());
    // The counts come first because set_options reads them as integers. Returning here leaves the
    // dialog open with its entries as they are.
    if (!validate_boxes(counts)) return;
    // The choices are gathered in a local object, so a rejected set never reaches the caller's
    // options.
    PubBiasOptions options;
    options.pub_bias_test = test_.test;
    set_options(options);
    const std::vector<PubBiasChoiceProblem> problems = check_choices(options);
    if (!problems.empty()) {
        // Only the first problem is shown; another one appears when the user confirms again.
        report_warning(this, ui_text("Invalid Choices"), QString::fromStdString(problems.front().text));
        return;
    }
    HelpDialog::accept();
}

}  // namespace vantric
