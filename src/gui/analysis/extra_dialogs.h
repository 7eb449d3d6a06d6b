#pragma once
// The extra dialogs: resampling, fail-safe tests (basic analysis only) and whether to draw a chart.
// OK refuses a ticked number box whose entry is incomplete or out of range: the box is marked and
// the dialog stays open.

#include "gui/analysis/dialog_pieces.h"
#include "gui/analysis/structure_dialogs.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QVBoxLayout;

namespace vantric {

class MetaAnalysisExtraDialog : public AnalysisOptionsDialog {
    Q_OBJECT
public:
    // Writes `bootstrap_mean`, `randomize_model` and `create_graph` (false without a graph box).
    void set_options(MetaAnalysisOptions& options) const override;
    void accept() override;

    ResamplingGroup resampling;
    QCheckBox* graph_box = nullptr;  // null where the structure draws no chart

protected:
    MetaAnalysisExtraDialog(QWidget* parent, Structure structure, const char* help_topic);
    // Title "Additional Options", then the resampling group (with the randomization test where
    // the structure takes one), `extra` controls, and the graph box where it draws a chart.
    void init_ui(const char* window_title, const char* graph_text = nullptr);
    virtual void add_extra_controls(QVBoxLayout* /*layout*/) {}
    virtual std::vector<CheckedNumber*> number_boxes() const;
    const Structure structure_;
};

class MetaAnalysisSimpleStructureExtraDialog : public MetaAnalysisExtraDialog {
    Q_OBJECT
public:
    explicit MetaAnalysisSimpleStructureExtraDialog(QWidget* parent = nullptr);
    // Also the three fail-safe fields.
    void set_options(MetaAnalysisOptions& options) const override;

    std::unique_ptr<CheckedNumber> dovrin;
    std::unique_ptr<CheckedNumber> rosenthal;
    std::unique_ptr<CheckedNumber> orwin;

protected:
    void add_extra_controls(QVBoxLayout* layout) override;
    std::vector<CheckedNumber*> number_boxes() const override;
};

class MetaAnalysisJackknifeExtraDialog : public MetaAnalysisExtraDialog {
    Q_OBJECT
public:
    explicit MetaAnalysisJackknifeExtraDialog(QWidget* parent = nullptr);
};

class MetaAnalysisCumulativeStructureExtraDialog : public MetaAnalysisExtraDialog {
    Q_OBJECT
public:
    explicit MetaAnalysisCumulativeStructureExtraDialog(QWidget* parent = nullptr);
};

class MetaAnalysisGroupStructureExtraDialog : public MetaAnalysisExtraDialog {
    Q_OBJECT
public:
    explicit MetaAnalysisGroupStructureExtraDialog(QWidget* parent = nullptr);
};

class MetaAnalysisLinearStructureExtraDialog : public MetaAnalysisExtraDialog {
    Q_OBJECT
public:
    explicit MetaAnalysisLinearStructureExtraDialog(QWidget* parent = nullptr);
};

// No graph box: a GLM run draws no chart.
class MetaAnalysisComplexStructureExtraDialog : public MetaAnalysisExtraDialog {
    Q_OBJECT
public:
    explicit MetaAnalysisComplexStructureExtraDialog(QWidget* parent = nullptr);
};

class MetaAnalysisNestedStructureExtraDialog : public MetaAnalysisExtraDialog {
    Q_OBJECT
public:
    explicit MetaAnalysisNestedStructureExtraDialog(QWidget* parent = nullptr);
};

// Its own "Resampling Procedures": the two randomization tests the report announces (neither is
// run), no bootstrap and no graph box.
class MetaAnalysisPhylogeneticStructureExtraDialog : public AnalysisOptionsDialog {
    Q_OBJECT
public:
    explicit MetaAnalysisPhylogeneticStructureExtraDialog(QWidget* parent = nullptr);
    // Writes `randomize_model` and `randomize_phylogeny`; `bootstrap_mean` stays absent.
    void set_options(MetaAnalysisOptions& options) const override;
    void accept() override;

    QGroupBox* resampling_group = nullptr;
    std::unique_ptr<CheckedNumber> randomize_model;
    std::unique_ptr<CheckedNumber> randomize_phylogeny;
};

}  // namespace vantric
