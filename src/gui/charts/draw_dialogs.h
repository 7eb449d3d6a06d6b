#pragma once
// The Draw menu's dialogs: which columns (and, for the histogram, bins and weighting) a chart of
// the table uses. Each shows a title over a sunken panel of controls and the OK, Cancel and Help
// row; values in, values out, nothing kept after it closes.

#include "gui/analysis/dialog_pieces.h"
#include "gui/shell/buttons.h"
#include "gui/shell/widgets.h"

#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QVBoxLayout;

namespace vantric {

struct LastEffectColumns;
class VantricCol;
class VantricData;

// The frame every Draw dialog shares: title label, window title, panel and buttons.
class DrawDialog : public HelpDialog {
    Q_OBJECT
protected:
    DrawDialog(const VantricData& data, QWidget* parent, const char* help_topic);
    // Lays out the title, the panel (returned through panel_layout_) and the button row.
    void init_frame(const char* title);
    // The column a combo box of all column labels (table order) has selected, or null.
    VantricCol* selected_column(const QComboBox* box) const;

    const VantricData& data_;
    QVBoxLayout* panel_layout_ = nullptr;
};

class MetaAnalysisDrawScatterDialog : public DrawDialog {
    Q_OBJECT
public:
    explicit MetaAnalysisDrawScatterDialog(const VantricData& data, QWidget* parent = nullptr);
    VantricCol* x_column() const { return selected_column(x_box); }
    VantricCol* y_column() const { return selected_column(y_box); }

    QComboBox* x_box = nullptr;  // "Data for X-axis", starting at the first column
    QComboBox* y_box = nullptr;  // "Data for Y-axis"
};

// The normal quantile, radial and forest dialogs: the shared effect-size and variance choice, with
// the "Log Transformed Measure" box for the radial plot only.
class DrawEffectDialog : public DrawDialog {
    Q_OBJECT
public:
    EffectChoice effect_choice;

protected:
    DrawEffectDialog(const VantricData& data, const LastEffectColumns& last, QWidget* parent, const char* help_topic,
                     const char* title, bool include_log);
};

class MetaAnalysisDrawNormalQuantileDialog : public DrawEffectDialog {
    Q_OBJECT
public:
    MetaAnalysisDrawNormalQuantileDialog(const VantricData& data, const LastEffectColumns& last,
                                         QWidget* parent = nullptr);
};

class MetaAnalysisDrawRadialDialog : public DrawEffectDialog {
    Q_OBJECT
public:
    MetaAnalysisDrawRadialDialog(const VantricData& data, const LastEffectColumns& last, QWidget* parent = nullptr);
};

class MetaAnalysisDrawForestDialog : public DrawEffectDialog {
    Q_OBJECT
public:
    MetaAnalysisDrawForestDialog(const VantricData& data, const LastEffectColumns& last, QWidget* parent = nullptr);
};

// The weight list is enabled only while a weighting is chosen. OK refuses a bin count that is
// empty or outside 1 to 1000 (the box is marked and the dialog stays open).
class MetaAnalysisDrawHistogramDialog : public DrawDialog {
    Q_OBJECT
public:
    MetaAnalysisDrawHistogramDialog(const VantricData& data, const LastEffectColumns& last, QWidget* parent = nullptr);
    void accept() override;

    VantricCol* effect_column() const { return effect_choice.effect_column(); }
    // The weight column, null under "No Weighting".
    VantricCol* weight_column() const;
    // WEIGHT_NONE, WEIGHT_INVVAR or WEIGHT_N.
    int weighting() const;
    // The bin count (after a successful accept).
    int bin_count() const;

    // effect_size_box is the "Effect Size" list, variance_box the weight list.
    EffectChoice effect_choice;
    std::unique_ptr<CheckedNumber> bins;
    QGroupBox* weighting_group = nullptr;
    QRadioButton* no_weighting_button = nullptr;
    QRadioButton* inverse_variance_button = nullptr;
    QRadioButton* sample_size_button = nullptr;
};

}  // namespace vantric
