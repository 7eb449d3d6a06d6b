/*
 * Reads the table into parallel vectors for the model fits, so that index i means the same study
 * in the effects, variances, labels and predictor values. The reader sorts each row into one of
 * three outcomes: filtered, invalid or used. It checks a whole row before storing any of it. A
 * separate search scores the table's columns against a tree's tip names to find the likeliest name
 * column.
 */
#include "core/analysis/model_data.h"

#include <cmath>
#include <optional>
#include <unordered_set>

namespace vantric {

namespace {

// The rule of every analysis's reader (study_data.cpp): inf and nan read from a file are as
// unusable as an empty cell, and so is a variance whose weight 1/v overflows.
bool usable_effect_and_variance(double e, double v) {
    // The last test matters for tiny variances: v = 1e-310 is positive and finite, but 1 / v
    // exceeds the largest double (about 1.8e308) and becomes infinite.
    return std::isfinite(e) && std::isfinite(v) && v > 0.0 && std::isfinite(1.0 / v);
}

}  // namespace

std::vector<std::string> column_labels(const std::vector<VantricCol*>& cols) {
    std::vector<std::string> labels;
    labels.reserve(cols.size());
    for (const VantricCol* c : cols) labels.push_back(c->label());
    return labels;
}

ModelStudyData read_model_study_data(const VantricData& data, const VantricCol* effect_col, const VantricCol* var_col,
                                     const std::vector<VantricCol*>& continuous_cols,
                                     const std::vector<VantricCol*>& categorical_cols, const TipColumn* tips) {
    ModelStudyData out;
    // A null effect or variance column becomes -1, which later reads as NaN, so every unfiltered
    // row ends up invalid.
    const int ec = effect_col ? data.col_number(effect_col) : -1;
    const int vc = var_col ? data.col_number(var_col) : -1;
    std::vector<int> cont, cat;
    for (const VantricCol* c : continuous_cols) cont.push_back(data.col_number(c));
    for (const VantricCol* c : categorical_cols) cat.push_back(data.col_number(c));
    out.continuous.resize(cont.size());
    out.categorical.resize(cat.size());
    // These buffers hold one row's predictor values until the whole row has passed. Pushing
    // straight into the output would leave its columns with different lengths when a later cell
    // fails.
    std::vector<double> x_row(cont.size());
    std::vector<std::string> level_row(cat.size());
    const int tc = tips && tips->column ? data.col_number(tips->column) : -1;
    std::string tip;
    for (const VantricRow* row : data.rows()) {
        // The filter is tested first, so a filtered row with unusable cells is listed as filtered
        // and not also as invalid.
        if (!row->not_filtered()) {
            out.filtered.push_back(row->label());
            continue;
        }
        const int r = row->position();
        // Plain doubles, NaN for an absent cell, which the validity rule rejects.
        const double e = ec >= 0 ? data.check_number(r, ec).value_or(NAN) : NAN;
        const double v = vc >= 0 ? data.check_number(r, vc).value_or(NAN) : NAN;
        bool ok = usable_effect_and_variance(e, v);
        // The first bad cell ends this loop and skips the next. The buffers may then still hold
        // values from an earlier row, which is harmless because a failed row is never copied out.
        for (std::size_t k = 0; ok && k < cont.size(); ++k) {
            const std::optional<double> x = data.check_number(r, cont[k]);
            ok = x && std::isfinite(*x);
            if (ok) x_row[k] = *x;
        }
        for (std::size_t k = 0; ok && k < cat.size(); ++k) {
            std::optional<std::string> level = data.check_text(r, cat[k]);
            ok = level.has_value();
            if (ok) level_row[k] = std::move(*level);
        }
        if (ok && tips) {
            std::optional<std::string> name = tc >= 0 ? data.check_text(r, tc) : std::nullopt;
            // A missing tip column, an empty cell, a null name set and a name outside the set all
            // reject the row.
            ok = name && tips->names && tips->names->contains(*name);
            if (ok) tip = std::move(*name);
        }
        if (!ok) {
            out.invalid.push_back(row->label());
            continue;
        }
        out.e.push_back(e);
        out.v.push_back(v);
        out.labels.push_back(row->label());
        for (std::size_t k = 0; k < cont.size(); ++k) out.continuous[k].push_back(x_row[k]);
        for (std::size_t k = 0; k < cat.size(); ++k) out.categorical[k].push_back(level_row[k]);
        if (tips) out.tips.push_back(tip);
    }
    return out;
}

// Counts distinct names per column, not matching cells: a column repeating one species on 50 rows
// scores 1 and loses to a column naming two species once each.
int column_matching_most_tips(const VantricData& data, const Node& tree) {
    std::unordered_set<std::string> tips;
    for (std::string& name : tree.tip_names()) tips.insert(std::move(name));
    int best = -1;
    std::size_t most = 0;
    std::unordered_set<std::string> matched;
    for (int c = 0; c < data.ncols(); ++c) {
        matched.clear();
        for (const VantricRow* row : data.rows()) {
            if (!row->not_filtered()) continue;
            std::optional<std::string> name = data.check_text(row->position(), c);
            if (name && tips.contains(*name)) matched.insert(std::move(*name));
        }
        // The strict comparison keeps the leftmost column on a tie, and since the score to beat
        // starts at 0, a column without matches cannot replace -1.
        if (matched.size() > most) {
            most = matched.size();
            best = c;
        }
    }
    return best;
}

}  // namespace vantric
