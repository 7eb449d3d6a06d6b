/*
 * Turns one table row into an effect size with its variance, or into the reason there is none. The
 * calculate functions gather a row's inputs through a RowReader and hand them to evaluate, which
 * tests for gaps, then the measure's rule check, then the formula, and applies polarity last.
 * Nothing is kept between rows, so rows can be calculated in any order. The record functions at
 * the end tie a calculation to its display name, citation keys and flags.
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
    // The null test has to come first, since the second test dereferences the column. A position
    // means something only in the column's own table; used on another table it would pick an
    // unrelated cell.
    if (col == nullptr || col->data() != &data) return std::nullopt;
    return data.check_number(row, col->position());
}

// Reads a row's inputs one by one and keeps the first that holds no number, so that the reason
// names the column to look at.
class RowReader {
public:
    // Holds the table by reference, so a reader must not outlive it; here a reader lives for one
    // calculation.
    RowReader(const VantricData& data, int row) : data_(data), row_(row) {}

    // A gap yields 0.0, so the caller can go on reading and fill its whole input struct. That 0.0
    // must not be used as data: callers have to consult missing() first, as evaluate does.
    double operator()(const VantricCol* col, EffectInput input) {
        const std::optional<double> value = number_at(data_, row_, col);
        // Later gaps leave the first one in place. With control SD and treatment n both blank,
        // from_means reads control SD earlier, so the row fails as missing control_sd.
        if (!value && !missing_) missing_ = EffectProblem{EffectProblemKind::missing, input};
        return value.value_or(0.0);
    }
    const std::optional<EffectProblem>& missing() const { return missing_; }

private:
    const VantricData& data_;
    int row_;
    std::optional<EffectProblem> missing_;
};

// The rule check first, so that a refused row says why; the formula's own refusal after a passed
// check is an overflow. Polarity is applied after the variance, which never changes with the sign.
template <class Check, class Formula>
EffectOutcome evaluate(const RowReader& reader, Check check, Formula formula, const VantricData& data, int row,
                       const EffectSizeOptions& options) {
    // Must precede the check, which would otherwise judge the 0.0 put in for a gap and could blame
    // a rule the user's data never broke.
    if (reader.missing()) return EffectOutcome::failed(*reader.missing());
    if (const std::optional<EffectProblem> problem = check()) return EffectOutcome::failed(*problem);
    const std::optional<EffectEstimate> estimate = formula();
    // The input is left at its default, none, because an overflow belongs to no single column.
    if (!estimate) return EffectOutcome::failed({EffectProblemKind::result_not_finite});
    // With "-" in the polarity cell, an effect of 0.5 with variance 0.04 becomes -0.5 with
    // variance 0.04.
    return EffectOutcome::of({check_polarity(estimate->effect, data, row, options), estimate->variance});
}

// Check and Formula are template arguments, so a measure's pair is fixed at compile time. Both
// must follow the same rules, because evaluate reports a formula that gives nothing after a passed
// check as an overflow. The lambdas capture by reference, which holds because evaluate calls them
// before it returns.
template <auto Check, auto Formula>
EffectOutcome from_means(const VantricData& data, int row, const EffectSizeOptions& o) {
    using I = EffectInput;
    RowReader read(data, row);
    // Braced initialisers are evaluated left to right, which fixes the reading order and so which
    // gap is named first. The order must also match the members of MeansInput: all are doubles, so
    // a swap would still compile.
    const MeansInput in{read(o.control_means, I::control_mean), read(o.treatment_means, I::treatment_mean),
                        read(o.control_sd, I::control_sd),      read(o.treatment_sd, I::treatment_sd),
                        read(o.control_n, I::control_n),        read(o.treatment_n, I::treatment_n)};
    return evaluate(
        read, [&] { return Check(in); }, [&] { return Formula(in); }, data, row, o);
}

template <auto Check, auto Formula>
EffectOutcome from_counts(const VantricData& data, int row, const EffectSizeOptions& o) {
    using I = EffectInput;
    RowReader read(data, row);
    // Read in the command line's order of the roles, so that the first gap named is the first
    // one there.
    const double cr = read(o.control_response, I::control_response);
    const double cn = read(o.control_no_response, I::control_no_response);
    const double tr = read(o.treatment_response, I::treatment_response);
    const double tn = read(o.treatment_no_response, I::treatment_no_response);
    const CountsInput in{cr, cn, tr, tn};
    return evaluate(
        read, [&] { return Check(in); }, [&] { return Formula(in); }, data, row, o);
}

}  // namespace

// The address of this function also identifies the measure: the report compares it to choose which
// input columns to list. A new calculation not added there would be listed with the response count
// columns.
EffectOutcome calculate_hedges_d(const VantricData& data, int row, const EffectSizeOptions& options) {
    return from_means<hedges_d_problem, hedges_d_estimate>(data, row, options);
}

EffectOutcome calculate_ln_rr(const VantricData& data, int row, const EffectSizeOptions& options) {
    return from_means<ln_rr_problem, ln_rr_estimate>(data, row, options);
}

EffectOutcome calculate_odds_ratio(const VantricData& data, int row, const EffectSizeOptions& options) {
    return from_counts<odds_ratio_problem, odds_ratio_estimate>(data, row, options);
}

EffectOutcome calculate_rate_difference(const VantricData& data, int row, const EffectSizeOptions& options) {
    return from_counts<rate_difference_problem, rate_difference_estimate>(data, row, options);
}

EffectOutcome calculate_relative_rate(const VantricData& data, int row, const EffectSizeOptions& options) {
    return from_counts<relative_rate_problem, relative_rate_estimate>(data, row, options);
}

// The sample size comes from correlation_n, while calculate_logit uses probability_n. Both report
// a gap as sample_size, so the reason reads the same for either measure.
EffectOutcome calculate_fishers_z(const VantricData& data, int row, const EffectSizeOptions& options) {
    RowReader read(data, row);
    const double r = read(options.correlation, EffectInput::correlation);
    const double n = read(options.correlation_n, EffectInput::sample_size);
    return evaluate(
        read, [&] { return fishers_z_problem(r, n); }, [&] { return fishers_z_estimate(r, n); }, data, row, options);
}

EffectOutcome calculate_logit(const VantricData& data, int row, const EffectSizeOptions& options) {
    RowReader read(data, row);
    const double p = read(options.probability, EffectInput::probability);
    const double n = read(options.probability_n, EffectInput::sample_size);
    return evaluate(
        read, [&] { return logit_problem(p, n); }, [&] { return logit_estimate(p, n); }, data, row, options);
}

// A null cell leaves the effect unchanged, so a blank polarity never makes a row fail.
double check_polarity(double e, const VantricData& data, int row, const EffectSizeOptions& options) {
    const VantricCol* col = options.polarity;
    if (col == nullptr || col->data() != &data) return e;
    const VantricValue* cell = data.value(row, col->position());
    if (cell == nullptr) return e;
    // A cell that reads as a number is decided here by its sign alone: -2 flips the effect, 0 and
    // 3 keep it. Text is looked at only when there is no number.
    if (const auto number = content_number(cell->value)) return *number < 0.0 ? -e : e;
    const auto* text = std::get_if<std::string>(&cell->value);
    // The match is exact, so "--" or a "-" with a space beside it leaves the sign alone.
    return text != nullptr && *text == "-" ? -e : e;
}

// The two closing flags are log_transformed and z_transformed, in that order; both are bools, so
// swapping them would compile unnoticed.
VantricEffectFunction hedges_d_function() {
    return {"Hedges' d", {"Hedges_Olkin_1985"}, calculate_hedges_d, false, false};
}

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

VantricEffectFunction fishers_z_function() {
    return {"Fisher's Z-transform", {"Cooper_1998", "Fisher_1928", "Rosenthal_1991"}, calculate_fishers_z, false, true};
}

// Both flags are false, so kind() marks the new column as neither log- nor z-transformed.
VantricEffectFunction logit_function() {
    return {"Logit", {"Mengerson_Gurevitch_2013"}, calculate_logit, false, false};
}

}  // namespace vantric
