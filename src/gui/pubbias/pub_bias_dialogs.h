#pragma once
// The publication-bias dialogs: which test, then that test's columns and choices.

#include "core/pubbias/pub_bias_options.h"
#include "gui/analysis/dialog_pieces.h"
#include "gui/shell/buttons.h"
#include "gui/shell/widgets.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vantric {

class VantricCol;
class VantricData;

// Four buttons, one per test; a click writes its code into the record and accepts.
class PubBiasTestDialog : public HelpDialog {
    Q_OBJECT
public:
    explicit PubBiasTestDialog(PubBiasOptions& options, QWidget* parent = nullptr);

    // In button order, top to bottom.
    static constexpr std::array<PubBiasTest, 4> BUTTON_TESTS = {FUNNEL, EGGER, TRIM_FILL, RANKCOR};
    std::array<QPushButton*, 4> buttons{};

private:
    void init_ui();
    PubBiasOptions& options_;
};

// What the command asks of every test dialog once accepted. Each dialog shows the effect choice
// (pre-selecting the remembered columns) in a sunken panel under its title.
class PubBiasOptionsDialog : public HelpDialog {
    Q_OBJECT
public:
    virtual void set_options(PubBiasOptions& options) const = 0;

    EffectChoice effect_choice;
    QCheckBox* random_effects_box = nullptr;  // trim and fill, Egger

protected:
    PubBiasOptionsDialog(const VantricData& data, const VantricCol* last_effect, const VantricCol* last_var,
                         QWidget* parent, const char* help_topic, bool include_log);
    // Title label and window title, the panel with the effect choice (and the random-effects box
    // when asked for) and the button row.
    void init_frame(const char* title, bool random_effects);
    // Places a group or check box below the panel, above the button row, after those placed before.
    void add_below_frame(QWidget* widget);
    // A drop-down list of every column label, table order, the first selected.
    QComboBox* add_column_box(QWidget* parent, const char* object_name) const;
    VantricCol* selected_column(const QComboBox* box) const;
    // The panel's layout, for controls that belong inside it.
    QVBoxLayout* panel_layout_ = nullptr;

private:
    const VantricData& data_;
};

class PubBiasTrimFillDialog : public PubBiasOptionsDialog {
    Q_OBJECT
public:
    PubBiasTrimFillDialog(const VantricData& data, const VantricCol* last_effect, const VantricCol* last_var,
                          QWidget* parent = nullptr);
    void set_options(PubBiasOptions& options) const override;

    QRadioButton* r0_button = nullptr;
    QRadioButton* l0_button = nullptr;
    QRadioButton* q0_button = nullptr;
    QCheckBox* graph_box = nullptr;
};

// The iteration box always counts; OK refuses an entry that is empty, incomplete or out of range
// (the box is marked and the dialog stays open).
class PubBiasRankCorrelationDialog : public PubBiasOptionsDialog {
    Q_OBJECT
public:
    PubBiasRankCorrelationDialog(const VantricData& data, const VantricCol* last_effect, const VantricCol* last_var,
                                 QWidget* parent = nullptr);
    void set_options(PubBiasOptions& options) const override;
    void accept() override;

    QRadioButton* variance_button = nullptr;
    QRadioButton* sample_size_button = nullptr;
    QComboBox* sample_size_box = nullptr;  // enabled only while "Sample Size" is chosen
    QRadioButton* tau_button = nullptr;
    QRadioButton* rho_button = nullptr;
    std::unique_ptr<CheckedNumber> iterations;
};

// Choosing the "Sample Size" axis enables the sample-size list and disables the three overlays,
// which need a variance axis; any other axis does the reverse.
class PubBiasFunnelPlotDialog : public PubBiasOptionsDialog {
    Q_OBJECT
public:
    PubBiasFunnelPlotDialog(const VantricData& data, const VantricCol* last_effect, const VantricCol* last_var,
                            QWidget* parent = nullptr);
    void set_options(PubBiasOptions& options) const override;

    QLabel* sample_size_label = nullptr;
    QComboBox* sample_size_box = nullptr;
    // In order: sample size, variance, inverse variance, standard error, precision.
    std::array<QRadioButton*, 5> axis_buttons{};
    QCheckBox* pseudo_ci_box = nullptr;
    QCheckBox* contour_box = nullptr;
    QCheckBox* sunset_box = nullptr;
};

class PubBiasEggerDialog : public PubBiasOptionsDialog {
    Q_OBJECT
public:
    PubBiasEggerDialog(const VantricData& data, const VantricCol* last_effect, const VantricCol* last_var,
                       QWidget* parent = nullptr);
    void set_options(PubBiasOptions& options) const override;

    QCheckBox* graph_box = nullptr;
};

}  // namespace vantric
