#include "gui/analysis/extra_dialogs.h"

#include "core/analysis/analysis_descriptors.h"
#include "core/settings/value_ranges.h"
#include "core/text/text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vantric {

namespace {

QString text(const char* key) {
    return QString::fromStdString(get_text(key));
}

}  // namespace

MetaAnalysisExtraDialog::MetaAnalysisExtraDialog(QWidget* parent, Structure structure, const char* help_topic)
    : AnalysisOptionsDialog(parent, QString::fromLatin1(help_topic)), structure_(structure) {}

void MetaAnalysisExtraDialog::init_ui(const char* window_title, const char* graph_text) {
    const AnalysisDescriptor& row = analysis_descriptor(structure_);
    const DialogFrame frame = add_dialog_frame(this, text("Additional Options"));
    resampling = add_resampling_options_to_dialog(this, row.takes(AnalysisOption::randomize_model));
    frame.panel_layout->addWidget(resampling.group);
    add_extra_controls(frame.panel_layout);
    if (row.takes(AnalysisOption::graph) && graph_text) {
        graph_box = new QCheckBox(text(graph_text), frame.panel);
        graph_box->setObjectName(QStringLiteral("graph_box"));
        frame.panel_layout->addWidget(graph_box);
    }
    setWindowTitle(text(window_title));
}

std::vector<CheckedNumber*> MetaAnalysisExtraDialog::number_boxes() const {
    std::vector<CheckedNumber*> boxes{resampling.bootstrap.get()};
    if (resampling.randomization) boxes.push_back(resampling.randomization.get());
    return boxes;
}

void MetaAnalysisExtraDialog::accept() {
    if (validate_boxes(number_boxes())) AnalysisOptionsDialog::accept();
}

void MetaAnalysisExtraDialog::set_options(MetaAnalysisOptions& options) const {
    options.bootstrap_mean = resampling.bootstrap->integer_value();
    if (resampling.randomization) options.randomize_model = resampling.randomization->integer_value();
    options.create_graph = graph_box && graph_box->isChecked();
}

MetaAnalysisSimpleStructureExtraDialog::MetaAnalysisSimpleStructureExtraDialog(QWidget* parent)
    : MetaAnalysisExtraDialog(parent, SIMPLE_MA, "basic_analysis") {
    init_ui("Basic Meta-Analysis", "Graph Effect Sizes and Mean (Forest Plot)");
}

void MetaAnalysisSimpleStructureExtraDialog::add_extra_controls(QVBoxLayout* layout) {
    auto* group = new QGroupBox(text("Failsafe Tests"), this);
    auto* grid = new QGridLayout(group);
    using Kind = CheckedNumber::Kind;
    // The three check-box texts and the "alpha" labels are fixed English, as in the published
    // method names.
    const auto add = [&](int row, const char* check_text, const QString& label, const char* start,
                         const RealRange& range) {
        auto* check = new QCheckBox(QString::fromLatin1(check_text), group);
        auto number = std::make_unique<CheckedNumber>(check, label, QString::fromLatin1(start), Kind::real, range.min,
                                                      range.max, range.decimals, group);
        grid->addWidget(check, row, 0, 1, 2);
        grid->addWidget(number->label, row + 1, 0);
        grid->addWidget(number->box, row + 1, 1);
        return number;
    };
    dovrin = add(0, "Dovrin Failsafe Calculation", QStringLiteral("alpha"), "0.05", FAILSAFE_ALPHA);
    rosenthal = add(2, "Rosenthal Failsafe Calculation", QStringLiteral("alpha"), "0.05", FAILSAFE_ALPHA);
    orwin = add(4, "Orwin Failsafe Calculation", text("minimal effect size"), "0.20", ORWIN_MINIMAL_EFFECT);
    layout->addWidget(group);
}

std::vector<CheckedNumber*> MetaAnalysisSimpleStructureExtraDialog::number_boxes() const {
    std::vector<CheckedNumber*> boxes = MetaAnalysisExtraDialog::number_boxes();
    boxes.insert(boxes.end(), {dovrin.get(), rosenthal.get(), orwin.get()});
    return boxes;
}

void MetaAnalysisSimpleStructureExtraDialog::set_options(MetaAnalysisOptions& options) const {
    MetaAnalysisExtraDialog::set_options(options);
    options.dovrin_failsafe = dovrin->real_value();
    options.rosenthal_failsafe = rosenthal->real_value();
    options.orwin_failsafe = orwin->real_value();
}

MetaAnalysisJackknifeExtraDialog::MetaAnalysisJackknifeExtraDialog(QWidget* parent)
    : MetaAnalysisExtraDialog(parent, JACKKNIFE, "jackknife_analysis") {
    init_ui("Jackknife Meta-Analysis", "Graph Jackknife Means (Forest Plot)");
}

MetaAnalysisCumulativeStructureExtraDialog::MetaAnalysisCumulativeStructureExtraDialog(QWidget* parent)
    : MetaAnalysisExtraDialog(parent, CUMULATIVE_MA, "cumulative_analysis") {
    init_ui("Cumulative Meta-Analysis", "Graph Cumulative Mean Effect (Forest Plot)");
}

MetaAnalysisGroupStructureExtraDialog::MetaAnalysisGroupStructureExtraDialog(QWidget* parent)
    : MetaAnalysisExtraDialog(parent, GROUPED_MA, "grouped_analysis") {
    init_ui("Grouped Meta-Analysis", "Graph Mean Effect Sizes (Forest Plot)");
}

MetaAnalysisLinearStructureExtraDialog::MetaAnalysisLinearStructureExtraDialog(QWidget* parent)
    : MetaAnalysisExtraDialog(parent, REGRESSION_MA, "linear_analysis") {
    init_ui("Linear Meta-Regression Analysis", "Graph Regression");
}

MetaAnalysisComplexStructureExtraDialog::MetaAnalysisComplexStructureExtraDialog(QWidget* parent)
    : MetaAnalysisExtraDialog(parent, COMPLEX_MA, "glm_analysis") {
    init_ui("Complex/GLM Meta-Analysis");
}

MetaAnalysisNestedStructureExtraDialog::MetaAnalysisNestedStructureExtraDialog(QWidget* parent)
    : MetaAnalysisExtraDialog(parent, NESTED_MA, "nested_analysis") {
    init_ui("Nested Group Analysis", "Graph Mean Effect Sizes (Forest Plot)");
}

MetaAnalysisPhylogeneticStructureExtraDialog::MetaAnalysisPhylogeneticStructureExtraDialog(QWidget* parent)
    : AnalysisOptionsDialog(parent, QStringLiteral("phylogenetic_glm")) {
    const DialogFrame frame = add_dialog_frame(this, text("Additional Options"));
    resampling_group = new QGroupBox(text("Resampling Procedures"), frame.panel);
    resampling_group->setObjectName(QStringLiteral("resampling_group"));
    auto* layout = new QVBoxLayout(resampling_group);
    const auto add = [&](const char* check_text, const QString& name) {
        auto* check = new QCheckBox(text(check_text), resampling_group);
        auto number = std::make_unique<CheckedNumber>(check, text("Number of Iterations"), QStringLiteral("999"),
                                                      CheckedNumber::Kind::integer, RESAMPLING_ITERATIONS.min,
                                                      RESAMPLING_ITERATIONS.max, 0, resampling_group);
        check->setObjectName(name + QStringLiteral("_check"));
        number->box->setObjectName(name + QStringLiteral("_iterations"));
        layout->addWidget(check);
        layout->addWidget(number->label);
        layout->addWidget(number->box);
        return number;
    };
    randomize_model = add("Randomization Test for Model Structure", QStringLiteral("randomization"));
    randomize_phylogeny = add("Randomization Test for Phylogenetic Structure", QStringLiteral("phylogeny"));
    frame.panel_layout->addWidget(resampling_group);
    setWindowTitle(text("Phylogenetic GLM Meta-Analysis"));
}

void MetaAnalysisPhylogeneticStructureExtraDialog::accept() {
    if (validate_boxes({randomize_model.get(), randomize_phylogeny.get()})) AnalysisOptionsDialog::accept();
}

void MetaAnalysisPhylogeneticStructureExtraDialog::set_options(MetaAnalysisOptions& options) const {
    options.bootstrap_mean.reset();
    options.randomize_model = randomize_model->integer_value();
    options.randomize_phylogeny = randomize_phylogeny->integer_value();
}

}  // namespace vantric
