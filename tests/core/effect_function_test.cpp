#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/data/table.h"
#include "core/effects/effect_function.h"
#include "core/effects/effect_size_options.h"

namespace vantric {
namespace {

// One row per case; every cell given as it would come out of the import.
VantricCol* add_column(VantricData& data, const std::string& label,
                       const std::vector<std::optional<CellContent>>& cells) {
    VantricCol* col = data.add_col(label);
    for (std::size_t r = 0; r < cells.size(); ++r) {
        while (data.nrows() <= static_cast<int>(r)) data.add_row();
        if (cells[r]) data.add_value(static_cast<int>(r), col->position(), *cells[r]);
    }
    return col;
}

TEST(EffectFunctionRecords, NamesCitationsAndFlags) {
    struct Case {
        VantricEffectFunction f;
        std::string name;
        std::vector<std::string> citations;
        bool log, z;
    };
    const Case cases[] = {
        {hedges_d_function(), "Hedges' d", {"Hedges_Olkin_1985"}, false, false},
        {ln_rr_function(), "ln Response Ratio", {"Hedges_et_1999"}, true, false},
        {odds_ratio_function(),
         "ln Odds Ratio",
         {"Berlin_et_1989", "LAbbe_et_1987", "Mantel_and_Haenszel_1959", "Normand_1999"},
         true,
         false},
        {rate_difference_function(),
         "Rate Difference",
         {"Berlin_et_1989", "DerSimonian_Laird_1986", "LAbbe_et_1987", "Normand_1999"},
         false,
         false},
        {relative_rate_function(),
         "ln Relative Rate",
         {"Greenland_1987", "LAbbe_et_1987", "Normand_1999"},
         true,
         false},
        {fishers_z_function(), "Fisher's Z-transform", {"Cooper_1998", "Fisher_1928", "Rosenthal_1991"}, false, true},
        {logit_function(), "Logit", {"Mengerson_Gurevitch_2013"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.f.name, c.name);
        EXPECT_EQ(c.f.citations, c.citations);
        EXPECT_EQ(c.f.log_transformed, c.log);
        EXPECT_EQ(c.f.z_transformed, c.z);
        EXPECT_NE(c.f.calculate, nullptr);
    }
}

TEST(CheckPolarity, NegativeNumbersAndDashReverse) {
    VantricData data;
    const VantricCol* pol =
        add_column(data, "sign",
                   {CellContent{-2LL}, CellContent{std::string("-")}, CellContent{std::string("neg")}, CellContent{0LL},
                    std::nullopt, CellContent{std::string("-0.5")}, CellContent{-0.25}, CellContent{std::string("+")},
                    CellContent{std::string(" -")}, CellContent{3.0}});
    const bool reversed[] = {true, true, false, false, false, true, true, false, false, false};
    EffectSizeOptions options;
    options.polarity = pol;
    for (int r = 0; r < data.nrows(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(check_polarity(1.5, data, r, options), reversed[r] ? -1.5 : 1.5);
    }
    options.polarity = nullptr;
    EXPECT_EQ(check_polarity(1.5, data, 0, options), 1.5);
}

// Columns deliberately out of the order in which the formula takes them, so that a mix-up of
// roles shows up as a wrong number.
struct MeansTable {
    VantricData data;
    EffectSizeOptions options;
    MeansTable() {
        // row 0: the worked Hedges' d case, with an integer, a real and a numeric text;
        // row 1: empty treatment SD; row 2: text SD; row 3: "inf" read from the file;
        // row 4: the same as row 0 with polarity "-"
        using C = std::optional<CellContent>;
        const std::string two = "2";
        options.treatment_n = add_column(data, "nT", {C{10LL}, C{10LL}, C{10LL}, C{10LL}, C{10LL}});
        options.control_means = add_column(data, "mC", {C{10LL}, C{10LL}, C{10LL}, C{10LL}, C{10LL}});
        options.treatment_sd =
            add_column(data, "sT", {C{two}, std::nullopt, C{std::string("n/a")}, C{std::string("inf")}, C{2.0}});
        options.treatment_means = add_column(data, "mT", {C{12.0}, C{12.0}, C{12.0}, C{12.0}, C{12.0}});
        options.control_sd = add_column(data, "sC", {C{2LL}, C{2LL}, C{2LL}, C{2LL}, C{2LL}});
        options.control_n = add_column(data, "nC", {C{10LL}, C{10LL}, C{10LL}, C{10LL}, C{10LL}});
        options.polarity =
            add_column(data, "pol", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, C{std::string("-")}});
    }
};

TEST(CalculateFromTable, HedgesDReadsEachRoleFromItsColumn) {
    MeansTable t;
    const double d = 68.0 / 71.0;  // hand-derived: J with n_T = n_C = 10, S = 2
    const auto row0 = calculate_hedges_d(t.data, 0, t.options).estimate;
    ASSERT_TRUE(row0);
    EXPECT_NEAR(row0->effect, d, 1e-14);
    EXPECT_NEAR(row0->variance, 0.2 + d * d / 40, 1e-14);
    // an empty or text cell is a gap in the table; "inf" is a number the measure cannot take
    using K = EffectProblemKind;
    const std::pair<int, EffectProblem> failures[] = {{1, {K::missing, EffectInput::treatment_sd}},
                                                      {2, {K::missing, EffectInput::treatment_sd}},
                                                      {3, {K::not_finite, EffectInput::treatment_sd}}};
    for (const auto& [r, error] : failures) {
        const EffectOutcome outcome = calculate_hedges_d(t.data, r, t.options);
        EXPECT_FALSE(outcome.estimate) << r;
        EXPECT_EQ(outcome.error, error) << r;
    }
    // polarity flips the effect, never the variance
    const auto row4 = calculate_hedges_d(t.data, 4, t.options).estimate;
    ASSERT_TRUE(row4);
    EXPECT_NEAR(row4->effect, -d, 1e-14);
    EXPECT_NEAR(row4->variance, 0.2 + d * d / 40, 1e-14);
    // the record calls the same calculation
    EXPECT_EQ(hedges_d_function().calculate(t.data, 0, t.options).estimate->effect, row0->effect);
    // hand-derived: ln(12/10), v = 4/(10*144) + 4/(10*100)
    const auto rr = calculate_ln_rr(t.data, 0, t.options).estimate;
    ASSERT_TRUE(rr);
    EXPECT_NEAR(rr->effect, std::log(1.2), 1e-14);
    EXPECT_NEAR(rr->variance, 4.0 / 1440 + 4.0 / 1000, 1e-14);
}

TEST(CalculateFromTable, MissingColumnChoiceMakesRowInvalid) {
    MeansTable t;
    t.options.control_sd = nullptr;
    const EffectProblem missing_sd{EffectProblemKind::missing, EffectInput::control_sd};
    EXPECT_EQ(calculate_hedges_d(t.data, 0, t.options).error, missing_sd);
    // a column of another table is not read by position
    VantricData other;
    other.add_row();
    const VantricCol* foreign = add_column(other, "x", {CellContent{2LL}});
    t.options.control_sd = foreign;
    EXPECT_EQ(calculate_hedges_d(t.data, 0, t.options).error, missing_sd);
}

TEST(CalculateFromTable, CountsGoToTheirGroupAndResponseRow) {
    VantricData data;
    EffectSizeOptions o;
    using C = std::optional<CellContent>;
    // the worked table: treatment 10 responses / 10 not, control 5 / 15
    o.treatment_no_response = add_column(data, "B2", {C{10LL}});
    o.control_response = add_column(data, "A", {C{5LL}});
    o.treatment_response = add_column(data, "B", {C{10LL}});
    o.control_no_response = add_column(data, "A2", {C{15LL}});
    // hand-derived (see the formula tests): e = 1.04, v = 0.416; swapping the groups gives -1.04
    const auto odds = calculate_odds_ratio(data, 0, o).estimate;
    ASSERT_TRUE(odds);
    EXPECT_NEAR(odds->effect, 1.04, 1e-12);
    EXPECT_NEAR(odds->variance, 0.416, 1e-12);
    const auto diff = calculate_rate_difference(data, 0, o).estimate;  // 0.5 - 0.25
    ASSERT_TRUE(diff);
    EXPECT_NEAR(diff->effect, 0.25, 1e-15);
    const auto rel = calculate_relative_rate(data, 0, o).estimate;  // ln(0.5 / 0.25)
    ASSERT_TRUE(rel);
    EXPECT_NEAR(rel->effect, std::log(2.0), 1e-15);
}

TEST(CalculateFromTable, CorrelationAndProbabilityColumns) {
    VantricData data;
    EffectSizeOptions o;
    using C = std::optional<CellContent>;
    o.correlation = add_column(data, "r", {C{0.5}, C{1LL}});
    o.correlation_n = add_column(data, "n", {C{28LL}, C{28LL}});
    o.probability = add_column(data, "p", {C{0.2}, C{std::string("nan")}});
    o.probability_n = add_column(data, "pn", {C{50LL}, C{50LL}});
    // hand-derived: 0.5 ln 3, 1/25; ln(0.25), 1/10 + 1/40
    EXPECT_NEAR(calculate_fishers_z(data, 0, o).estimate->effect, 0.5 * std::log(3.0), 1e-14);
    EXPECT_NEAR(calculate_fishers_z(data, 0, o).estimate->variance, 0.04, 1e-15);
    EXPECT_EQ(calculate_fishers_z(data, 1, o).error, EffectProblem{EffectProblemKind::r_one});
    EXPECT_NEAR(calculate_logit(data, 0, o).estimate->effect, std::log(0.25), 1e-14);
    EXPECT_NEAR(calculate_logit(data, 0, o).estimate->variance, 0.125, 1e-15);
    // "nan" text reads as a number, but not a finite one
    EXPECT_EQ(calculate_logit(data, 1, o).error,
              (EffectProblem{EffectProblemKind::not_finite, EffectInput::probability}));
}

}  // namespace
}  // namespace vantric
