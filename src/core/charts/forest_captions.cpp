#include "core/charts/forest_captions.h"

#include <memory>

#include "core/charts/colors.h"
#include "core/charts/forest_citation.h"
#include "core/report/output_block.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {
namespace {

// Captions are asked for text only after the builder filled in every reference; an absent element
// still must not crash the caption box, so it reads as empty words.
std::string style_of(const ScatterData* element, ColorNameSpace space) {
    return element ? element->style_text(space) : std::string();
}
std::string style_of(const LineData* element, ColorNameSpace space) {
    return element ? element->style_text(space) : std::string();
}

}  // namespace

// Captions are HTML (the bootstrap caption ends in a reference list); the column labels come from
// the user's file and are escaped so that they read as text.
std::string ForestPlotBaseCaption::base_forest_plot_caption(ColorNameSpace space) const {
    return format_text(get_text("forest_plot_common_caption1"), {html_escape(e_label), style_of(no_effect, space)});
}

// The confidence level is passed as 1 - alpha, so alpha 0.05 arrives as 0.95.
std::string ForestPlotBaseCaption::mid_forest_plot_caption(ColorNameSpace space) const {
    return format_text(get_text("mid_forest_plot_caption"),
                       {style_of(means, space), 1.0 - alpha, get_text(normal_ci ? "normal_ci_dist" : "t_ci_dist")});
}

// Medians and bootstrap are independent additions, and with neither the result is empty. The
// callers append this piece last, because its reference list has to close the caption.
std::string ForestPlotBaseCaption::extra_forest_plot_caption(ColorNameSpace space) const {
    std::string text;
    if (medians != nullptr) text += format_text(get_text("forest_plot_median_caption"), {style_of(medians, space)});
    // A set bootstrap_n alone decides that the bootstrap is described; boot and bias only supply
    // styles and may be null.
    if (bootstrap_n) {
        const ForestBootstrapCitation citation = forest_bootstrap_citation();
        text += format_text(get_text("bootstrap_caption"),
                            {*bootstrap_n, citation.short_citation, style_of(boot, space), style_of(bias, space)});
        text += citation.reference_list;
    }
    return text;
}

// The journal layout describes what it draws instead: squares for the studies (when it has
// study rows), diamonds for the means, and its columns.
std::string ForestPlotBaseCaption::journal_study_caption(ColorNameSpace space) const {
    // Without a means element there are no study rows to describe, so the sentence is dropped.
    if (means == nullptr) return {};
    // Must come before the choice below, which would word any kind other than analysis as inverse
    // variance.
    if (weight_kind == ForestWeights::none)
        return format_text(get_text("journal_study_caption_unweighted"), {style_of(means, space), 1.0 - alpha});
    const char* weight_words =
        weight_kind == ForestWeights::analysis ? "journal_weight_analysis" : "journal_weight_inverse_variance";
    return format_text(get_text("journal_study_caption"),
                       {style_of(means, space), get_text(weight_words), 1.0 - alpha});
}

std::string ForestPlotBaseCaption::journal_summary_caption(ColorNameSpace space) const {
    if (summaries == nullptr) return {};
    std::string text =
        format_text(get_text("journal_summary_caption"),
                    {summaries->style_text(space), 1.0 - alpha, get_text(normal_ci ? "normal_ci_dist" : "t_ci_dist")});
    // Reached only when summaries exist, so a prediction interval is mentioned only together with
    // the diamonds. Its line style and nearest colour name are joined with a space, for example
    // "dashed red".
    if (prediction != nullptr)
        text += format_text(get_text("journal_prediction_caption"),
                            {prediction->linestyle + " " + find_color_name(prediction->color, space), 1.0 - alpha});
    return text;
}

std::string ForestPlotBaseCaption::journal_columns_caption() const {
    std::string text = format_text(get_text("journal_columns_caption"), {1.0 - alpha});
    if (weight_column) text += get_text("journal_weight_column_caption");
    return text;
}

std::string ForestPlotCaption::text(ColorNameSpace space) const {
    std::string text =
        get_text("Forest plot of individual effect sizes for each study.") + base_forest_plot_caption(space);
    // The journal layout returns here, since the sentence below belongs to the standard layout.
    // Medians and bootstrap are not mentioned in either layout of this caption.
    if (journal) return text + journal_study_caption(space) + journal_columns_caption();
    return text + format_text(get_text("study_forest_plot_extra"), {style_of(means, space), 1.0 - alpha});
}

std::string BasicAnalysisCaption::text(ColorNameSpace space) const {
    std::string text = get_text("Forest plot of individual effect sizes for each study, as well as the overall mean.") +
                       base_forest_plot_caption(space);
    // Study squares come first, then the summary diamonds, the columns, and last the extras with
    // their reference list.
    if (journal)
        return text + journal_study_caption(space) + journal_summary_caption(space) + journal_columns_caption() +
               extra_forest_plot_caption(space);
    // Individual studies always use the normal interval; only the mean can use Student's t.
    return text +
           format_text(
               get_text("basic_analysis_forest_plot_extra"),
               {style_of(means, space), 1.0 - alpha, get_text(normal_ci ? "normal_ci_dist" : "mixed_ci_dist")}) +
           extra_forest_plot_caption(space);
}

// The analyses whose rows are all means: the standard layout's middle piece, or the journal
// layout's sentences.
std::string ForestPlotBaseCaption::summary_rows_caption(ColorNameSpace space) const {
    // In the journal layout the study sentence disappears by itself when means is null, leaving
    // the summary and column sentences.
    if (journal) return journal_study_caption(space) + journal_summary_caption(space) + journal_columns_caption();
    return mid_forest_plot_caption(space);
}

std::string GroupedAnalysisCaption::text(ColorNameSpace space) const {
    return format_text(get_text("group_forest_plot"), {html_escape(group_label)}) + base_forest_plot_caption(space) +
           summary_rows_caption(space) + extra_forest_plot_caption(space);
}

std::string NestedAnalysisCaption::text(ColorNameSpace space) const {
    return get_text("nest_caption") + base_forest_plot_caption(space) + summary_rows_caption(space) +
           extra_forest_plot_caption(space);
}

std::string CumulativeAnalysisCaption::text(ColorNameSpace space) const {
    return format_text(get_text("cumulative_forest_plot"), {html_escape(order_label)}) +
           base_forest_plot_caption(space) + summary_rows_caption(space) + extra_forest_plot_caption(space);
}

std::string JackknifeAnalysisCaption::text(ColorNameSpace space) const {
    return get_text("jackknife_forest_plot") + base_forest_plot_caption(space) + summary_rows_caption(space) +
           extra_forest_plot_caption(space);
}

// The means of the model (the overall one, or each moderator level's) with their prediction
// intervals.
std::string MultilevelAnalysisCaption::text(ColorNameSpace space) const {
    std::string text =
        get_text("multilevel_forest_plot") + base_forest_plot_caption(space) + summary_rows_caption(space);
    if (row_predictions != nullptr && !journal)
        text += format_text(
            get_text("multilevel_forest_prediction"),
            {row_predictions->linestyle + " " + find_color_name(row_predictions->color, space), 1.0 - alpha});
    return text;
}

std::unique_ptr<ChartCaption> make_forest_caption(std::string_view caption_type) {
    if (caption_type == "forest plot") return std::make_unique<ForestPlotCaption>();
    if (caption_type == "basic analysis") return std::make_unique<BasicAnalysisCaption>();
    if (caption_type == "grouped analysis") return std::make_unique<GroupedAnalysisCaption>();
    if (caption_type == "nested analysis") return std::make_unique<NestedAnalysisCaption>();
    if (caption_type == "cumulative analysis") return std::make_unique<CumulativeAnalysisCaption>();
    if (caption_type == "jackknife analysis") return std::make_unique<JackknifeAnalysisCaption>();
    if (caption_type == "multilevel analysis") return std::make_unique<MultilevelAnalysisCaption>();
    return nullptr;
}

}  // namespace vantric
