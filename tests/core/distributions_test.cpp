// Reference values: tests/core/distributions_reference.py (closed forms evaluated in 320-digit
// decimal arithmetic, no statistics library), rounded to 17 significant digits.

#include "core/stats/distributions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace vantric {
namespace {

// Compares the normal, t, chi-square and F functions with precomputed reference values, with
// weight on far tails where precision is easily lost. Most tests pass a table of cases to run(),
// which calls each function and hands the result to expect_relative. The tolerance is a fraction
// of the expected value, so a tail of 1e-111 is held to as many digits as a value near 1. Limits
// such as 0, 1 and infinity are compared exactly, outside the tables.
constexpr double rel_tol = 1e-10;
const double inf = std::numeric_limits<double>::infinity();

// With an expected 6.2e-16 the allowed error is about 6e-26, whereas a fixed 1e-10 would accept 0.
// The absolute value is needed because quantiles can be negative and a tolerance cannot. An
// expected infinity would make the tolerance infinite as well, so such values do not belong here.
void expect_relative(double actual, double expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, rel_tol * std::fabs(expected)) << what;
}

// The call is stored as a function and made only inside run(), so the result is computed right
// where its label is at hand for the failure message.
struct Case {
    const char* what;
    std::function<double()> compute;
    double expected;
};

// EXPECT_NEAR does not end the test, so one wrong value does not hide the cases after it.
void run(const std::vector<Case>& cases) {
    for (const auto& c : cases) expect_relative(c.compute(), c.expected, c.what);
}

TEST(Distributions, normal_cdf_and_upper_tail_match_erf_series_into_the_tails) {
    // The upper tail has its own function because subtracting from 1 loses the digits. Near 1
    // doubles lie about 1.1e-16 apart, so 1 - normal_cdf(8) gives about 6.7e-16 instead of
    // 6.2e-16, some 7% off.
    run({
        {"Phi(-8)", [] { return normal_cdf(-8); }, 6.2209605742717839e-16},
        {"Phi(-3)", [] { return normal_cdf(-3); }, 0.0013498980316300946},
        {"Phi(-1)", [] { return normal_cdf(-1); }, 0.15865525393145705},
        {"Phi(0.5)", [] { return normal_cdf(0.5); }, 0.69146246127401312},
        {"Phi(2)", [] { return normal_cdf(2); }, 0.97724986805182079},
        {"Phi(8)", [] { return normal_cdf(8); }, 0.99999999999999933},
        {"1-Phi(8)", [] { return normal_upper_tail(8); }, 6.2209605742717839e-16},
        {"1-Phi(2)", [] { return normal_upper_tail(2); }, 0.022750131948179209},
        {"1-Phi(-1)", [] { return normal_upper_tail(-1); }, 0.84134474606854293},
        {"1-Phi(-8)", [] { return normal_upper_tail(-8); }, 0.99999999999999933},
    });
    EXPECT_EQ(normal_cdf(0.0), 0.5);
}

TEST(Distributions, normal_quantiles_invert_the_distribution_function) {
    // The references for 0.025 and 0.975 differ in the last digits because each probability is
    // itself rounded to a double. The gap is far below the tolerance.
    run({
        {"q(1e-10)", [] { return normal_quantile(1e-10); }, -6.3613409024040566},
        {"q(0.025)", [] { return normal_quantile(0.025); }, -1.9599639845400543},
        {"q(0.3)", [] { return normal_quantile(0.3); }, -0.52440051270804078},
        {"q(0.975)", [] { return normal_quantile(0.975); }, 1.9599639845400538},
        {"q(0.999999)", [] { return normal_quantile(0.999999); }, 4.7534243088170873},
        // upper quantile of p is the quantile of 1 - p, without forming 1 - p
        {"uq(1e-10)", [] { return normal_upper_quantile(1e-10); }, 6.3613409024040566},
        {"uq(0.025)", [] { return normal_upper_quantile(0.025); }, 1.9599639845400543},
    });
    // Probabilities of exactly 0 and 1 are valid and give infinities. For the upper quantile the
    // signs swap, since an upper tail of 0 lies at plus infinity.
    EXPECT_EQ(normal_quantile(0.0), -inf);
    EXPECT_EQ(normal_quantile(1.0), inf);
    EXPECT_EQ(normal_upper_quantile(0.0), inf);
    EXPECT_EQ(normal_upper_quantile(1.0), -inf);
}

TEST(Distributions, t_with_one_df_is_cauchy) {
    // With one degree of freedom the distribution function is 1/2 + atan(x)/pi, so cdf(3) is 0.5 +
    // 0.3976 = 0.8976. Far out the upper tail approaches 1/(pi x), which gives about 3.18e-11 at
    // 1e10.
    run({
        {"cdf(-1e6)", [] { return t_cdf(-1e6, 1); }, 3.1830988618368455e-07},
        {"cdf(-2)", [] { return t_cdf(-2, 1); }, 0.14758361765043326},
        {"cdf(0.5)", [] { return t_cdf(0.5, 1); }, 0.64758361765043326},
        {"cdf(3)", [] { return t_cdf(3, 1); }, 0.89758361765043326},
        {"upper(3)", [] { return t_upper_tail(3, 1); }, 0.10241638234956672},
        {"upper(1e10)", [] { return t_upper_tail(1e10, 1); }, 3.1830988618379065e-11},
        {"upper(-1e6)", [] { return t_upper_tail(-1e6, 1); }, 0.99999968169011377},
        {"quantile(1e-12)", [] { return t_quantile(1e-12, 1); }, -318309886183.79065},
        {"quantile(0.1)", [] { return t_quantile(0.1, 1); }, -3.0776835371752531},
        {"quantile(0.975)", [] { return t_quantile(0.975, 1); }, 12.706204736174694},
        {"upper quantile(0.025)", [] { return t_upper_quantile(0.025, 1); }, 12.706204736174694},
    });
}

TEST(Distributions, t_with_integer_df_matches_finite_sums) {
    // With two degrees of freedom the quantile is (2p - 1) / sqrt(2p(1 - p)); for p = 0.975 that
    // is 0.95 / 0.2208 = 4.3027. At a million degrees of freedom the upper tail at 2.5 still
    // differs from the normal one by about 1 part in 100,000, so replacing t by the normal
    // distribution there would fail.
    run({
        {"df2 cdf(-4)", [] { return t_cdf(-4, 2); }, 0.028595479208968318},
        {"df2 upper(5)", [] { return t_upper_tail(5, 2); }, 0.018874775675311862},
        {"df2 quantile(1e-9)", [] { return t_quantile(1e-9, 2); }, -22360.679741456875},
        {"df2 quantile(0.3)", [] { return t_quantile(0.3, 2); }, -0.61721339984836765},
        {"df2 quantile(0.975)", [] { return t_quantile(0.975, 2); }, 4.3026527297494619},
        {"df3 cdf(0.75)", [] { return t_cdf(0.75, 3); }, 0.74614271028793289},
        {"df3 upper(5)", [] { return t_upper_tail(5, 3); }, 0.0076962190366511507},
        {"df4 cdf(-4)", [] { return t_cdf(-4, 4); }, 0.008065044950046266},
        {"df4 upper(2.5)", [] { return t_upper_tail(2.5, 4); }, 0.03338327240599407},
        {"df1e6 cdf(-4)", [] { return t_cdf(-4, 1e6); }, 3.1673517005024051e-05},
        {"df1e6 cdf(0.75)", [] { return t_cdf(0.75, 1e6); }, 0.77337255939929239},
        {"df1e6 upper(2.5)", [] { return t_upper_tail(2.5, 1e6); }, 0.0062097447510816228},
        {"df1e6 upper(5)", [] { return t_upper_tail(5, 1e6); }, 2.8669989354453708e-07},
    });
}

TEST(Distributions, t_with_fractional_df_matches_incomplete_beta) {
    // The case cdf(-3) takes its reference from symmetry: the lower tail at -3 equals the upper
    // tail at 3, which is 1 minus the distribution function there.
    run({
        {"df0.5 upper(-3)", [] { return t_upper_tail(-3, 0.5); }, 0.81634592200702827},
        {"df0.5 upper(40)", [] { return t_upper_tail(40, 0.5); }, 0.050704899964747176},
        {"df2.5 upper(1.5)", [] { return t_upper_tail(1.5, 2.5); }, 0.12391822654314813},
        {"df2.5 cdf(-3)", [] { return t_cdf(-3, 2.5); }, 1 - 0.96371195222548411},
        {"df7.25 upper(40)", [] { return t_upper_tail(40, 7.25); }, 4.5004284104708706e-10},
        {"df7.25 upper(1.5)", [] { return t_upper_tail(1.5, 7.25); }, 0.087921358062199848},
    });
    // the quantile at fractional df lands back on the same probability
    for (double p : {1e-8, 0.05, 0.6, 0.999}) {
        // Checks the quantile through the distribution function, so the pair must agree with each
        // other. The fixed values above tie the tail functions to outside references.
        expect_relative(t_cdf(t_quantile(p, 2.5), 2.5), p, "round trip at df 2.5");
        // The upper pair runs at other degrees of freedom, so the round trip covers both
        // fractional values.
        expect_relative(t_upper_tail(t_upper_quantile(p, 7.25), 7.25), p, "upper round trip");
    }
}

TEST(Distributions, central_intervals_are_symmetric_about_loc_and_scaled) {
    // hand-derived: the 95% t interval with 2 df is +-4.3026527297494619 (closed-form quantile)
    const Interval t = t_interval(0.95, 2, 1.0, 0.5);
    expect_relative(t.lower, 1.0 - 0.5 * 4.3026527297494619, "t lower");
    expect_relative(t.upper, 1.0 + 0.5 * 4.3026527297494619, "t upper");
    // The same rule without degrees of freedom: -2 plus or minus 2 * 1.96 gives about -5.92 and
    // 1.92. The negative centre shows that it is added with its sign.
    const Interval z = normal_interval(0.95, -2.0, 2.0);
    expect_relative(z.lower, -2.0 - 2.0 * 1.9599639845400543, "z lower");
    expect_relative(z.upper, -2.0 + 2.0 * 1.9599639845400543, "z upper");
    // infinite df is the normal distribution
    EXPECT_DOUBLE_EQ(t_interval(0.95, inf).upper, normal_interval(0.95).upper);
}

TEST(Distributions, chi_square_matches_closed_forms_far_into_the_upper_tail) {
    // With 1 df the upper tail is twice the normal tail at sqrt(x), so at 1 it is 2 * 0.158655 =
    // 0.31731. With 2 df it is exp(-x/2), which gives 0.0302 at 7. With 4 df it is (1 + x/2)
    // exp(-x/2), so the same point gives 4.5 * 0.0302 = 0.1359.
    run({
        {"df1 upper(0.001)", [] { return chi2_upper_tail(0.001, 1); }, 0.97477287936996038},
        {"df1 cdf(0.001)", [] { return chi2_cdf(0.001, 1); }, 0.025227120630039613},
        {"df1 upper(1)", [] { return chi2_upper_tail(1, 1); }, 0.31731050786291409},
        {"df1 upper(3.84)", [] { return chi2_upper_tail(3.84, 1); }, 0.050043521248705099},
        {"df1 upper(30)", [] { return chi2_upper_tail(30, 1); }, 4.3204630578274975e-08},
        {"df1 cdf(30)", [] { return chi2_cdf(30, 1); }, 0.99999995679536946},
        // a large Q must give a tiny p, not 0
        {"df1 upper(500)", [] { return chi2_upper_tail(500, 1); }, 9.5053977665540912e-111},
        {"df2 upper(0.5)", [] { return chi2_upper_tail(0.5, 2); }, 0.77880078307140488},
        {"df2 upper(7)", [] { return chi2_upper_tail(7, 2); }, 0.030197383422318501},
        {"df2 upper(500)", [] { return chi2_upper_tail(500, 2); }, 2.6691902155412764e-109},
        {"df4 upper(7)", [] { return chi2_upper_tail(7, 4); }, 0.13588822540043324},
        {"df4 upper(500)", [] { return chi2_upper_tail(500, 4); }, 6.6996674410086034e-107},
    });
    // Both ends of the range are exact: nothing lies below 0 and nothing above infinity.
    EXPECT_EQ(chi2_cdf(0.0, 3), 0.0);
    EXPECT_EQ(chi2_upper_tail(0.0, 3), 1.0);
    EXPECT_EQ(chi2_upper_tail(inf, 3), 0.0);
}

TEST(Distributions, f_with_two_numerator_df_matches_closed_form) {
    // With two numerator degrees of freedom and d in the denominator the upper tail is (1 +
    // 2x/d)^(-d/2). For F(2,10) at 3 that is 1.6^-5 = 0.0954.
    run({
        {"F(2,5) upper(0.3)", [] { return f_upper_tail(0.3, 2, 5); }, 0.7532774095368846},
        {"F(2,5) cdf(0.3)", [] { return f_cdf(0.3, 2, 5); }, 0.24672259046311537},
        {"F(2,10) upper(3)", [] { return f_upper_tail(3, 2, 10); }, 0.095367431640625},
        {"F(2,7) upper(1000)", [] { return f_upper_tail(1000, 2, 7); }, 2.5056899803136423e-09},
        {"F(2,7) cdf(1000)", [] { return f_cdf(1000, 2, 7); }, 0.99999999749431001},
    });
}

TEST(Distributions, invalid_arguments_give_nan_instead_of_throwing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal even to itself, so an equality check could not pass and isnan is used
    // instead. A NaN argument has to come out as NaN and not as a probability.
    EXPECT_TRUE(std::isnan(normal_cdf(nan)));
    // Only probabilities outside 0 to 1 are invalid; the two ends give infinities.
    EXPECT_TRUE(std::isnan(normal_quantile(1.5)));
    EXPECT_TRUE(std::isnan(normal_quantile(-0.1)));
    // Degrees of freedom must be above zero, and zero itself is rejected. Infinity is allowed for
    // t and means the normal distribution.
    EXPECT_TRUE(std::isnan(t_cdf(1.0, 0.0)));
    EXPECT_TRUE(std::isnan(t_quantile(0.5, -2.0)));
    EXPECT_TRUE(std::isnan(chi2_upper_tail(1.0, 0.0)));
    EXPECT_TRUE(std::isnan(f_upper_tail(1.0, 2.0, nan)));
}

}  // namespace
}  // namespace vantric
