/*
 * Checks the calculator from typed texts to finished output: the list of conversions is loaded, an
 * entry and its texts go through do_calculation, and the result is read as a value, a status, a
 * message, log lines, a report or JSON. A table of 28 worked conversions pins down the order of
 * the list, its labels and its numbers, and the other catalogue tests pick entries by index, so
 * they lean on that same order. The validation tests go down to single texts and to small made-up
 * formulas that isolate one rule from the real list. No test changes state that another one reads,
 * so they do not depend on the order in which they run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/calculator/calculation.h"
#include "core/calculator/input_validation.h"
#include "core/calculator/ostrell_function.h"
#include "core/report/json_writer.h"

namespace vantric {
namespace {

// Serves both as an expected z-score and, in the NaN test, as an operand that makes a formula
// undefined.
constexpr double INF = std::numeric_limits<double>::infinity();

// One row of the reference table. Rows are filled by position, so the order of these members must
// match the braces in conversion_cases().
struct ConversionCase {
    int entry;  // 1-based position in the list
    const char* name;
    const char* output_text;
    // The expected input boxes in order; inputs holds one text for each of them at the same index.
    std::vector<InputField> fields;
    // Kept as text, not numbers, so that a case passes through parsing and range checks before the
    // formula sees it.
    std::vector<std::string> inputs;
    double expected;
};

// Reference values: exact arithmetic by hand where the formula is elementary; closed forms for
// the distributions (chi-square with 2 df: exp(-x/2); F(2, d2): (1 + 2x/d2)^(-d2/2); t with 1 df
// is Cauchy: 1/2 + atan(t)/pi; t with 2 df: 1/2 + t/(2 sqrt(2 + t^2))); normal tails from
// erfc(z/sqrt 2)/2 at 30 digits (mpmath).
const std::vector<ConversionCase>& conversion_cases() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid and the loops below can hold references into it.
    static const std::vector<ConversionCase> cases = {
        {1, "Variance → Standard Deviation", "Standard Deviation", {{"Variance", NUMBER_ZERO_OR_POS}}, {"2.25"}, 1.5},
        {2,
         "Standard Error → Standard Deviation",
         "Standard Deviation",
         {{"Standard Error", NUMBER_ZERO_OR_POS}, {"Sample Size", INT_2_OR_MORE}},
         {"0.5", "16"},
         2.0},
        // (13 - 10) / 2; swapping mean and variate would give -1.5
        {3,
         "Z-score (Standard Normal Deviate)",
         "Z-score",
         {{"Standard Deviation", NUMBER_POSITIVE}, {"Mean", NUMBER_ANY}, {"Variate", NUMBER_ANY}},
         {"2", "10", "13"},
         1.5},
        {4,
         "Z-score → Correlation",
         "Correlation (r)",
         {{"Z-score", NUMBER_ANY}, {"Sample Size", INT_2_OR_MORE}},
         {"3", "9"},
         1.0},
        {5,
         "Z-score → One-tailed Probability",
         "One-tailed Probability (p)",
         {{"Z-score", NUMBER_ANY}},
         {"1.96"},
         0.0249978951482204341},
        // two-tailed p of -1.96 equals that of +1.96
        {6,
         "Z-score → Two-tailed Probability",
         "Two-tailed Probability (p)",
         {{"Z-score", NUMBER_ANY}},
         {"-1.96"},
         0.0499957902964408683},
        {7,
         "One-tailed Probability → Z-score",
         "Z-score",
         {{"One-tailed Probability", NUMBER_0_TO_1}},
         {"0.025"},
         1.95996398454005424},
        {8,
         "Two-tailed Probability → Z-score",
         "Z-score",
         {{"Two-tailed Probability", NUMBER_0_TO_1}},
         {"0.05"},
         1.95996398454005424},
        // sqrt(9 / 100)
        {9,
         "χ2 → Correlation (Equal Expectation)",
         "Correlation (r)",
         {{"χ2 [1 df]", NUMBER_ZERO_OR_POS}, {"Sample Size", INT_2_OR_MORE}},
         {"9", "100"},
         0.3},
        // sqrt(8 / (4 * 50))
        {10,
         "χ2 → Correlation (Unequal Expectation)",
         "Correlation (r)",
         {{"χ2 [1 df]", NUMBER_ZERO_OR_POS},
          {"Sample Size", INT_2_OR_MORE},
          {"Ratio of Expectations (k)", NUMBER_POSITIVE}},
         {"8", "50", "4"},
         0.2},
        // exp(-4/2)
        {11,
         "χ2 → Probability",
         "Probability (p)",
         {{"χ2 [DF]", NUMBER_ZERO_OR_POS}, {"Degrees of Freedom", INT_1_OR_MORE}},
         {"4", "2"},
         0.135335283236612692},
        // sqrt(9 / (9 + 16))
        {12,
         "F Statistic → Correlation",
         "Correlation (r)",
         {{"F Statistic [1, DF2]", NUMBER_ZERO_OR_POS}, {"Residual Degrees of Freedom (DF2)", INT_1_OR_MORE}},
         {"9", "16"},
         0.6},
        // F(2, 4) at 1: (1 + 2/4)^-2 = 4/9; with the degrees of freedom swapped it would differ
        {13,
         "F Statistic → Probability",
         "Probability (p)",
         {{"F Statistic [DF1, DF2]", NUMBER_ZERO_OR_POS},
          {"Degrees of Freedom (DF1)", INT_1_OR_MORE},
          {"Residual Degrees of Freedom (DF2)", INT_1_OR_MORE}},
         {"1", "2", "4"},
         4.0 / 9.0},
        // sqrt(9 / (9 + 16)), positive although t is negative
        {14,
         "t-Statistic → Correlation",
         "Correlation (r)",
         {{"t-Statistic [DF]", NUMBER_ANY}, {"Degrees of Freedom", INT_1_OR_MORE}},
         {"-3", "16"},
         0.6},
        // Cauchy: 1 - (1/2 + atan(1)/pi) = 1/4
        {15,
         "t-Statistic → One-tailed Probability",
         "One-tailed Probability (p)",
         {{"t-Statistic [DF]", NUMBER_ANY}, {"Degrees of Freedom", INT_1_OR_MORE}},
         {"1", "1"},
         0.25},
        // 2 df: 2 (1/2 - 2 / (2 sqrt 6)) = 1 - 2/sqrt(6)
        {16,
         "t-Statistic → Two-tailed Probability",
         "Two-tailed Probability (p)",
         {{"t-Statistic [DF]", NUMBER_ANY}, {"Degrees of Freedom", INT_1_OR_MORE}},
         {"-2", "2"},
         0.183503419072273967},
        {17,
         "Z-transform → Correlation",
         "Correlation (r)",
         {{"Z-transform", NUMBER_ANY}},
         {"0.5"},
         0.462117157260009759},
        // ln(3) / 2
        {18,
         "Correlation → Z-transform",
         "Z-transform",
         {{"Correlation (r)", NUMBER_NEG1_TO_POS1}},
         {"0.5"},
         0.549306144334054846},
        // sqrt(100 / (100 + 18 * 20)), positive although g is negative
        {19,
         "Hedges' g → Correlation",
         "Correlation (r)",
         {{"Hedges' g", NUMBER_ANY},
          {"Degrees of Freedom", INT_1_OR_MORE},
          {"Experiment Sample Size", INT_2_OR_MORE},
          {"Control Sample Size", INT_2_OR_MORE}},
         {"-1", "18", "10", "10"},
         0.466252404120156883},
        // 0.6 / 0.8 * sqrt(18 * 20 / 100) = 0.75 sqrt(3.6)
        {20,
         "Correlation → Hedges' g",
         "Hedges' g",
         {{"Correlation (r)", NUMBER_ANY},
          {"Degrees of Freedom", INT_1_OR_MORE},
          {"Experiment Sample Size", INT_2_OR_MORE},
          {"Control Sample Size", INT_2_OR_MORE}},
         {"0.6", "18", "10", "10"},
         1.42302494707577070},
        // 1 - 3/71
        {21,
         "Hedges' g → Hedges' d",
         "Hedges' d",
         {{"Hedges' g", NUMBER_ANY}, {"Experiment Sample Size", INT_2_OR_MORE}, {"Control Sample Size", INT_2_OR_MORE}},
         {"1", "10", "10"},
         68.0 / 71.0},
        // 2 sqrt(20) / 10
        {22,
         "t-Statistic → Hedges' g",
         "Hedges' g",
         {{"t-Statistic", NUMBER_ANY},
          {"Experiment Sample Size", INT_2_OR_MORE},
          {"Control Sample Size", INT_2_OR_MORE}},
         {"2", "10", "10"},
         0.894427190999915879},
        // 0.5 sqrt(20/18)
        {23,
         "Hedges' g → Cohen's d",
         "Cohen's d",
         {{"Hedges' g", NUMBER_ANY},
          {"Degrees of Freedom", INT_1_OR_MORE},
          {"Experiment Sample Size", INT_2_OR_MORE},
          {"Control Sample Size", INT_2_OR_MORE}},
         {"0.5", "18", "10", "10"},
         0.527046276694729889},
        // 2 * 20 / (sqrt(18) * 10) = 4 / sqrt(18)
        {24,
         "t-Statistic → Cohen's d",
         "Cohen's d",
         {{"t-Statistic", NUMBER_ANY},
          {"Degrees of Freedom", INT_1_OR_MORE},
          {"Experiment Sample Size", INT_2_OR_MORE},
          {"Sample Size", INT_2_OR_MORE}},
         {"2", "18", "10", "10"},
         0.942809041582063366},
        // 1.2 / 0.8
        {25, "Correlation → Cohen's d", "Cohen's d", {{"Correlation (r)", NUMBER_ANY}}, {"0.6"}, 1.5},
        // 3 * 16 / (4 * 8)
        {26,
         "F Statistic → Cohen's d",
         "Cohen's d",
         {{"F Statistic [1, DF]", NUMBER_ZERO_OR_POS},
          {"Degrees of Freedom", INT_1_OR_MORE},
          {"Experiment Sample Size", INT_2_OR_MORE},
          {"Control Sample Size", INT_2_OR_MORE}},
         {"9", "16", "8", "8"},
         1.5},
        // 1.5 / sqrt(2.25 + 256/64) = 1.5 / 2.5
        {27,
         "Cohen's d → Correlation",
         "Correlation (r)",
         {{"Cohen's d", NUMBER_ANY}, {"Experiment Sample Size", INT_2_OR_MORE}, {"Control Sample Size", INT_2_OR_MORE}},
         {"1.5", "8", "8"},
         0.6},
        // 1 / sqrt(20/18) = sqrt(0.9)
        {28,
         "Cohen's d → Hedges' g",
         "Hedges' g",
         {{"Cohen's d", NUMBER_ANY},
          {"Degrees of Freedom", INT_1_OR_MORE},
          {"Experiment Sample Size", INT_2_OR_MORE},
          {"Control Sample Size", INT_2_OR_MORE}},
         {"1", "18", "10", "10"},
         0.948683298050513800},
    };
    return cases;
}

// Compares the loaded list with the reference table row by row. A conversion that is moved,
// renamed or given its inputs in another order fails here, even if its formula is still right.
TEST(CalculatorCatalogue, every_conversion_has_its_place_labels_fields_and_result) {
    const auto all = load_all_functions();
    // Must stop the test on a mismatch: the entries run from 1 to 28 and index the list directly
    // below, so a shorter list would be read past its end.
    ASSERT_EQ(all.size(), conversion_cases().size());
    for (const auto& c : conversion_cases()) {
        SCOPED_TRACE(c.name);
        // Entry 1 is at index 0. The tests further down often write the index itself, so all[18]
        // there means entry 19.
        const OstrellFunction& f = all[static_cast<std::size_t>(c.entry - 1)];
        EXPECT_EQ(f.name, c.name);
        EXPECT_EQ(f.output_text, c.output_text);
        // Stops here on a different number of inputs, because the loop below indexes both field
        // lists with the same i.
        ASSERT_EQ(f.n_inputs(), static_cast<int>(c.fields.size()));
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(f.input_fields[i].field_name, c.fields[i].field_name);
            EXPECT_EQ(f.input_fields[i].field_type, c.fields[i].field_type) << i;
        }
        // Runs the whole path on the typed texts: "0.5" and "16" for entry 2 must be parsed and
        // accepted before 0.5 * sqrt(16) = 2 can come out.
        const auto result = do_calculation(f, c.inputs);
        // An ASSERT because the value is dereferenced below, which is undefined for an empty
        // optional. The message tells which input was refused.
        ASSERT_TRUE(result.value.has_value()) << error_message(result);
        EXPECT_EQ(result.status, CalculationStatus::ok);
        EXPECT_TRUE(error_message(result).empty());
        // The tolerance is relative above 1 and absolute below it: an expected 1.5 allows 1.5e-14,
        // while 0.025 still allows 1e-14 and not a fortieth of that.
        EXPECT_NEAR(*result.value, c.expected, 1e-14 * std::max(1.0, std::abs(c.expected)));
    }
}

// The bounds 0 and 1 are legal probabilities, so the answer at the ends is an infinite value and
// not an error. One-tailed p reaches both infinities, while two-tailed p = 0 gives the positive
// one.
TEST(CalculatorCatalogue, extreme_probabilities_give_infinite_z_scores) {
    const auto all = load_all_functions();
    struct Case {
        int entry;
        const char* p;
        double z;
    };
    // Phi^-1(1) = +inf and Phi^-1(0) = -inf
    for (const Case& c : {Case{7, "0", INF}, Case{7, "1", -INF}, Case{8, "0", INF}}) {
        const auto result = do_calculation(all[static_cast<std::size_t>(c.entry - 1)], {c.p});
        ASSERT_TRUE(result.value.has_value()) << c.entry << " " << c.p;
        // Exact equality, since the difference of two equal infinities is NaN and gives a
        // tolerance nothing to measure.
        EXPECT_EQ(*result.value, c.z) << c.entry << " " << c.p;
    }
    // Two-tailed p of 1 is the centre of the distribution.
    EXPECT_EQ(*do_calculation(all[7], {"1"}).value, 0.0);
}

// At r = 1 or -1 the term 1 - r^2 is zero, and beyond that its square root is not real. The
// declared field kinds let these values through (entry 18 accepts both ends, entries 20 and 25 any
// number), so the refusal rests on a stricter rule than the kind.
TEST(CalculatorCatalogue, undefined_correlations_are_refused_with_a_message) {
    const auto all = load_all_functions();
    // The second line of the message is the same for the three conversions. It says "strictly",
    // unlike the wording for the kind NUMBER_NEG1_TO_POS1, which includes its ends.
    const std::string rule =
        "Correlation (r) must be a real number strictly between negative one "
        "and one.";
    struct Case {
        int entry;
        std::vector<std::string> inputs;
    };
    // The correlation is the first input of each of these entries, and the check below relies on
    // that when it quotes inputs[0].
    const std::vector<Case> cases = {
        {18, {"1"}}, {18, {"-1"}},  {20, {"1", "18", "10", "10"}}, {20, {"-1.5", "18", "10", "10"}},
        {25, {"1"}}, {25, {" 2 "}},
    };
    for (const auto& c : cases) {
        const auto result = do_calculation(all[static_cast<std::size_t>(c.entry - 1)], c.inputs);
        EXPECT_FALSE(result.value.has_value()) << c.entry << " " << c.inputs[0];
        // The message repeats the text as typed, not the parsed number: " 2 " keeps its blanks,
        // which leaves two spaces after the colon.
        EXPECT_EQ(error_message(result), "Invalid Correlation (r): " + c.inputs[0] + "\n" + rule);
    }
    // Just inside the open interval the formulas are fine: 2 * 0.8 / 0.6
    EXPECT_NEAR(*do_calculation(all[24], {"-0.8"}).value, -8.0 / 3.0, 1e-14);
}

// Squaring 1e200 gives 1e400, beyond the largest double of about 1.8e308, so a direct t^2 / (t^2 +
// df) would be infinity over infinity, which is NaN. The formulas have to reach the limit another
// way.
TEST(CalculatorCatalogue, huge_statistics_keep_correlations_finite) {
    const auto all = load_all_functions();
    // t, g or d squared would overflow; the correlation tends to 1 (sign kept for d).
    EXPECT_DOUBLE_EQ(*do_calculation(all[13], {"1e200", "5"}).value, 1.0);
    EXPECT_DOUBLE_EQ(*do_calculation(all[18], {"-1e200", "5", "10", "10"}).value, 1.0);
    // Entry 27 divides d itself by a positive root, so a negative d gives -1. Entries 14 and 19
    // give a positive correlation for a negative statistic.
    EXPECT_DOUBLE_EQ(*do_calculation(all[26], {"-1e200", "10", "10"}).value, -1.0);
    // F goes in unsquared, so 1e300 is still finite and adding the 10 degrees of freedom is lost
    // in rounding, which leaves a ratio of 1.
    EXPECT_DOUBLE_EQ(*do_calculation(all[11], {"1e300", "10"}).value, 1.0);
    // A zero statistic gives a zero correlation, not 0/0.
    EXPECT_EQ(*do_calculation(all[11], {"0", "10"}).value, 0.0);
    // With t = 0 the numerator vanishes but the 10 degrees of freedom keep the denominator above
    // zero.
    EXPECT_EQ(*do_calculation(all[13], {"0", "10"}).value, 0.0);
}

TEST(CalculatorCatalogue, huge_degrees_of_freedom_give_sound_probabilities_at_once) {
    // These used to come back wrong (0.42 for 0.5, or -61824) or to take many seconds each.
    const auto all = load_all_functions();
    // Each case carries its own tolerance, because some expected values are exact and others are
    // first-order approximations.
    struct Case {
        int entry;
        std::vector<std::string> inputs;
        double expected;
        double tolerance;
    };
    // Degrees of freedom are written out in digits because the integer kinds refuse exponents,
    // while the statistic may be "1e12". The tolerances follow the size of what is neglected: for
    // chi-square with k = 1e20 the shift from 1/2 is about 1.9e-11, well inside 1e-9, so plain 0.5
    // is expected. For k = 1e12 the shift is 1.9e-7, too large to ignore, and it is part of the
    // expected value.
    const std::vector<Case> cases = {
        // F(d, d) at 1 is the median of a symmetric-in-log distribution: exactly 1/2
        {13, {"1", "10000000000000000000000000", "10000000000000000000000000"}, 0.5, 1e-15},
        {13, {"1", "1000000000000000", "1000000000000000"}, 0.5, 1e-15},
        // F = 1 with d1 = 5.5555e23, d2 = 4.2e25: P = 1/2 - phi(0) * sqrt(2 / (9 d1)) to first
        // order, a shift of about 2.5e-13
        {13, {"1", "555550000000000379107990", "42000550000000000379107990"}, 0.5, 1e-12},
        // chi-square with k df at x = k: its median is about k - 2/3, so
        // P = 1/2 - phi(0) (2/3) / sqrt(2k) = 1/2 - 1.9e-7 for k = 1e12
        {11, {"1e12", "1000000000000"}, 0.5 - 0.3989422804 * (2.0 / 3.0) / std::sqrt(2e12), 1e-9},
        {11, {"1e20", "100000000000000000000"}, 0.5, 1e-9},
        // far above the mean (x = 2k): no probability left
        {11, {"2e20", "100000000000000000000"}, 0.0, 1e-300},
    };
    for (const auto& c : cases) {
        const auto result = do_calculation(all[static_cast<std::size_t>(c.entry - 1)], c.inputs);
        ASSERT_TRUE(result.value.has_value()) << error_message(result);
        // The second input, a degrees of freedom text, is printed because it is what tells the
        // cases of one entry apart.
        EXPECT_NEAR(*result.value, c.expected, c.tolerance) << c.entry << " " << c.inputs[1];
    }
}

// Tests the parser alone, one text and one kind at a time, without a conversion around it. Both
// the syntax of the text and the range of the kind decide whether a number comes back.
TEST(CalculatorValidation, texts_are_parsed_by_kind_and_range) {
    struct Case {
        const char* text;
        InputKind kind;
        // Empty when the text must be refused. The same empty result stands for text that is no
        // number and for a number out of range, so a case does not tell which of the two applied.
        std::optional<double> expected;
    };
    // The integer kinds judge the spelling and not only the value: "2.0" and "1e3" are whole
    // numbers yet are refused, while "+3" and "007" pass. The two ends of the double range differ
    // as well: 1e-400 is accepted as zero, but 1e400 is refused rather than becoming infinity.
    const Case cases[] = {
        // integer-only kinds
        {"2", INT_2_OR_MORE, 2.0},
        {"2.0", INT_2_OR_MORE, std::nullopt},
        {"1", INT_2_OR_MORE, std::nullopt},
        {"1", INT_1_OR_MORE, 1.0},
        {"0", INT_1_OR_MORE, std::nullopt},
        {"+3", INT_1_OR_MORE, 3.0},
        {"007", INT_1_OR_MORE, 7.0},
        {"1e3", INT_1_OR_MORE, std::nullopt},
        {"-5", INT_2_OR_MORE, std::nullopt},
        {" 12\t", INT_2_OR_MORE, 12.0},
        // number kinds take integers, decimals and exponents
        {"12", NUMBER_ANY, 12.0},
        {"-2.5", NUMBER_ANY, -2.5},
        {"1e3", NUMBER_ANY, 1000.0},
        {"1.5E-3", NUMBER_ANY, 0.0015},
        {".5", NUMBER_ANY, 0.5},
        {"5.", NUMBER_ANY, 5.0},
        {"+.5e+1", NUMBER_ANY, 5.0},
        {"1e-400", NUMBER_ANY, 0.0},  // underflows to zero, still a number
        // bounds are inclusive as listed
        {"0", NUMBER_ZERO_OR_POS, 0.0},
        {"-0.001", NUMBER_ZERO_OR_POS, std::nullopt},
        {"0", NUMBER_POSITIVE, std::nullopt},
        {"1e-300", NUMBER_POSITIVE, 1e-300},
        {"0", NUMBER_0_TO_1, 0.0},
        {"1", NUMBER_0_TO_1, 1.0},
        {"1.0000001", NUMBER_0_TO_1, std::nullopt},
        {"-1", NUMBER_NEG1_TO_POS1, -1.0},
        {"1", NUMBER_NEG1_TO_POS1, 1.0},
        {"-1.01", NUMBER_NEG1_TO_POS1, std::nullopt},
        // not numbers at all
        {"", NUMBER_ANY, std::nullopt},
        {"   ", NUMBER_ANY, std::nullopt},
        {"abc", NUMBER_ANY, std::nullopt},
        {"1,5", NUMBER_ANY, std::nullopt},
        {"1 2", NUMBER_ANY, std::nullopt},
        {"1e", NUMBER_ANY, std::nullopt},
        {"e5", NUMBER_ANY, std::nullopt},
        {".", NUMBER_ANY, std::nullopt},
        {"--1", NUMBER_ANY, std::nullopt},
        {"0x10", NUMBER_ANY, std::nullopt},
        {"inf", NUMBER_ANY, std::nullopt},
        {"nan", NUMBER_ANY, std::nullopt},
        {"1e400", NUMBER_ANY, std::nullopt},
    };
    for (const Case& c : cases) {
        // Comparing optionals checks presence and value together, and two empty ones are equal.
        // The value must match exactly, so "1.5E-3" has to parse to the same double as the literal
        // 0.0015.
        EXPECT_EQ(evaluate_value(c.text, c.kind), c.expected) << "'" << c.text << "' kind " << c.kind;
    }
}

// Validation does not stop at the first bad field: the user gets the complete list in one message,
// in the order of the boxes.
TEST(CalculatorValidation, every_invalid_field_adds_a_block_in_field_order) {
    const auto all = load_all_functions();
    // Entry 19: g, df, n1, n2. Three of four fields wrong, the valid one in between.
    const auto result = do_calculation(all[18], {"x", "0", "10", "2.0"});
    EXPECT_FALSE(result.value.has_value());
    EXPECT_EQ(result.status, CalculationStatus::invalid_input);
    // Must hold before the records are indexed below. The valid "10" leaves no record, so four
    // fields give three.
    ASSERT_EQ(result.invalid_inputs.size(), 3u);
    // field is the 0-based position of the input, not of the record. Here both are 1; after the
    // skipped field they part, and the record at index 2 belongs to the fourth input.
    EXPECT_EQ(result.invalid_inputs[1].field, 1);
    EXPECT_EQ(result.invalid_inputs[2].typed_text, "2.0");
    // The blocks are joined by one empty line and the text ends without a line break.
    EXPECT_EQ(error_message(result),
              "Invalid Hedges' g: x\n"
              "Hedges' g must be a real number.\n"
              "\n"
              "Invalid Degrees of Freedom: 0\n"
              "Degrees of Freedom must be an integer greater or equal to one.\n"
              "\n"
              "Invalid Control Sample Size: 2.0\n"
              "Control Sample Size must be an integer greater or equal to two.");
}

// Too few or too many texts must not break the calculation: a missing one is treated as an empty
// text and refused, and surplus ones are never looked at.
TEST(CalculatorValidation, blank_and_missing_inputs_are_reported_as_typed) {
    const auto all = load_all_functions();
    // A blank text keeps its blanks in the message; a box the caller did not pass counts as blank.
    const auto blank = do_calculation(all[1], {"  ", "16"});
    // Three spaces follow the colon: one from the message itself and two from the typed blanks.
    EXPECT_EQ(error_message(blank),
              "Invalid Standard Error:   \n"
              "Standard Error must be a real number greater or equal to zero.");
    const auto missing = do_calculation(all[1], {"0.5"});
    // The first line ends in the space after the colon because nothing was typed. The valid "0.5"
    // adds no block of its own.
    EXPECT_EQ(error_message(missing), "Invalid Sample Size: \nSample Size must be an integer greater or equal to two.");
    // Only the first n_inputs texts count: leftovers of a four-box window are ignored.
    EXPECT_DOUBLE_EQ(*do_calculation(all[0], {"4", "junk", "", "x"}).value, 2.0);
}

// Uses a made-up conversion whose formula records that it was called, as the returned value alone
// could not show whether it ran on bad input.
TEST(CalculatorValidation, formula_never_runs_on_invalid_input) {
    // Captured by reference in the formula, so it has to outlive the probe.
    bool ran = false;
    OstrellFunction probe{"probe",
                          "out",
                          {{"A", NUMBER_POSITIVE}, {"B", INT_1_OR_MORE}},
                          [&ran](std::span<const double>) {
                              ran = true;
                              return 1.0;
                          },
                          std::nullopt};
    // The first input is valid and the second is not, so a single bad field is enough to hold the
    // formula back.
    EXPECT_FALSE(do_calculation(probe, {"1", "1.5"}).value.has_value());
    // Has to come before the valid calculation below, which sets the flag.
    EXPECT_FALSE(ran);
    EXPECT_EQ(*do_calculation(probe, {" 1 ", "1"}).value, 1.0);
    // Shows that the flag does work, without which the earlier check for false would prove
    // nothing.
    EXPECT_TRUE(ran);
}

// Covers a failure that input checks cannot foresee: the input is valid, yet the formula has no
// defined result.
TEST(CalculatorValidation, a_formula_that_yields_nan_gives_a_message) {
    // For an input of 1 this computes 1 * INF - INF, that is infinity minus infinity, which is
    // NaN.
    OstrellFunction broken{
        "broken", "out", {{"A", NUMBER_ANY}}, [](std::span<const double> a) { return a[0] * INF - INF; }, std::nullopt};
    const auto result = do_calculation(broken, {"1"});
    EXPECT_FALSE(result.value.has_value());
    // A status separate from invalid_input, because no particular field is to blame; the message
    // accordingly names none.
    EXPECT_EQ(result.status, CalculationStatus::undefined_result);
    EXPECT_EQ(error_message(result), "The result is undefined for these inputs.");
}

// The function takes the text so far and returns it with one more block, so messages are built by
// feeding each result into the next call.
TEST(CalculatorValidation, add_error_message_separates_blocks_with_one_empty_line) {
    const InputField p{"One-tailed Probability", NUMBER_0_TO_1};
    const InputField r{"Correlation (r)", NUMBER_NEG1_TO_POS1};
    // With no earlier text the block starts at once, without an empty line in front.
    const std::string first = add_error_message("", p, "2");
    EXPECT_EQ(first,
              "Invalid One-tailed Probability: 2\n"
              "One-tailed Probability must be a real number between zero and one.");
    EXPECT_EQ(add_error_message(first, r, "-3"),
              first +
                  "\n\nInvalid Correlation (r): -3\n"
                  "Correlation (r) must be a real number between negative one and one.");
}

// The window's log, the report and the JSON of one conversion, all from the same result.
TEST(CalculatorViews, log_report_and_json_show_the_inputs_as_typed) {
    // The names contain <, > and & so that the views can be told apart: the report must escape
    // them for HTML, while the log and the JSON must leave them as they are.
    const OstrellFunction probe{"a<b",
                                "out & more",
                                {{"x <1>", NUMBER_ANY}, {"n", INT_1_OR_MORE}},
                                [](std::span<const double> a) { return a[0] / a[1]; },
                                std::nullopt};
    // The blanks around 1.5 are ignored for the arithmetic but must come back in the views that
    // show the inputs.
    const CalculationResult result = do_calculation(probe, {" 1.5 ", "4"});
    ASSERT_TRUE(result.value);
    // hand-derived: 1.5 / 4 = 0.375
    const CalculatorLogLines lines = log_lines(result, 2);
    EXPECT_EQ(lines.title, "a<b");
    // Two spaces precede 1.5: one belongs to the line's own " = " and one was typed.
    EXPECT_EQ(lines.inputs, (std::vector<std::string>{"» x <1> =  1.5 ", "» n = 4"}));
    // 0.375 is exact in binary, so two decimals is a true tie; rounding half up and rounding half
    // to even both give 0.38.
    EXPECT_EQ(lines.result, "→ out & more = 0.38");
    EXPECT_EQ(lines.value_text, "0.38");
    // Every line is a block of its own. The same result is now shown with four decimals, so the
    // precision belongs to the view and not to the calculation.
    EXPECT_EQ(report(result, 4),
              (OutputBlocks{{"<b>a&lt;b</b>"}, {"» x &lt;1&gt; =  1.5 "}, {"» n = 4"}, {"→ out &amp; more = 0.3750"}}));
    JsonWriter json;
    to_json(json, result);
    // The JSON carries the number as 0.375, without the padding or rounding of the text views, and
    // ends with a line break.
    EXPECT_EQ(json.str(),
              "{\"command\": \"calc\", \"conversion\": \"a<b\", \"output\": \"out & more\", "
              "\"result\": 0.375}\n");
}

// Without a value the three views differ: the report is empty, the log refuses with an exception,
// and the JSON turns into an error object. Callers of log_lines therefore have to check the value
// first.
TEST(CalculatorViews, a_result_without_a_value_has_only_its_message) {
    const auto all = load_all_functions();
    const CalculationResult result = do_calculation(all[17], {"1"});  // r = 1: outside the domain
    // A value outside the domain counts as invalid input, not as an undefined result, although 1
    // is within the range of the field's kind.
    EXPECT_EQ(result.status, CalculationStatus::invalid_input);
    EXPECT_TRUE(report(result, 4).empty());
    EXPECT_THROW(log_lines(result, 4), std::invalid_argument);
    JsonWriter json;
    to_json(json, result);
    // The error object has no command or conversion key. The line break inside the message appears
    // as the escape \n, which keeps the JSON on one line.
    EXPECT_EQ(json.str(),
              "{\"error\": \"Invalid Correlation (r): 1\\nCorrelation (r) must be a real "
              "number strictly between negative one and one.\"}\n");
}

}  // namespace
}  // namespace vantric
