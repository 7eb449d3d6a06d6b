/*
 * Connects the pure formulas to the table: for one row it reads the input cells a measure needs,
 * calls the formula and wraps the answer as an outcome. Missing cells end the path before the
 * formula runs, and a formula that returns nothing is reported as undefined, so the two failures
 * stay distinct. Polarity is applied last, to the effect alone. The factory functions at the end
 * bundle each calculation with its display name, citations and flags for the catalogue.
 */
#include "core/effects/effect_function.h"

#include <string>
#include <variant>

#include "core/effects/effect_size_options.h"

namespace vantric {

namespace {

// The number in `col` at `row`, or nothing when no column was chosen, the column belongs to
// another table, or the cell is empty or not numeric.
std::optional<double> number_at(const VantricData& data, int row, const VantricCol* col) {
    // The position is only meaningful inside the column's own table; used on another one, it would
    // read an unrelated column.
    if (col == nullptr || col->data() != &data) return std::nullopt;
    return data.check_number(row, col->position());
}

// The six cells are required together: a row with both means and sizes but no control deviation
// counts as missing input.
std::optional<MeansInput> read_means(const VantricData& data, int row, const EffectSizeOptions& o) {
    const auto mc = number_at(data, row, o.control_means);
    const auto mt = number_at(data, row, o.treatment_means);
    const auto sc = number_at(data, row, o.control_sd);
    const auto st = number_at(data, row, o.treatment_sd);
    const auto nc = number_at(data, row, o.control_n);
    const auto nt = number_at(data, row, o.treatment_n);
    if (!mc || !mt || !sc || !st || !nc || !nt) return std::nullopt;
    // The values are matched to the fields of MeansInput by position, and they are all doubles, so
    // a swapped pair would compile and give wrong effects.
    return MeansInput{*mc, *mt, *sc, *st, *nc, *nt};
}

// A count of 0 is a number like any other here and goes through to the formula; only an absent
// number stops the row.
std::optional<CountsInput> read_counts(const VantricData& data, int row, const EffectSizeOptions& o) {
    const auto cr = number_at(data, row, o.control_response);
    const auto cn = number_at(data, row, o.control_no_response);
    const auto tr = number_at(data, row, o.treatment_response);
    const auto tn = number_at(data, row, o.treatment_no_response);
    if (!cr || !cn || !tr || !tn) return std::nullopt;
    return CountsInput{*cr, *cn, *tr, *tn};
}

// Polarity is applied after the variance, which never changes with the sign.
EffectOutcome outcome_of(const std::optional<EffectEstimate>& estimate, const VantricData& data, int row,
                         const EffectSizeOptions& options) {
    // The cells held numbers, but the formula had no answer for them, for example a sample size of
    // 3 in Fisher's z, where n - 3 is 0.
    if (!estimate) return EffectOutcome::failed(EffectRowError::undefined);
    return EffectOutcome::of({check_polarity(estimate->effect, data, row, options), estimate->variance});
}

// Shared result for rows that lack an input; the estimate is empty and the error set, as
// EffectOutcome requires.
constexpr EffectOutcome MISSING_INPUT{std::nullopt, EffectRowError::missing_input};

// The formula is a template argument, so the measures on means share this reading and error
// handling and differ only in the function named between the angle brackets.
template <auto Formula>
EffectOutcome from_means(const VantricData& data, int row, const EffectSizeOptions& options) {
    const auto in = read_means(data, row, options);
    if (!in) return MISSING_INPUT;
    return outcome_of(Formula(*in), data, row, options);
}

// Counterpart of from_means for the three measures on response counts.
template <auto Formula>
EffectOutcome from_counts(const VantricData& data, int row, const EffectSizeOptions& options) {
    const auto in = read_counts(data, row, options);
    if (!in) return MISSING_INPUT;
    return outcome_of(Formula(*in), data, row, options);
}

}  // namespace

// The address of this function also identifies the measure in find_effect_measure, so a measure
// needs a calculation function of its own even when the body is one line.
EffectOutcome calculate_hedges_d(const VantricData& data, int row, const EffectSizeOptions& options) {
    return from_means<hedges_d_estimate>(data, row, options);
}

EffectOutcome calculate_ln_rr(const VantricData& data, int row, const EffectSizeOptions& options) {
    return from_means<ln_rr_estimate>(data, row, options);
}

EffectOutcome calculate_odds_ratio(const VantricData& data, int row, const EffectSizeOptions& options) {
    return from_counts<odds_ratio_estimate>(data, row, options);
}

EffectOutcome calculate_rate_difference(const VantricData& data, int row, const EffectSizeOptions& options) {
    return from_counts<rate_difference_estimate>(data, row, options);
}

EffectOutcome calculate_relative_rate(const VantricData& data, int row, const EffectSizeOptions& options) {
    return from_counts<relative_rate_estimate>(data, row, options);
}

// Takes two loose numbers instead of an input struct, so it reads the cells itself but keeps the
// same order of checks as the templates.
EffectOutcome calculate_fishers_z(const VantricData& data, int row, const EffectSizeOptions& options) {
    const auto r = number_at(data, row, options.correlation);
    const auto n = number_at(data, row, options.correlation_n);
    if (!r || !n) return MISSING_INPUT;
    return outcome_of(fishers_z_estimate(*r, *n), data, row, options);
}

// Same shape as calculate_fishers_z, with the probability and its own sample size column.
EffectOutcome calculate_logit(const VantricData& data, int row, const EffectSizeOptions& options) {
    const auto p = number_at(data, row, options.probability);
    const auto n = number_at(data, row, options.probability_n);
    if (!p || !n) return MISSING_INPUT;
    return outcome_of(logit_estimate(*p, *n), data, row, options);
}

// The numeric reading comes first, and the text is compared only if there is no number. An effect
// of 0.8 becomes -0.8 for a cell of -2 or "-", and stays 0.8 for a cell of 0, since only the sign
// counts and not the size. A polarity column of another table is ignored.
double check_polarity(double e, const VantricData& data, int row, const EffectSizeOptions& options) {
    const VantricCol* col = options.polarity;
    if (col == nullptr || col->data() != &data) return e;
    const VantricValue* cell = data.value(row, col->position());
    if (cell == nullptr) return e;
    if (const auto number = content_number(cell->value)) return *number < 0.0 ? -e : e;
    const auto* text = std::get_if<std::string>(&cell->value);
    return text != nullptr && *text == "-" ? -e : e;
}

// The fields are filled by position: name, citations, calculation, then the log flag and the z
// flag. The two flags are neighbouring bools, so swapping them would go unnoticed by the compiler.
VantricEffectFunction hedges_d_function() {
    return {"Hedges' d", {"Hedges_Olkin_1985"}, calculate_hedges_d, false, false};
}

// The log flag is set because the formula returns the logarithm of the ratio of means; kind()
// passes it on to the new column.
VantricEffectFunction ln_rr_function() {
    return {"ln Response Ratio", {"Hedges_et_1999"}, calculate_ln_rr, true, false};
}

VantricEffectFunction odds_ratio_function() {
    return {"ln Odds Ratio",
            {"Berlin_et_1989", "LAbbe_et_1987", "Mantel_and_Haenszel_1959", "Normand_1999"},
            calculate_odds_ratio,
            true,
            false};
}

VantricEffectFunction rate_difference_function() {
    return {"Rate Difference",
            {"Berlin_et_1989", "DerSimonian_Laird_1986", "LAbbe_et_1987", "Normand_1999"},
            calculate_rate_difference,
            false,
            false};
}

VantricEffectFunction relative_rate_function() {
    return {
        "ln Relative Rate", {"Greenland_1987", "LAbbe_et_1987", "Normand_1999"}, calculate_relative_rate, true, false};
}

// The one measure that sets the z flag; the log flag stays off although the formula uses a
// logarithm.
VantricEffectFunction fishers_z_function() {
    return {"Fisher's Z-transform", {"Cooper_1998", "Fisher_1928", "Rosenthal_1991"}, calculate_fishers_z, false, true};
}

VantricEffectFunction logit_function() {
    return {"Logit", {"Mengerson_Gurevitch_2013"}, calculate_logit, false, false};
}

}  // namespace vantric
