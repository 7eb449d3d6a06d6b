#include "gui/analysis/structure_dialogs.h"

#include "core/analysis/dispatch.h"
#include "core/data/table.h"
#include "core/text/text.h"
#include "gui/analysis/dialog_pieces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantric {

namespace {

QString text(const char* key) {
    return QString::fromStdString(get_text(key));
}

}  // namespace

MetaAnalysisStructureDialog::MetaAnalysisStructureDialog(MetaAnalysisOptions& options, const Node* tree,
                                                         QWidget* parent)
    : HelpDialog(parent, QStringLiteral("analyses")), options_(options) {
    init_ui(tree);
}

void MetaAnalysisStructureDialog::init_ui(const Node* tree) {
    const DialogFrame frame = add_dialog_frame(this, text("Choose an Analysis"), false);
    static constexpr std::array<const char*, 8> names = {"Basic Meta-Analysis",       "Jackknife Meta-Analysis",
                                                         "Cumulative Meta-Analysis",  "Grouped Meta-Analysis",
                                                         "Nested Group Analysis",     "Linear Meta-Regression Analysis",
                                                         "Complex/GLM Meta-Analysis", "Phylogenetic GLM Meta-Analysis"};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const Structure structure = BUTTON_STRUCTURES[i];
        buttons[i] = new QPushButton(text(names[i]), frame.panel);
        buttons[i]->setAutoDefault(false);
        bool enabled = analysis_available(structure);
        if (structure == PHYLOGENETIC_MA && tree == nullptr) enabled = false;
        buttons[i]->setEnabled(enabled);
        connect(buttons[i], &QPushButton::clicked, this, [this, structure] {
            options_.structure = structure;
            accept();
        });
        frame.panel_layout->addWidget(buttons[i]);
    }
    setWindowTitle(text("Meta-Analysis"));
}

MetaAnalysisSimpleStructureDialog::MetaAnalysisSimpleStructureDialog(const VantricData& data,
                                                                     const VantricCol* last_effect,
                                                                     const VantricCol* last_var, QWidget* parent,
                                                                     const char* /*title*/, const char* help_topic)
    : AnalysisOptionsDialog(parent, QString::fromLatin1(help_topic)), data_(data) {
    effect_choice = add_effect_choice_to_dialog(this, &data, last_effect, last_var);
}

MetaAnalysisSimpleStructureDialog::MetaAnalysisSimpleStructureDialog(const VantricData& data,
                                                                     const VantricCol* last_effect,
                                                                     const VantricCol* last_var, QWidget* parent)
    : MetaAnalysisSimpleStructureDialog(data, last_effect, last_var, parent, "Basic Meta-Analysis", "basic_analysis") {
    init_ui("Basic Meta-Analysis");
}

void MetaAnalysisSimpleStructureDialog::init_ui(const char* title) {
    const DialogFrame frame = add_dialog_frame(this, text(title));
    frame.panel_layout->addWidget(effect_choice.effect_label);
    frame.panel_layout->addWidget(effect_choice.effect_size_box);
    frame.panel_layout->addWidget(effect_choice.log_transform_box);
    frame.panel_layout->addWidget(effect_choice.variance_label);
    frame.panel_layout->addWidget(effect_choice.variance_box);
    add_structure_controls(frame.panel_layout);
    random_effects_box = new QCheckBox(text("Include Random Effects Variance?"), frame.panel);
    frame.panel_layout->addWidget(random_effects_box);
    setWindowTitle(text(title));
}

void MetaAnalysisSimpleStructureDialog::set_options(MetaAnalysisOptions& options) const {
    options.effect_data = effect_choice.effect_column();
    options.effect_vars = effect_choice.variance_column();
    options.random_effects = random_effects_box->isChecked();
    options.log_transformed = effect_choice.log_transform_box && effect_choice.log_transform_box->isChecked();
}

MetaAnalysisJackknifeDialog::MetaAnalysisJackknifeDialog(const VantricData& data, const VantricCol* last_effect,
                                                         const VantricCol* last_var, QWidget* parent)
    : MetaAnalysisSimpleStructureDialog(data, last_effect, last_var, parent, "Jackknife Meta-Analysis",
                                        "jackknife_analysis") {
    init_ui("Jackknife Meta-Analysis");
}

MetaAnalysisCumulativeStructureDialog::MetaAnalysisCumulativeStructureDialog(const VantricData& data,
                                                                             const VantricCol* last_effect,
                                                                             const VantricCol* last_var,
                                                                             QWidget* parent)
    : MetaAnalysisSimpleStructureDialog(data, last_effect, last_var, parent, "Cumulative Meta-Analysis",
                                        "cumulative_analysis") {
    init_ui("Cumulative Meta-Analysis");
}

void MetaAnalysisCumulativeStructureDialog::add_structure_controls(QVBoxLayout* layout) {
    order_box = new QComboBox(this);
    for (const std::string& label : data_.column_labels()) order_box->addItem(QString::fromStdString(label));
    layout->addWidget(new QLabel(text("Cumulative Order"), this));
    layout->addWidget(order_box);
}

void MetaAnalysisCumulativeStructureDialog::set_options(MetaAnalysisOptions& options) const {
    MetaAnalysisSimpleStructureDialog::set_options(options);
    const int index = order_box->currentIndex();
    options.cumulative_order = index >= 0 && index < data_.ncols() ? data_.col(index) : nullptr;
}

}  // namespace vantric
