#include "gui/analysis/structure_dialogs.h"

#include "core/analysis/analysis_descriptors.h"
#include "core/analysis/dispatch.h"
#include "core/data/table.h"
#include "core/text/text.h"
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
#include <array>
#include <initializer_list>

namespace vantric {

namespace {

QString text(const char* key) {
    return QString::fromStdString(get_text(key));
}

}  // namespace

MetaAnalysisStructureDialog::MetaAnalysisStructureDialog(MetaAnalysisOptions& options, const Node* tree,
                                                         QWidget* parent)
    : HelpDialog(parent, QStringLiteral("analyses")), options_(options) {
    const DialogFrame frame = add_dialog_frame(this, text("Choose an Analysis"), false);
    for (const AnalysisDescriptor& row : analysis_descriptors()) {
        auto* button = new QPushButton(QString::fromStdString(get_text(row.title)), frame.panel);
        button->setAutoDefault(false);
        button->setEnabled(!row.needs_tree || tree != nullptr);
        const Structure structure = row.structure;
        connect(button, &QPushButton::clicked, this, [this, structure] {
            options_.structure = structure;
            accept();
        });
        frame.panel_layout->addWidget(button);
        buttons.push_back(button);
    }
    setWindowTitle(text("Meta-Analysis"));
}

MetaAnalysisSimpleStructureDialog::MetaAnalysisSimpleStructureDialog(const VantricData& data,
                                                                     const VantricCol* last_effect,
                                                                     const VantricCol* last_var, QWidget* parent,
                                                                     Structure structure, const char* help_topic)
    : AnalysisOptionsDialog(parent, QString::fromLatin1(help_topic)), data_(data), structure_(structure) {
    effect_choice = add_effect_choice_to_dialog(this, &data, last_effect, last_var);
}

MetaAnalysisSimpleStructureDialog::MetaAnalysisSimpleStructureDialog(const VantricData& data,
                                                                     const VantricCol* last_effect,
                                                                     const VantricCol* last_var, QWidget* parent)
    : MetaAnalysisSimpleStructureDialog(data, last_effect, last_var, parent, SIMPLE_MA, "basic_analysis") {
    init_ui("Basic Meta-Analysis");
}

void MetaAnalysisSimpleStructureDialog::init_ui(const char* title) {
    const DialogFrame frame = add_dialog_frame(this, text(title));
    effect_choice.effect_size_box->setObjectName(QStringLiteral("effect_size_box"));
    effect_choice.variance_box->setObjectName(QStringLiteral("variance_box"));
    frame.panel_layout->addWidget(effect_choice.effect_label);
    frame.panel_layout->addWidget(effect_choice.effect_size_box);
    if (effect_choice.log_transform_box) {
        effect_choice.log_transform_box->setObjectName(QStringLiteral("log_transform_box"));
        frame.panel_layout->addWidget(effect_choice.log_transform_box);
    }
    frame.panel_layout->addWidget(effect_choice.variance_label);
    frame.panel_layout->addWidget(effect_choice.variance_box);
    add_structure_controls(frame.panel_layout);
    if (analysis_descriptor(structure_).takes(AnalysisOption::random_effects)) {
        random_effects_box = new QCheckBox(text("Include Random Effects Variance?"), frame.panel);
        random_effects_box->setObjectName(QStringLiteral("random_effects_box"));
        frame.panel_layout->addWidget(random_effects_box);
        if (analysis_descriptor(structure_).takes(AnalysisOption::tau2_method))
            add_tau2_controls(frame.panel, frame.panel_layout);
    }
    setWindowTitle(text(title));
}

void MetaAnalysisSimpleStructureDialog::add_tau2_controls(QWidget* panel, QVBoxLayout* layout) {
    static constexpr std::array<const char*, TAU2_METHODS.size()> names = {
        "dialog_tau2_dl", "dialog_tau2_he",   "dialog_tau2_hs", "dialog_tau2_sj",
        "dialog_tau2_ml", "dialog_tau2_reml", "dialog_tau2_eb", "dialog_tau2_pm"};
    tau2_method_label = new QLabel(text("dialog_tau2_estimator"), panel);
    tau2_method_box = new QComboBox(panel);
    tau2_method_box->setObjectName(QStringLiteral("tau2_method_box"));
    for (const char* name : names) tau2_method_box->addItem(text(name));
    tau2_method_label->setBuddy(tau2_method_box);
    knapp_hartung_box = new QCheckBox(text("dialog_knapp_hartung"), panel);
    knapp_hartung_box->setObjectName(QStringLiteral("knapp_hartung_box"));
    prediction_interval_box = new QCheckBox(text("dialog_prediction_interval"), panel);
    prediction_interval_box->setObjectName(QStringLiteral("prediction_interval_box"));
    // Indented under the random-effects box, which they refine.
    auto* indented = new QVBoxLayout();
    indented->setContentsMargins(20, 0, 0, 0);
    indented->addWidget(tau2_method_label);
    indented->addWidget(tau2_method_box);
    indented->addWidget(knapp_hartung_box);
    indented->addWidget(prediction_interval_box);
    layout->addLayout(indented);
    const auto follow = [this](bool random) {
        for (QWidget* w : std::initializer_list<QWidget*>{tau2_method_label, tau2_method_box, knapp_hartung_box,
                                                          prediction_interval_box})
            w->setEnabled(random);
    };
    follow(random_effects_box->isChecked());
    connect(random_effects_box, &QCheckBox::toggled, this, follow);
}

void MetaAnalysisSimpleStructureDialog::set_options(MetaAnalysisOptions& options) const {
    options.effect_data = effect_choice.effect_column();
    options.effect_vars = effect_choice.variance_column();
    options.random_effects = random_effects_box && random_effects_box->isChecked();
    options.tau2_method.reset();
    options.knapp_hartung = false;
    options.prediction_interval = false;
    if (options.random_effects && tau2_method_box) {
        // The moment estimator stays unnamed, so that a run left at the defaults reports as one
        // made before the other estimators existed.
        const int index = tau2_method_box->currentIndex();
        if (index > 0 && index < static_cast<int>(TAU2_METHODS.size())) options.tau2_method = TAU2_METHODS[index];
        options.knapp_hartung = knapp_hartung_box->isChecked();
        options.prediction_interval = prediction_interval_box->isChecked();
    }
    options.log_transformed = effect_choice.log_transform_box && effect_choice.log_transform_box->isChecked();
}

VantricCol* MetaAnalysisSimpleStructureDialog::selected_column(const QComboBox* box) const {
    const int index = box ? box->currentIndex() : -1;
    return index >= 0 && index < data_.ncols() ? data_.col(index) : nullptr;
}

MetaAnalysisJackknifeDialog::MetaAnalysisJackknifeDialog(const VantricData& data, const VantricCol* last_effect,
                                                         const VantricCol* last_var, QWidget* parent)
    : MetaAnalysisSimpleStructureDialog(data, last_effect, last_var, parent, JACKKNIFE, "jackknife_analysis") {
    init_ui("Jackknife Meta-Analysis");
}

namespace {

// A label and a drop-down list of every column label, the first column selected.
QComboBox* add_column_box(QWidget* dialog, const VantricData& data, QVBoxLayout* layout, const char* label,
                          const char* object_name) {
    auto* box = new QComboBox(dialog);
    box->setObjectName(QString::fromLatin1(object_name));
    for (const std::string& column : data.column_labels()) box->addItem(QString::fromStdString(column));
    layout->addWidget(new QLabel(text(label), dialog));
    layout->addWidget(box);
    return box;
}

bool holds(const std::vector<VantricCol*>& columns, const VantricCol* column) {
    return column && std::find(columns.begin(), columns.end(), column) != columns.end();
}

// The GLM and phylogenetic dialogs' check on OK: false, after the warning, when the effect column
// is among the predictors.
bool predictors_exclude_effect(QWidget* dialog, const VantricCol* effect, const QListWidget& categorical,
                               const QListWidget& continuous) {
    if (!holds(list_columns(categorical), effect) && !holds(list_columns(continuous), effect)) return true;
    report_warning(dialog, text("Invalid Choices"), text("effect_size_ind_error"));
    return false;
}

// "Unused", "Categorical Variables" and "Continuous Variables" under `title`.
ColumnLists add_predictor_lists(QWidget* dialog, const VantricData& data, const QString& title) {
    ColumnLists lists = add_column_lists(dialog, data, title,
                                         {text("Unused"), text("Categorical Variables"), text("Continuous Variables")},
                                         text("Drag and drop variables to indicate desired structure"));
    lists.lists[0]->setObjectName(QStringLiteral("unused_list"));
    lists.lists[1]->setObjectName(QStringLiteral("categorical_list"));
    lists.lists[2]->setObjectName(QStringLiteral("continuous_list"));
    return lists;
}

}  // namespace

MetaAnalysisCumulativeStructureDialog::MetaAnalysisCumulativeStructureDialog(const VantricData& data,
                                                                             const VantricCol* last_effect,
                                                                             const VantricCol* last_var,
                                                                             QWidget* parent)
    : MetaAnalysisSimpleStructureDialog(data, last_effect, last_var, parent, CUMULATIVE_MA, "cumulative_analysis") {
    init_ui("Cumulative Meta-Analysis");
}

void MetaAnalysisCumulativeStructureDialog::add_structure_controls(QVBoxLayout* layout) {
    order_box = add_column_box(this, data_, layout, "Cumulative Order", "order_box");
}

void MetaAnalysisCumulativeStructureDialog::set_options(MetaAnalysisOptions& options) const {
    MetaAnalysisSimpleStructureDialog::set_options(options);
    options.cumulative_order = selected_column(order_box);
}

MetaAnalysisGroupedStructureDialog::MetaAnalysisGroupedStructureDialog(const VantricData& data,
                                                                       const VantricCol* last_effect,
                                                                       const VantricCol* last_var, QWidget* parent)
    : MetaAnalysisSimpleStructureDialog(data, last_effect, last_var, parent, GROUPED_MA, "grouped_analysis") {
    init_ui("Grouped Meta-Analysis");
}

void MetaAnalysisGroupedStructureDialog::add_structure_controls(QVBoxLayout* layout) {
    groups_box = add_column_box(this, data_, layout, "Groups", "groups_box");
}

void MetaAnalysisGroupedStructureDialog::set_options(MetaAnalysisOptions& options) const {
    MetaAnalysisSimpleStructureDialog::set_options(options);
    options.groups = selected_column(groups_box);
}

MetaAnalysisLinearStructureDialog::MetaAnalysisLinearStructureDialog(const VantricData& data,
                                                                     const VantricCol* last_effect,
                                                                     const VantricCol* last_var, QWidget* parent)
    : MetaAnalysisSimpleStructureDialog(data, last_effect, last_var, parent, REGRESSION_MA, "linear_analysis") {
    init_ui("Linear Meta-Regression Analysis");
}

void MetaAnalysisLinearStructureDialog::add_structure_controls(QVBoxLayout* layout) {
    independent_variable_box = add_column_box(this, data_, layout, "Independent Variable", "independent_variable_box");
}

void MetaAnalysisLinearStructureDialog::set_options(MetaAnalysisOptions& options) const {
    MetaAnalysisSimpleStructureDialog::set_options(options);
    options.independent_variable = selected_column(independent_variable_box);
}

MetaAnalysisComplexStructureDialog::MetaAnalysisComplexStructureDialog(const VantricData& data,
                                                                       const VantricCol* last_effect,
                                                                       const VantricCol* last_var, QWidget* parent)
    : MetaAnalysisSimpleStructureDialog(data, last_effect, last_var, parent, COMPLEX_MA, "glm_analysis") {
    init_ui("Complex/GLM Meta-Analysis");
}

void MetaAnalysisComplexStructureDialog::add_structure_controls(QVBoxLayout* layout) {
    const ColumnLists lists = add_predictor_lists(this, data_, text("Independent Variables"));
    unused_list = lists.lists[0];
    categorical_list = lists.lists[1];
    continuous_list = lists.lists[2];
    layout->addWidget(lists.group);
}

void MetaAnalysisComplexStructureDialog::accept() {
    if (predictors_exclude_effect(this, effect_choice.effect_column(), *categorical_list, *continuous_list))
        MetaAnalysisSimpleStructureDialog::accept();
}

void MetaAnalysisComplexStructureDialog::set_options(MetaAnalysisOptions& options) const {
    MetaAnalysisSimpleStructureDialog::set_options(options);
    options.categorical_vars = list_columns(*categorical_list);
    options.continuous_vars = list_columns(*continuous_list);
}

MetaAnalysisPhylogeneticStructureDialog::MetaAnalysisPhylogeneticStructureDialog(const VantricData& data,
                                                                                 const VantricCol* last_effect,
                                                                                 const VantricCol* last_var,
                                                                                 QWidget* parent)
    : MetaAnalysisSimpleStructureDialog(data, last_effect, last_var, parent, PHYLOGENETIC_MA, "phylogenetic_glm") {
    init_phylogenetic_ui();
}

void MetaAnalysisPhylogeneticStructureDialog::init_phylogenetic_ui() {
    const char* title = "Phylogenetic GLM Meta-Analysis";
    const DialogFrame frame = add_dialog_frame(this, text(title));
    auto* upper = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    effect_choice.effect_size_box->setObjectName(QStringLiteral("effect_size_box"));
    effect_choice.variance_box->setObjectName(QStringLiteral("variance_box"));
    left->addWidget(effect_choice.effect_label);
    left->addWidget(effect_choice.effect_size_box);
    if (effect_choice.log_transform_box) {
        effect_choice.log_transform_box->setObjectName(QStringLiteral("log_transform_box"));
        left->addWidget(effect_choice.log_transform_box);
    }
    left->addWidget(effect_choice.variance_label);
    left->addWidget(effect_choice.variance_box);
    auto* right = new QVBoxLayout();
    tip_names_box = add_column_box(this, data_, right, "Phylogeny Tip Names", "tip_names_box");
    right->addStretch();
    random_effects_box = new QCheckBox(text("Include Random Effects Variance?"), frame.panel);
    random_effects_box->setObjectName(QStringLiteral("random_effects_box"));
    right->addWidget(random_effects_box);
    upper->addLayout(left);
    upper->addLayout(right);
    frame.panel_layout->addLayout(upper);
    const ColumnLists lists = add_predictor_lists(this, data_, QString());
    unused_list = lists.lists[0];
    categorical_list = lists.lists[1];
    continuous_list = lists.lists[2];
    frame.panel_layout->addWidget(lists.group);
    setWindowTitle(text(title));
}

void MetaAnalysisPhylogeneticStructureDialog::accept() {
    if (predictors_exclude_effect(this, effect_choice.effect_column(), *categorical_list, *continuous_list))
        MetaAnalysisSimpleStructureDialog::accept();
}

void MetaAnalysisPhylogeneticStructureDialog::set_options(MetaAnalysisOptions& options) const {
    MetaAnalysisSimpleStructureDialog::set_options(options);
    options.categorical_vars = list_columns(*categorical_list);
    options.continuous_vars = list_columns(*continuous_list);
    options.tip_names = selected_column(tip_names_box);
}

MetaAnalysisNestedStructureDialog::MetaAnalysisNestedStructureDialog(const VantricData& data,
                                                                     const VantricCol* last_effect,
                                                                     const VantricCol* last_var, QWidget* parent)
    : MetaAnalysisSimpleStructureDialog(data, last_effect, last_var, parent, NESTED_MA, "nested_analysis") {
    init_ui("Nested Group Analysis");
}

void MetaAnalysisNestedStructureDialog::add_structure_controls(QVBoxLayout* layout) {
    const ColumnLists lists = add_column_lists(this, data_, text("Independent Variables"),
                                               {text("Unused"), text("Nested Variables")}, text("drag_nesting"));
    unused_list = lists.lists[0];
    nested_list = lists.lists[1];
    unused_list->setObjectName(QStringLiteral("unused_list"));
    nested_list->setObjectName(QStringLiteral("nested_list"));
    layout->addWidget(lists.group);
}

void MetaAnalysisNestedStructureDialog::accept() {
    const std::vector<VantricCol*> nested = list_columns(*nested_list);
    // The level count is checked first: a single level is a nesting problem even when it is the
    // effect column.
    if (nested.size() < 2) {
        report_warning(this, text("Invalid Choices"), text("nest_structure_error"));
        return;
    }
    if (holds(nested, effect_choice.effect_column())) {
        report_warning(this, text("Invalid Choices"), text("effect_size_ind_error"));
        return;
    }
    MetaAnalysisSimpleStructureDialog::accept();
}

void MetaAnalysisNestedStructureDialog::set_options(MetaAnalysisOptions& options) const {
    MetaAnalysisSimpleStructureDialog::set_options(options);
    options.nested_vars = list_columns(*nested_list);
}

}  // namespace vantric
