#pragma once
// The extra dialog of an analysis row: the choices the row takes beyond its structure and model
// (resampling, fail-safe tests, whether to draw the chart), one group box per group of choices,
// then the graph box where the row draws a chart.
// OK refuses a ticked number box whose entry is incomplete or out of range (the box is marked),
// then checks the choices with the rest of the run's record (check_choices); a problem with one
// of this dialog's choices is warned about and the dialog stays open.

#include "core/analysis/analysis_descriptors.h"
#include "gui/analysis/dialog_pieces.h"
#include "gui/shell/buttons.h"

#include <memory>
#include <string_view>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLayout;

namespace vantric {

class DialogMemory;

class AnalysisExtraDialog : public HelpDialog {
    Q_OBJECT
public:
    // `record` is the run's record, which the structure dialog fills before this dialog is shown;
    // without one, this dialog's choices are checked against the row alone.
    explicit AnalysisExtraDialog(const AnalysisDescriptor& row, const MetaAnalysisOptions* record = nullptr,
                                 QWidget* parent = nullptr);

    const AnalysisDescriptor& row() const { return row_; }
    // Writes every choice of the extra dialogs: what this row does not offer is cleared.
    void set_options(MetaAnalysisOptions& options) const;
    void accept() override;

    // The iteration counts last accepted for this row (under "analysis <row name>"), each in its
    // box; a count outside the box's range is left out. Whether a resampling was ticked is not
    // remembered: every run asks for its own.
    void restore(const DialogMemory& memory);
    void remember(DialogMemory& memory) const;

    // The check box and number box of a choice this dialog shows; null otherwise.
    CheckedNumber* number(AnalysisOption option) const;
    // The group box of a `dialog_group` ("Resampling Procedures"); null when none is shown.
    QGroupBox* group(std::string_view dialog_group) const;

    QCheckBox* graph_box = nullptr;  // null where the row draws no chart

private:
    struct NumberControl {
        const OptionDescriptor* option = nullptr;
        std::unique_ptr<CheckedNumber> number;
    };
    struct FlagControl {
        const OptionDescriptor* option = nullptr;
        QCheckBox* check = nullptr;
    };
    struct Group {
        std::string_view key;
        QGroupBox* box = nullptr;
        QLayout* layout = nullptr;
        int rows = 0;  // grid rows used so far
    };

    Group& group_for(const OptionDescriptor& option, QWidget* panel, QLayout* panel_layout);

    const AnalysisDescriptor& row_;
    const MetaAnalysisOptions* record_;
    std::vector<NumberControl> numbers_;
    std::vector<FlagControl> flags_;
    std::vector<Group> groups_;
};

}  // namespace vantric
