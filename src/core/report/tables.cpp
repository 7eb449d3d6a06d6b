/*
 * Turns result records into the report's HTML table blocks. Each table function builds headers,
 * formats and rows in step, so a column added under a condition must be added to all three under
 * the same condition. Intervals are turned into text here and put in columns with an empty format,
 * while plain numbers go to create_output_table with the decimal places. create_global_output
 * strings the tables together into one section and returns the citation keys for it.
 */
#include "core/report/tables.h"
#include "core/stats/back_transform.h"

#include <algorithm>
#include <cmath>

#include "core/report/references.h"
#include "core/stats/distributions.h"
#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// Strips whitespace at both ends; text of whitespace alone gives an empty string, since there is
// then no first character to cut from.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    return text.substr(first, last - first + 1);
}

// An interval with either limit missing gives an empty cell, so the row keeps its column count.
TableCell interval_cell(const std::optional<double>& lower, const std::optional<double>& upper, int decimal_places) {
    if (!lower || !upper) return {};
    return interval_to_str(*lower, *upper, decimal_places);
}

}  // namespace

std::string confidence_header(double alpha) {
    // The percent format multiplies by 100 and keeps no decimals: alpha 0.05 gives 0.95 and so
    // "95% CI".
    return format_text("{:0.0%} CI", {1.0 - alpha});
}

// Builds the rows in one or two passes over the same records: first as given, then, for log-scale
// effects, exponentiated. Both passes go through add_row, so the optional median and bootstrap
// columns stay aligned with the headers.
OutputBlock mean_effects_table(const std::string& effect_label, const std::vector<mean_data_tuple>& mean_effect_data,
                               std::optional<int> bootstrap_mean, int decimal_places, double alpha,
                               bool log_transformed, bool inc_median) {
    std::vector<std::string> headers{"", "n", get_text("Mean")};
    std::vector<std::string> formats{"", "d", "f"};
    if (inc_median) {
        headers.push_back(get_text("Median"));
        formats.push_back("f");
    }
    headers.push_back(confidence_header(alpha));
    formats.push_back("");
    // Only the presence of the iteration count matters here; its value is not printed.
    if (bootstrap_mean) {
        headers.insert(headers.end(), {"Bootstrap CI", "Bias-corrected CI"});
        formats.insert(formats.end(), {"", ""});
    }

    std::vector<TableRow> rows;
    rows.reserve(mean_effect_data.size() * (log_transformed ? 2 : 1));
    auto add_row = [&](const mean_data_tuple& m, bool back_transformed) {
        TableRow row;
        if (back_transformed) {
            const BackTransformedMean b = vantric::back_transformed(m);
            // A record without a name would leave a leading space, hence the trim: an empty name
            // with "ln Odds Ratio" gives "Odds Ratio". The untransformed row of the same record
            // has an empty label instead.
            row.emplace_back(trimmed(m.name + " " + exponential_label(effect_label)));
            // The count is not on the log scale, so it is taken from the original record.
            row.emplace_back(m.n);
            row.emplace_back(b.mean);
            if (inc_median) row.emplace_back(b.median);
            row.push_back(interval_cell(b.lower_ci, b.upper_ci, decimal_places));
            if (bootstrap_mean) {
                row.push_back(interval_cell(b.lower_bs_ci, b.upper_bs_ci, decimal_places));
                row.push_back(interval_cell(b.lower_bias_ci, b.upper_bias_ci, decimal_places));
            }
        } else {
            row.emplace_back(m.name.empty() ? std::string() : m.name + " " + effect_label);
            row.emplace_back(m.n);
            row.emplace_back(m.mean);
            if (inc_median) row.emplace_back(m.median);
            row.push_back(interval_cell(m.lower_ci, m.upper_ci, decimal_places));
            if (bootstrap_mean) {
                row.push_back(interval_cell(m.lower_bs_ci, m.upper_bs_ci, decimal_places));
                row.push_back(interval_cell(m.lower_bias_ci, m.upper_bias_ci, decimal_places));
            }
        }
        rows.push_back(std::move(row));
    };
    for (const auto& m : mean_effect_data) add_row(m, false);
    std::vector<int> line_after;
    if (log_transformed) {
        // Row indexes count from 0, so with 3 records the rule comes after row 2, and the
        // back-transformed rows start at row 3.
        line_after.push_back(static_cast<int>(mean_effect_data.size()) - 1);
        for (const auto& m : mean_effect_data) add_row(m, true);
    }

    OutputBlock block;
    create_output_table(block, rows, headers, formats, decimal_places, 3, {}, "", line_after);
    return block;
}

// Expects the rows with a Q first, the total last among them, and the randomization-only rows at
// the end, because both rules are placed by counting the rows with a Q.
OutputBlock heterogeneity_table(const std::vector<heterogeneity_test_tuple>& het_data, int decimal_places,
                                bool total_line, std::optional<int> randomization) {
    std::vector<std::string> headers{get_text("Source"), "Q", "df", "P(\u03c7<sup>2</sup>)"};
    std::vector<std::string> formats{"", "f", "d", "f"};
    // Presence alone adds the column, so a count of 0 still shows it.
    if (randomization) {
        headers.push_back(format_text("P({})", {get_text("randomization")}));
        formats.push_back("");
    }
    std::vector<TableRow> rows;
    rows.reserve(het_data.size());
    int tested_rows = 0;  // the rows with a Q; the randomization-only rows follow them
    for (const auto& h : het_data) {
        // A randomization-only row has no Q, df or P to show; the empty strings fill those columns
        // so its probability lands under the last header.
        TableRow row = h.randomization_only ? TableRow{h.source, std::string(), std::string(), std::string()}
                                            : TableRow{h.source, h.q, h.df, h.p_chi};
        if (!h.randomization_only) ++tested_rows;
        if (randomization) row.emplace_back(h.p_rand ? randomization_p_text(*h.p_rand, decimal_places) : std::string());
        rows.push_back(std::move(row));
    }
    std::vector<int> line_after;
    // The rule goes after the row before the total: with 4 rows that have a Q, the total is row 3
    // and the rule follows row 2. A single row has nothing above it to be set apart from.
    if (total_line && tested_rows >= 2) line_after.push_back(tested_rows - 2);
    // Drawn only when both kinds of row are present: 4 rows with a Q out of 5 put this rule after
    // row 3.
    if (tested_rows > 0 && tested_rows < static_cast<int>(het_data.size())) line_after.push_back(tested_rows - 1);
    OutputBlock block;
    create_output_table(block, rows, headers, formats, decimal_places, 3, {}, "", line_after);
    return block;
}

OutputBlock heterogeneity_heading(bool random_weights) {
    return h4_block(get_text(random_weights ? "heterogeneity_random_weights" : "Heterogeneity"));
}

// Returns two blocks, the title line and then the table, which the caller must keep in that order.
OutputBlocks fixed_weights_table(const FixedWeightsTable& rows, int decimal_places, double alpha, bool model_rows) {
    const std::vector<std::string> headers{get_text("Source"),      "Q", "df", "P(\u03c7<sup>2</sup>)", "I<sup>2</sup>",
                                           confidence_header(alpha)};
    const std::vector<std::string> formats{"", "f", "d", "f", "f", ""};
    std::vector<TableRow> table;
    table.reserve(rows.size());
    for (const FixedWeightsRow& r : rows) {
        TableRow row{r.q.source, r.q.q, r.q.df, r.q.p_chi};
        if (r.i2) {
            row.emplace_back(r.i2->i2);
            row.emplace_back(interval_to_str(r.i2->i2_lower, r.i2->i2_upper, decimal_places));
        } else {
            // Two empty cells stand in for I² and its interval, so the row still has six columns.
            row.emplace_back(std::string());
            row.emplace_back(std::string());
        }
        table.push_back(std::move(row));
    }
    OutputBlock block;
    create_output_table(block, table, headers, formats, decimal_places);
    return {{get_text(model_rows ? "heterogeneity_fixed_weights_model" : "heterogeneity_fixed_weights")}, block};
}

// The presence of t_df chooses the distribution; both branches centre the interval on the estimate
// and use confidence level 1 - alpha, e.g. 0.95 for alpha 0.05.
Interval predictor_interval(const predictor_test_tuple& p, double alpha) {
    if (p.t_df) return t_interval(1.0 - alpha, *p.t_df, p.value, p.se);
    return normal_interval(1.0 - alpha, p.value, p.se);
}

OutputBlock predictor_table(const std::vector<predictor_test_tuple>& predictor_data, int decimal_places, double alpha) {
    // Knapp-Hartung rows test with Student's t; the column says which distribution gave P.
    const bool t_rows = !predictor_data.empty() && predictor_data.front().t_df.has_value();
    // The first row decides the heading for the whole table, so rows tested with t and with the
    // normal distribution must not be mixed in one call. The intervals, by contrast, are chosen
    // row by row.
    const std::vector<std::string> headers{get_text("Predictor"), get_text("Value"), "SE", confidence_header(alpha),
                                           t_rows ? "P(t)" : "P(Normal)"};
    const std::vector<std::string> formats{"", "f", "f", "", "f"};
    std::vector<TableRow> rows;
    rows.reserve(predictor_data.size());
    for (const auto& p : predictor_data) {
        const Interval ci = predictor_interval(p, alpha);
        rows.push_back({p.predictor, p.value, p.se, interval_to_str(ci.lower, ci.upper, decimal_places), p.p_norm});
    }
    OutputBlock block;
    create_output_table(block, rows, headers, formats, decimal_places);
    return block;
}

// The two keys cited under the table also appear in global_output_citations, which has to follow a
// change made here.
OutputBlocks i2_table(const std::vector<i2_values>& i2_data, int decimal_places, double alpha) {
    const std::vector<std::string> headers{get_text("Source"), "I<sup>2</sup>", confidence_header(alpha)};
    const std::vector<std::string> formats{"", "f", ""};
    std::vector<TableRow> rows;
    rows.reserve(i2_data.size());
    for (const auto& i : i2_data)
        rows.push_back({i.source, i.i2, interval_to_str(i.i2_lower, i.i2_upper, decimal_places)});
    OutputBlock block;
    create_output_table(block, rows, headers, formats, decimal_places);
    return {block, {citation_annotation({"Higgins_Thompson_2002", "Huedo-Medina_et_2006"})}};
}

// Appends in reading order: heterogeneity with its citation, I² with its own, the fixed-weights
// table if there is one, then the mean effect and the variance lines. Blocks already in
// output_blocks are left in place, so a caller can put its own text first.
std::vector<std::string> create_global_output(OutputBlocks& output_blocks, const std::string& effect_label,
                                              const mean_data_tuple& mean_data,
                                              const heterogeneity_test_tuple& het_data, double pooled_var,
                                              const std::vector<i2_values>& i2_data, std::optional<int> bootstrap_mean,
                                              int decimal_places, double alpha, bool log_transformed, bool inc_median,
                                              const FixedWeightsTable& fixed_weights,
                                              const std::optional<heterogeneity_test_tuple>& randomization_row) {
    // A non-empty fixed_weights is the sign of random-effects weights here: it selects the heading
    // now and adds the second table further down.
    output_blocks.push_back(heterogeneity_heading(!fixed_weights.empty()));
    // The randomization row goes second, after the total, as heterogeneity_table needs, and the
    // replicate count passed along turns on the extra column. No total line is asked for, since
    // the total is the only row with a Q.
    if (randomization_row)
        output_blocks.push_back(
            heterogeneity_table({het_data, *randomization_row}, decimal_places, false,
                                randomization_row->p_rand ? randomization_row->p_rand->replicates : 0));
    else
        output_blocks.push_back(heterogeneity_table({het_data}, decimal_places));
    output_blocks.push_back({citation_annotation({"Hedges_Olkin_1985"})});
    for (auto& block : i2_table(i2_data, decimal_places, alpha)) output_blocks.push_back(std::move(block));
    if (!fixed_weights.empty())
        for (auto& block : fixed_weights_table(fixed_weights, decimal_places, alpha))
            output_blocks.push_back(std::move(block));
    output_blocks.push_back(h4_block("Mean Effect Size"));
    output_blocks.push_back(mean_effects_table(effect_label, {mean_data}, bootstrap_mean, decimal_places, alpha,
                                               log_transformed, inc_median));
    // The ratio divides the square root of the pooled variance by the mean study variance, the
    // two numbers printed just above it.
    const double sqrt_pooled = std::sqrt(pooled_var);
    // One block of three lines. The ratio is computed from the unrounded values, so it can differ
    // in the last digit from dividing the printed ones.
    output_blocks.push_back({"Sqrt Pooled Variance = " + fixed_text(sqrt_pooled, decimal_places),
                             "Mean Study Variance = " + fixed_text(mean_data.avg_var.value_or(0.0), decimal_places),
                             "ratio = " + fixed_text(sqrt_pooled / mean_data.avg_var.value_or(0.0), decimal_places)});
    return global_output_citations();
}

// Lists the keys cited in create_global_output and i2_table, so that the reference list built from
// them covers each citation in the section.
std::vector<std::string> global_output_citations() {
    return {"Hedges_Olkin_1985", "Higgins_Thompson_2002", "Huedo-Medina_et_2006"};
}

std::string randomization_p_text(const RandomizationP& p, int decimal_places) {
    // ceil(log10(R + 1)) counted in integers, so R + 1 = 1000 gives exactly 3.
    int digits = 0;
    // Counts the powers of ten below R + 1. For R = 999 the powers 1, 10 and 100 give 3 digits,
    // and the smallest probability, 1 / 1000, prints as 0.001 even when 2 decimals were asked for.
    // For R = 1000 the power 1000 also counts, which gives 4.
    for (long long power = 1; power < p.replicates + 1; power *= 10) ++digits;
    return fixed_text(p.p(), std::max(decimal_places, digits));
}

// An empty list adds no block, so with nothing excluded the result is empty; when both lists have
// entries, the pre-filtered studies come first.
OutputBlocks output_filtered_bad(const std::vector<std::string>& filtered, const std::vector<std::string>& bad_data) {
    auto listed = [](const std::string& heading, const std::vector<std::string>& labels) {
        std::string line = heading + ": ";
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (i > 0) line += ", ";
            // Study labels are data, while the block is HTML, so characters such as "<" or "&"
            // must be escaped to show as typed.
            line += html_escape(labels[i]);
        }
        return OutputBlock{line};
    };
    OutputBlocks blocks;
    if (!filtered.empty()) blocks.push_back(listed(get_text("Pre-filtered studies excluded from analysis"), filtered));
    if (!bad_data.empty()) blocks.push_back(listed(get_text("Studies with invalid data"), bad_data));
    return blocks;
}

}  // namespace vantric
