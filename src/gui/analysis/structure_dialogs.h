#pragma once
// The structure-choice dialog and the structure dialogs: which analysis, which effect and
// variance columns, which structure columns, which model.

#include "core/analysis/analysis_options.h"
#include "gui/shell/buttons.h"
#include "gui/shell/widgets.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vantric {

class Node;
class VantricCol;
class VantricData;

// One button per analysis row, in the rows' order; a click writes its structure into the record
// and accepts. A structure that reads a tree needs a loaded one.
class MetaAnalysisStructureDialog : public HelpDialog {
    Q_OBJECT
public:
    MetaAnalysisStructureDialog(MetaAnalysisOptions& options, const Node* tree, QWidget* parent = nullptr);

    std::vector<QPushButton*> buttons;  // in the order of analysis_descriptors()

private:
    MetaAnalysisOptions& options_;
};

// What the dispatcher asks of every structure and extra dialog once accepted.
class AnalysisOptionsDialog : public HelpDialog {
    Q_OBJECT
public:
    using HelpDialog::HelpDialog;
    virtual void set_options(MetaAnalysisOptions& options) const = 0;
};

// The basic structure dialog, model of the others: effect choice and the random-effects box
// (absent where the structure takes no random-effects model). Under the box, where the structure
// takes them, the between-study variance estimator and the Knapp-Hartung and prediction-interval
// boxes, usable only while random effects are ticked.
class MetaAnalysisSimpleStructureDialog : public AnalysisOptionsDialog {
    Q_OBJECT
public:
    MetaAnalysisSimpleStructureDialog(const VantricData& data, const VantricCol* last_effect,
                                      const VantricCol* last_var, QWidget* parent = nullptr);
    void set_options(MetaAnalysisOptions& options) const override;

    EffectChoice effect_choice;
    QCheckBox* random_effects_box = nullptr;  // null for the nested structure
    // Null where the structure takes no estimator choice (nested, phylogenetic).
    QLabel* tau2_method_label = nullptr;
    QComboBox* tau2_method_box = nullptr;
    QCheckBox* knapp_hartung_box = nullptr;
    QCheckBox* prediction_interval_box = nullptr;

protected:
    // Builds the effect choice; init_ui lays out the frame, calling add_structure_controls
    // between the effect choice and the random-effects box.
    MetaAnalysisSimpleStructureDialog(const VantricData& data, const VantricCol* last_effect,
                                      const VantricCol* last_var, QWidget* parent, Structure structure,
                                      const char* help_topic);
    void init_ui(const char* title);
    // The estimator choice and the two boxes under the random-effects box.
    void add_tau2_controls(QWidget* panel, QVBoxLayout* layout);
    virtual void add_structure_controls(QVBoxLayout* /*layout*/) {}
    // The column selected in a box filled with every column label, or null.
    VantricCol* selected_column(const QComboBox* box) const;
    const VantricData& data_;
    const Structure structure_;
};

class MetaAnalysisJackknifeDialog : public MetaAnalysisSimpleStructureDialog {
    Q_OBJECT
public:
    MetaAnalysisJackknifeDialog(const VantricData& data, const VantricCol* last_effect, const VantricCol* last_var,
                                QWidget* parent = nullptr);
};

class MetaAnalysisCumulativeStructureDialog : public MetaAnalysisSimpleStructureDialog {
    Q_OBJECT
public:
    MetaAnalysisCumulativeStructureDialog(const VantricData& data, const VantricCol* last_effect,
                                          const VantricCol* last_var, QWidget* parent = nullptr);
    void set_options(MetaAnalysisOptions& options) const override;

    QComboBox* order_box = nullptr;

protected:
    void add_structure_controls(QVBoxLayout* layout) override;
};

class MetaAnalysisGroupedStructureDialog : public MetaAnalysisSimpleStructureDialog {
    Q_OBJECT
public:
    MetaAnalysisGroupedStructureDialog(const VantricData& data, const VantricCol* last_effect,
                                       const VantricCol* last_var, QWidget* parent = nullptr);
    void set_options(MetaAnalysisOptions& options) const override;

    QComboBox* groups_box = nullptr;

protected:
    void add_structure_controls(QVBoxLayout* layout) override;
};

class MetaAnalysisLinearStructureDialog : public MetaAnalysisSimpleStructureDialog {
    Q_OBJECT
public:
    MetaAnalysisLinearStructureDialog(const VantricData& data, const VantricCol* last_effect,
                                      const VantricCol* last_var, QWidget* parent = nullptr);
    void set_options(MetaAnalysisOptions& options) const override;

    QComboBox* independent_variable_box = nullptr;

protected:
    void add_structure_controls(QVBoxLayout* layout) override;
};

// Categorical and continuous predictors arranged by dragging columns out of "Unused". OK refuses
// the effect column as a predictor (a warning; the dialog stays as it was).
class MetaAnalysisComplexStructureDialog : public MetaAnalysisSimpleStructureDialog {
    Q_OBJECT
public:
    MetaAnalysisComplexStructureDialog(const VantricData& data, const VantricCol* last_effect,
                                       const VantricCol* last_var, QWidget* parent = nullptr);
    void set_options(MetaAnalysisOptions& options) const override;
    void accept() override;

    DragDropList* unused_list = nullptr;
    DragDropList* categorical_list = nullptr;
    DragDropList* continuous_list = nullptr;

protected:
    void add_structure_controls(QVBoxLayout* layout) override;
};

// The GLM's predictor lists under an upper row of the effect choice (left) and the tip-name
// column with the random-effects box (right). OK refuses the effect column as a predictor, as the
// GLM dialog does.
class MetaAnalysisPhylogeneticStructureDialog : public MetaAnalysisSimpleStructureDialog {
    Q_OBJECT
public:
    MetaAnalysisPhylogeneticStructureDialog(const VantricData& data, const VantricCol* last_effect,
                                            const VantricCol* last_var, QWidget* parent = nullptr);
    void set_options(MetaAnalysisOptions& options) const override;
    void accept() override;

    QComboBox* tip_names_box = nullptr;
    DragDropList* unused_list = nullptr;
    DragDropList* categorical_list = nullptr;
    DragDropList* continuous_list = nullptr;

private:
    void init_phylogenetic_ui();
};

// Nesting levels arranged top to bottom by dragging columns out of "Unused"; fixed effects only.
// OK asks for at least two levels, then refuses the effect column among them.
class MetaAnalysisNestedStructureDialog : public MetaAnalysisSimpleStructureDialog {
    Q_OBJECT
public:
    MetaAnalysisNestedStructureDialog(const VantricData& data, const VantricCol* last_effect,
                                      const VantricCol* last_var, QWidget* parent = nullptr);
    void set_options(MetaAnalysisOptions& options) const override;
    void accept() override;

    DragDropList* unused_list = nullptr;
    DragDropList* nested_list = nullptr;

protected:
    void add_structure_controls(QVBoxLayout* layout) override;
};

}  // namespace vantric
