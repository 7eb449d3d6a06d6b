#pragma once
// Captions of the six forest-plot chart types. Each is put together from shared pieces: what the
// line of no effect looks like, how means are drawn, and (for analyses) medians and bootstrap limits.

#include <optional>
#include <string>

#include "core/charts/chart_caption.h"
#include "core/charts/chart_data.h"
#include "core/charts/chart_elements.h"

namespace vantric {

class ForestPlotBaseCaption : public ChartCaption {
public:
    std::string e_label;
    double alpha = 0.05;
    std::optional<long long> bootstrap_n;
    bool normal_ci = true;
    const LineData* no_effect = nullptr;
    const ScatterData* means = nullptr;
    const ScatterData* medians = nullptr;
    const ScatterData* boot = nullptr;
    const ScatterData* bias = nullptr;
    // The journal layout: study squares sized by weight (`means`), summary diamonds, an estimate
    // column and perhaps a weight column.
    bool journal = false;
    const ForestDiamondData* summaries = nullptr;
    ForestWeights weight_kind = ForestWeights::none;
    bool weight_column = false;
    const ForestCIData* prediction = nullptr;       // the line through the overall diamond
    const ForestCIData* row_predictions = nullptr;  // each row's prediction interval (standard layout)

protected:
    std::string base_forest_plot_caption(ColorNameSpace space) const;
    std::string mid_forest_plot_caption(ColorNameSpace space) const;
    std::string extra_forest_plot_caption(ColorNameSpace space) const;
    // The journal layout's sentences on the squares, the diamonds and the columns.
    std::string journal_study_caption(ColorNameSpace space) const;
    // With the prediction interval's sentence when the layout draws one.
    std::string journal_summary_caption(ColorNameSpace space) const;
    std::string journal_columns_caption() const;
    std::string summary_rows_caption(ColorNameSpace space) const;
};

class ForestPlotCaption final : public ForestPlotBaseCaption {
public:
    std::string text(ColorNameSpace space) const override;
};

class BasicAnalysisCaption final : public ForestPlotBaseCaption {
public:
    std::string text(ColorNameSpace space) const override;
};

class GroupedAnalysisCaption final : public ForestPlotBaseCaption {
public:
    std::string text(ColorNameSpace space) const override;
    std::string group_label;
};

class NestedAnalysisCaption final : public ForestPlotBaseCaption {
public:
    std::string text(ColorNameSpace space) const override;
};

class CumulativeAnalysisCaption final : public ForestPlotBaseCaption {
public:
    std::string text(ColorNameSpace space) const override;
    std::string order_label;
};

class JackknifeAnalysisCaption final : public ForestPlotBaseCaption {
public:
    std::string text(ColorNameSpace space) const override;
};

class MultilevelAnalysisCaption final : public ForestPlotBaseCaption {
public:
    std::string text(ColorNameSpace space) const override;
};

}  // namespace vantric
