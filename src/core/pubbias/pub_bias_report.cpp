// The report view of a publication-bias run: the blocks the Output pane shows and `--report`
// writes, made only from the result records.
#include "core/pubbias/pub_bias.h"

#include "core/report/references.h"
#include "core/report/tables.h"
#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// The studies left out, then the count; false, after the message that stopped the test, when too
// few studies were valid.
bool open_report(std::vector<OutputBlock>& blocks, const PubBiasOutput& result) {
    // This assignment replaces whatever the list held, so open_report has to run before other
    // blocks are added.
    blocks = output_filtered_bad(result.filtered_studies, result.invalid_studies);
    for (const PubBiasMessage stop : {PubBiasMessage::too_few_studies, PubBiasMessage::too_few_studies_egger})
        if (result.has(stop)) {
            blocks.push_back({message_text(stop)});
            return false;
        }
    // Reached only when enough studies were valid, so the count line and a too-few message never
    // appear together.
    blocks.push_back({format_text(get_text("{} studies will be included in this analysis"), {result.n})});
    return true;
}

// The messages that replace a test's results (all but the too-few ones, written by open_report).
void add_messages(std::vector<OutputBlock>& blocks, const PubBiasOutput& result) {
    // The too-few messages are skipped here because open_report has already printed them;
    // including them would print them twice.
    for (const PubBiasMessage m : result.messages)
        if (m != PubBiasMessage::too_few_studies && m != PubBiasMessage::too_few_studies_egger)
            blocks.push_back({message_text(m)});
}

}  // namespace

// The switch has no default, so a compiler can warn when a new message lacks a case. The empty
// return after it only serves values outside the enumerators.
std::string message_text(PubBiasMessage message) {
    switch (message) {
        case PubBiasMessage::too_few_studies: return get_text("Fewer than two studies were valid for analysis");
        case PubBiasMessage::too_few_studies_egger: return get_text("Fewer than three studies were valid for analysis");
        case PubBiasMessage::egger_equal_variances: return get_text("egger_equal_variances");
        case PubBiasMessage::egger_out_of_range: return get_text("egger_out_of_range");
        case PubBiasMessage::rank_equal_effects: return get_text("rank_correlation_equal_effects");
        case PubBiasMessage::rank_equal_variances: return get_text("rank_correlation_equal_variances");
        case PubBiasMessage::rank_equal_sample_sizes: return get_text("rank_correlation_equal_sample_sizes");
        case PubBiasMessage::trim_fill_q0_undefined: return get_text("trim_fill_q0_undefined");
        case PubBiasMessage::trim_fill_all_trimmed: return get_text("trim_fill_all_trimmed");
    }
    return {};
}

// Codes are fixed strings that do not go through get_text, so they stay the same in every
// language. They are not always the text keys: rank_equal_effects is looked up as
// "rank_correlation_equal_effects". The views returned point at string literals and stay valid.
std::string_view message_code(PubBiasMessage message) {
    switch (message) {
        case PubBiasMessage::too_few_studies: return "too_few_studies";
        case PubBiasMessage::too_few_studies_egger: return "too_few_studies_egger";
        case PubBiasMessage::egger_equal_variances: return "egger_equal_variances";
        case PubBiasMessage::egger_out_of_range: return "egger_out_of_range";
        case PubBiasMessage::rank_equal_effects: return "rank_equal_effects";
        case PubBiasMessage::rank_equal_variances: return "rank_equal_variances";
        case PubBiasMessage::rank_equal_sample_sizes: return "rank_equal_sample_sizes";
        case PubBiasMessage::trim_fill_q0_undefined: return "trim_fill_q0_undefined";
        case PubBiasMessage::trim_fill_all_trimmed: return "trim_fill_all_trimmed";
    }
    return {};
}

std::vector<std::string> message_codes(const PubBiasOutput& output) {
    std::vector<std::string> codes;
    codes.reserve(output.messages.size());
    for (const PubBiasMessage m : output.messages) codes.emplace_back(message_code(m));
    return codes;
}

// Gives one text per message in the order of message_codes, so entry i of both lists describes the
// same message.
std::vector<std::string> message_texts(const PubBiasOutput& output) {
    std::vector<std::string> texts;
    texts.reserve(output.messages.size());
    for (const PubBiasMessage m : output.messages) texts.push_back(message_text(m));
    return texts;
}

// Writes the study lists and count, then the pooled variance, the missing-study sentence, any
// messages and the table of means. Without an original mean there is nothing to tabulate, and it
// ends after the count.
std::vector<OutputBlock> report(const TrimAndFillResult& result, const ReportSettings& settings) {
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks;
    if (!open_report(blocks, result) || !result.original) return blocks;
    const int dp = settings.decimal_places;
    if (result.pooled_var)
        blocks.push_back({get_text("Estimate of pooled variance") + ": " + fixed_text(*result.pooled_var, dp)});
    // Tests whether a count exists, not its value, so an estimate of 0 missing studies still gets
    // its sentence.
    if (result.k_missing)
        blocks.push_back(
            {format_text(get_text("Trim and Fill Analysis estimated {} missing studies."), {*result.k_missing})});
    add_messages(blocks, result);
    // The original mean is always the first row. The adjusted one may be absent, for example when
    // the estimate could not be made, and the table then has a single row.
    std::vector<mean_data_tuple> means{*result.original};
    if (result.adjusted) means.push_back(*result.adjusted);
    blocks.push_back(h4_block(get_text("Mean Effect Sizes")));
    blocks.push_back(
        mean_effects_table(result.effect_label, means, std::nullopt, dp, result.alpha, result.log_transformed, true));
    return blocks;
}

std::vector<OutputBlock> report(const RankCorrelationResult& result, const ReportSettings& settings) {
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks;
    if (!open_report(blocks, result)) return blocks;
    add_messages(blocks, result);
    // Both numbers are needed for the result lines. When either is absent the report ends with the
    // messages above, before the heading is written, so no empty section appears.
    if (!result.statistic || !result.p) return blocks;
    const int dp = settings.decimal_places;
    blocks.push_back(h3_block(get_text("Rank Correlation Results")));
    // The method names are fixed texts, as in the report of choices.
    const std::string name = std::string(RANK_CORRELATION_METHODS[result.method].report) + " = ";
    blocks.push_back({name + fixed_text(*result.statistic, dp),
                      get_text("Probability") + " = " + randomization_p_text(*result.p, dp)});
    return blocks;
}

// The chart itself is not part of these blocks. The return value of open_report is ignored because
// nothing follows in either case.
std::vector<OutputBlock> report(const FunnelPlotResult& result, const ReportSettings& settings) {
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks;
    open_report(blocks, result);
    return blocks;
}

// Writes any messages ahead of the table, and leaves the table out when there are no predictors.
std::vector<OutputBlock> report(const EggerResult& result, const ReportSettings& settings) {
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks;
    if (!open_report(blocks, result)) return blocks;
    add_messages(blocks, result);
    if (result.predictors.empty()) return blocks;
    const int dp = settings.decimal_places;
    const std::vector<std::string> headers{
        get_text("Predictor"), get_text("Value"), "SE", "df", confidence_header(result.alpha), "P(t)"};
    // Formats match the headers by position, so headers, formats and row cells must change
    // together. The empty ones belong to cells that are already text, the predictor's name and the
    // interval; df is an integer and takes "d".
    const std::vector<std::string> formats{"", "f", "f", "d", "", "f"};
    std::vector<TableRow> rows;
    // The interval is turned into text here with the same number of decimals the table uses, since
    // two limits share one cell.
    for (const EggerPredictor& p : result.predictors)
        rows.push_back({p.predictor, p.value, p.se, p.df, interval_to_str(p.lower_ci, p.upper_ci, dp), p.p});
    OutputBlock table;
    create_output_table(table, rows, headers, formats, dp);
    blocks.push_back(std::move(table));
    return blocks;
}

// Puts the heading, the report of choices, the test's blocks and the references together in that
// order. It changes nothing in the result, so one run can be reported again with other settings.
std::vector<OutputBlock> report(const PubBiasResult& result, const ReportSettings& settings) {
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks{h2_block(get_text("Publication Bias"))};
    // Uses the labels saved with the run, because the column pointers in the options may no longer
    // be valid.
    const PubBiasLabels labels{result.effect_label, result.variance_label, result.sample_size_label};
    // The choices are built again here, since the run kept only their citations; their text is
    // therefore made under this report's settings.
    const ChoicesReport choices = report_choices(result.options, labels);
    blocks.insert(blocks.end(), choices.blocks.begin(), choices.blocks.end());
    const std::vector<OutputBlock> test = result.test.report_blocks(settings);
    blocks.insert(blocks.end(), test.begin(), test.end());
    // The keys were gathered during the run, the choices' first and then the test's, so this list
    // also covers citations a test added while computing.
    const std::vector<OutputBlock> references = create_reference_list(result.citations);
    blocks.insert(blocks.end(), references.begin(), references.end());
    return blocks;
}

}  // namespace vantric
