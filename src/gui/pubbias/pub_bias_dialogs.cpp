#include "gui/pubbias/pub_bias_dialogs.h"

#include "core/data/table.h"
#include "core/settings/value_ranges.h"
#include "core/text/text.h"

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
#include <string>

namespace vantric {

namespace {

QString text(const char* key) {
    return QString::fromStdString(get_text(key));
}

QRadioButton* radio(const QString& label, QWidget* parent, const char* object_name) {
    auto* button = new QRadioButton(label, parent);
    button->setObjectName(QString::fromLatin1(object_name));
    return button;
}

QCheckBox* check_box(const char* key, QWidget* parent, const char* object_name) {
    auto* box = new QCheckBox(text(key), parent);
    box->setObjectName(QString::fromLatin1(object_name));
    return box;
}

}  // namespace

PubBiasTestDialog::PubBiasTestDialog(PubBiasOptions& options, QWidget* parent)
    : HelpDialog(parent, QStringLiteral("analyses")), options_(options) {
    init_ui();
}

void PubBiasTestDialog::init_ui() {
    const DialogFrame frame = add_dialog_frame(this, text("Choose an Analysis"), false);
    static constexpr std::array<const char*, 4> names = {"Funnel Plot", "Egger Regression", "Trim and Fill Analysis",
                                                         "Rank Correlation Analysis"};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const PubBiasTest test = BUTTON_TESTS[i];
        buttons[i] = new QPushButton(text(names[i]), frame.panel);
        // Enter must not run whichever test happens to hold the focus first.
        buttons[i]->setAutoDefault(false);
        connect(buttons[i], &QPushButton::clicked, this, [this, test] {
            options_.pub_bias_test = test;
            accept();
        });
        frame.panel_layout->addWidget(buttons[i]);
    }
    setWindowTitle(text("Publication Bias"));
}

PubBiasOptionsDialog::PubBiasOptionsDialog(const VantricData& data, const VantricCol* last_effect,
                                           const VantricCol* last_var, QWidget* parent, const char* help_topic,
                                           bool include_log)
    : HelpDialog(parent, QString::fromLatin1(help_topic)), data_(data) {
    effect_choice = add_effect_choice_to_dialog(this, &data, last_effect, last_var, include_log);
}

void PubBiasOptionsDialog::init_frame(const char* title, bool random_effects) {
    const DialogFrame frame = add_dialog_frame(this, text(title));
    panel_layout_ = frame.panel_layout;
    effect_choice.effect_size_box->setObjectName(QStringLiteral("effect_size_box"));
    effect_choice.variance_box->setObjectName(QStringLiteral("variance_box"));
    panel_layout_->addWidget(effect_choice.effect_label);
    panel_layout_->addWidget(effect_choice.effect_size_box);
    if (effect_choice.log_transform_box) {
        effect_choice.log_transform_box->setObjectName(QStringLiteral("log_transform_box"));
        panel_layout_->addWidget(effect_choice.log_transform_box);
    }
    panel_layout_->addWidget(effect_choice.variance_label);
    panel_layout_->addWidget(effect_choice.variance_box);
    if (random_effects) {
        random_effects_box = check_box("Include Random Effects Variance?", frame.panel, "random_effects_box");
        panel_layout_->addWidget(random_effects_box);
    }
    setWindowTitle(text(title));
}

void PubBiasOptionsDialog::add_below_frame(QWidget* widget) {
    // add_dialog_frame lays out title, panel and button row; the row stays last.
    auto* main_layout = static_cast<QVBoxLayout*>(layout());
    main_layout->insertWidget(main_layout->count() - 1, widget);
}

QComboBox* PubBiasOptionsDialog::add_column_box(QWidget* parent, const char* object_name) const {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(object_name));
    for (const std::string& column : data_.column_labels()) box->addItem(QString::fromStdString(column));
    return box;
}

VantricCol* PubBiasOptionsDialog::selected_column(const QComboBox* box) const {
    const int index = box ? box->currentIndex() : -1;
    return index >= 0 && index < data_.ncols() ? data_.col(index) : nullptr;
}

// ---- trim and fill ----

PubBiasTrimFillDialog::PubBiasTrimFillDialog(const VantricData& data, const VantricCol* last_effect,
                                             const VantricCol* last_var, QWidget* parent)
    : PubBiasOptionsDialog(data, last_effect, last_var, parent, "trim_fill", true) {
    init_frame("Trim and Fill Analysis", true);
    auto* group = new QGroupBox(text("Estimator of Missing Studies"), this);
    group->setObjectName(QStringLiteral("estimator_group"));
    auto* row = new QHBoxLayout(group);
    // The estimators' names are the published ones in every language.
    r0_button = radio(QStringLiteral("R0"), group, "r0_button");
    l0_button = radio(QStringLiteral("L0"), group, "l0_button");
    q0_button = radio(QStringLiteral("Q0"), group, "q0_button");
    l0_button->setChecked(true);
    for (QRadioButton* b : {r0_button, l0_button, q0_button}) row->addWidget(b);
    add_below_frame(group);
    graph_box = check_box("Graph Trim and Fill Funnel Plot", this, "graph_box");
    add_below_frame(graph_box);
}

void PubBiasTrimFillDialog::set_options(PubBiasOptions& options) const {
    options.effect_data = effect_choice.effect_column();
    options.effect_vars = effect_choice.variance_column();
    options.random_effects = random_effects_box->isChecked();
    options.log_transformed = effect_choice.log_transform_box->isChecked();
    options.create_graph = graph_box->isChecked();
    options.k_estimator = r0_button->isChecked()   ? TrimFillEstimator::R0
                          : q0_button->isChecked() ? TrimFillEstimator::Q0
                                                   : TrimFillEstimator::L0;
}

// ---- rank correlation ----

PubBiasRankCorrelationDialog::PubBiasRankCorrelationDialog(const VantricData& data, const VantricCol* last_effect,
                                                           const VantricCol* last_var, QWidget* parent)
    : PubBiasOptionsDialog(data, last_effect, last_var, parent, "rank_correlation", false) {
    init_frame("Rank Correlation Analysis", false);

    auto* with_group = new QGroupBox(text("Correlate Effect Size with"), this);
    with_group->setObjectName(QStringLiteral("correlate_group"));
    auto* with_layout = new QVBoxLayout(with_group);
    variance_button = radio(text("Variance"), with_group, "variance_button");
    sample_size_button = radio(text("Sample Size"), with_group, "sample_size_button");
    variance_button->setChecked(true);
    sample_size_box = add_column_box(with_group, "sample_size_box");
    with_layout->addWidget(variance_button);
    with_layout->addWidget(sample_size_button);
    with_layout->addWidget(sample_size_box);
    connect(sample_size_button, &QRadioButton::toggled, sample_size_box, &QWidget::setEnabled);
    sample_size_box->setEnabled(sample_size_button->isChecked());
    add_below_frame(with_group);

    auto* method_group = new QGroupBox(text("Rank Correlation Method"), this);
    method_group->setObjectName(QStringLiteral("method_group"));
    auto* method_layout = new QVBoxLayout(method_group);
    auto* method_row = new QHBoxLayout;
    // The statistics' own names, not looked up.
    tau_button = radio(QStringLiteral("Kendall's \u03c4"), method_group, "tau_button");
    rho_button = radio(QStringLiteral("Spearman's \u03c1"), method_group, "rho_button");
    tau_button->setChecked(true);
    method_row->addWidget(tau_button);
    method_row->addWidget(rho_button);
    method_layout->addLayout(method_row);
    iterations = std::make_unique<CheckedNumber>(nullptr, text("Number of Iterations"), QStringLiteral("999"),
                                                 CheckedNumber::Kind::integer, RESAMPLING_ITERATIONS.min,
                                                 RESAMPLING_ITERATIONS.max, 0, method_group);
    iterations->label->setObjectName(QStringLiteral("iterations_label"));
    iterations->box->setObjectName(QStringLiteral("iterations_box"));
    method_layout->addWidget(iterations->label);
    method_layout->addWidget(iterations->box);
    add_below_frame(method_group);
}

void PubBiasRankCorrelationDialog::accept() {
    if (validate_boxes({iterations.get()})) PubBiasOptionsDialog::accept();
}

void PubBiasRankCorrelationDialog::set_options(PubBiasOptions& options) const {
    options.effect_data = effect_choice.effect_column();
    options.effect_vars = effect_choice.variance_column();
    options.randomize_model = iterations->integer_value();
    options.cor_test =
        rho_button->isChecked() ? RankCorrelationMethod::spearman_rho : RankCorrelationMethod::kendall_tau;
    options.sample_size = sample_size_button->isChecked() ? selected_column(sample_size_box) : nullptr;
}

// ---- funnel plot ----

namespace {

// "standard-error" -> "standard_error_axis".
std::string axis_object_name(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '-', '_');
    return out + "_axis";
}

}  // namespace

PubBiasFunnelPlotDialog::PubBiasFunnelPlotDialog(const VantricData& data, const VantricCol* last_effect,
                                                 const VantricCol* last_var, QWidget* parent)
    : PubBiasOptionsDialog(data, last_effect, last_var, parent, "funnel_plot", false) {
    init_frame("Funnel Plot", false);
    sample_size_label = new QLabel(text("Sample Size"), this);
    sample_size_label->setObjectName(QStringLiteral("sample_size_label"));
    sample_size_box = add_column_box(this, "sample_size_box");
    panel_layout_->addWidget(sample_size_label);
    panel_layout_->addWidget(sample_size_box);

    auto* group = new QGroupBox(text("Correlate Effect Size with"), this);
    group->setObjectName(QStringLiteral("axis_group"));
    auto* axis_layout = new QVBoxLayout(group);
    for (std::size_t i = 0; i < FUNNEL_AXES.size(); ++i) {
        const ChoiceText& axis = FUNNEL_AXES.values[i];
        axis_buttons[i] = radio(text(std::string(axis.button).c_str()), group, axis_object_name(axis.name).c_str());
        axis_layout->addWidget(axis_buttons[i]);
    }
    axis_buttons[FUNNEL_AXES.index(FUNNEL_AXES.default_value)]->setChecked(true);
    add_below_frame(group);
    pseudo_ci_box = check_box("Include Pseudo-Confidence Limits", this, "pseudo_ci_box");
    contour_box = check_box("Include Contour Confidence Limits", this, "contour_box");
    sunset_box = check_box("Include Power/Sunset Coloration", this, "sunset_box");
    for (QCheckBox* box : {pseudo_ci_box, contour_box, sunset_box}) add_below_frame(box);

    const auto apply = [this](bool by_sample_size) {
        sample_size_label->setEnabled(by_sample_size);
        sample_size_box->setEnabled(by_sample_size);
        for (QCheckBox* box : {pseudo_ci_box, contour_box, sunset_box}) box->setEnabled(!by_sample_size);
    };
    connect(axis_buttons[0], &QRadioButton::toggled, this, apply);
    apply(axis_buttons[0]->isChecked());
}

void PubBiasFunnelPlotDialog::set_options(PubBiasOptions& options) const {
    options.effect_data = effect_choice.effect_column();
    options.effect_vars = effect_choice.variance_column();
    if (axis_buttons[0]->isChecked()) {
        // The overlays are drawn around a variance axis; a box ticked before switching to sample
        // sizes does not count.
        options.sample_size = selected_column(sample_size_box);
        options.funnel_y = FunnelAxis::sample_size;
        options.pseudo_ci = false;
        options.contour_ci = false;
        options.sunset_power = false;
        return;
    }
    options.sample_size = nullptr;
    for (std::size_t i = 1; i < FUNNEL_AXES.size(); ++i)
        if (axis_buttons[i]->isChecked()) options.funnel_y = FUNNEL_AXES.values[i].value;
    options.pseudo_ci = pseudo_ci_box->isChecked();
    options.contour_ci = contour_box->isChecked();
    options.sunset_power = sunset_box->isChecked();
}

// ---- Egger regression ----

PubBiasEggerDialog::PubBiasEggerDialog(const VantricData& data, const VantricCol* last_effect,
                                       const VantricCol* last_var, QWidget* parent)
    : PubBiasOptionsDialog(data, last_effect, last_var, parent, "egger_regression", false) {
    init_frame("Egger Regression", true);
    graph_box = check_box("Graph Regression", this, "graph_box");
    add_below_frame(graph_box);
}

void PubBiasEggerDialog::set_options(PubBiasOptions& options) const {
    options.effect_data = effect_choice.effect_column();
    options.effect_vars = effect_choice.variance_column();
    options.random_effects = random_effects_box->isChecked();
    options.create_graph = graph_box->isChecked();
}

}  // namespace vantric
