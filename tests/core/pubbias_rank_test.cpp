// The rank correlation test: ranks, Kendall's tau-b against a brute-force pair count, Spearman's
// rho, the randomization's probability and the cases where the correlation is undefined.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/analysis/parallel_blocks.h"
#include "core/pubbias/rank_correlation.h"
#include "core/pubbias/rank_statistics.h"
#include "pubbias_test_data.h"

namespace vantric {
namespace {

using testing::pub_bias_options;
using testing::pub_bias_reference;
using testing::pub_bias_table;
using testing::pub_bias_text;

// tau-b by its definition: every pair classified, T_a and T_b from the tie groups.
double brute_force_tau_b(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t n = a.size();
    double s = 0.0;
    double ties_a = 0.0;  // pairs tied in a: sum over groups t(t - 1) / 2
    double ties_b = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const double da = a[i] - a[j];
            const double db = b[i] - b[j];
            // Two separate ifs, so a pair tied in both lists counts in both totals. Its product da
            // * db is 0, so it adds nothing to s.
            if (da == 0.0) ties_a += 1.0;
            if (db == 0.0) ties_b += 1.0;
            if (da * db > 0.0) s += 1.0;
            if (da * db < 0.0) s -= 1.0;
        }
    // n(n - 1) is twice the number of pairs, hence the factors of 2 in the return line. For 1, 2,
    // 3, 4 against 1, 3, 2, 4: s = 5 - 1 = 4, nn = 12, no ties, giving 8 / 12.
    const double nn = static_cast<double>(n) * static_cast<double>(n - 1);
    // If one list is all ties, its factor is 0 and s is 0 too, so 0 / 0 yields NaN. The random
    // test below relies on that to recognise undefined cases.
    return 2.0 * s / std::sqrt((nn - 2.0 * ties_a) * (nn - 2.0 * ties_b));
}

TEST(RankStatistics, TiedValuesShareTheAverageRank) {
    // The two 7s fill positions 2 and 3 and share 2.5. Halves are exact in binary, so the lists
    // can be compared with ==.
    EXPECT_EQ(get_ranks(std::vector<double>{5, 7, 7, 9}), (std::vector<double>{1, 2.5, 2.5, 4}));
    // The three 3s fill positions 2, 3 and 4, whose average is 3, so here the ranks happen to
    // equal the values. The result keeps the order of the input, not the sorted order.
    EXPECT_EQ(get_ranks(std::vector<double>{3, 1, 3, 3}), (std::vector<double>{3, 1, 3, 3}));
}

// Random lists drawn from a few values, so ties in either list and in both at once are common.
TEST(RankStatistics, TauBMatchesTheBruteForcePairCountOnDataWithTies) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        // One generator per seed makes a failing case repeatable from the seed number printed with
        // it.
        std::mt19937 gen(seed);
        // Lengths run from 2 to 151. A pair needs two values, so 2 is the shortest list worth
        // drawing.
        const int n = 2 + static_cast<int>(gen() % 150);
        // The upper bound is 1 to 12, so each list draws from 2 to 13 distinct values and long
        // lists must contain ties.
        std::uniform_int_distribution<int> few(0, 1 + static_cast<int>(gen() % 12));
        std::vector<double> a(static_cast<std::size_t>(n)), b(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = few(gen);
            // Halving gives b another scale than a without rounding, so equal draws still differ
            // by exactly 0 in the brute-force count.
            b[i] = few(gen) * 0.5;
        }
        const double expected = brute_force_tau_b(a, b);
        // A short list can come out all equal. NaN is not near anything, itself included, so this
        // case needs its own check and skips the rest.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(kendalls_tau(a, b))) << "seed " << seed;
            continue;
        }
        EXPECT_NEAR(kendalls_tau(a, b), expected, 1e-12) << "seed " << seed << ", n " << n;
        // The workspace form gives the same for several lists against one.
        KendallTauB against_b(b);
        EXPECT_NEAR(against_b(a), expected, 1e-12);
        // Shuffling changes which a goes with which b but leaves the tie groups alone, so tau
        // stays defined. Calling the same object again would show anything the first call left
        // behind in its workspace.
        std::shuffle(a.begin(), a.end(), gen);
        EXPECT_NEAR(against_b(a), brute_force_tau_b(a, b), 1e-12) << "seed " << seed;
    }
}

TEST(RankStatistics, TauIsUndefinedWhenAListIsAllTies) {
    // The constant list is second here and first in the next check, so both factors of the
    // denominator are covered.
    EXPECT_TRUE(std::isnan(kendalls_tau(std::vector<double>{1, 2, 3}, std::vector<double>{4, 4, 4})));
    EXPECT_TRUE(std::isnan(correlation(std::vector<double>{2, 2, 2}, std::vector<double>{1, 2, 3})));
    // hand-derived: ranks 1..4 against 1, 3, 2, 4: five concordant, one discordant pair
    EXPECT_DOUBLE_EQ(kendalls_tau(std::vector<double>{1, 2, 3, 4}, std::vector<double>{1, 3, 2, 4}), 4.0 / 6.0);
    // hand-derived: Pearson of 1..4 and 1, 3, 2, 4: sum of products 4, sums of squares 5 and 5
    EXPECT_DOUBLE_EQ(correlation(std::vector<double>{1, 2, 3, 4}, std::vector<double>{1, 3, 2, 4}), 0.8);
}

RankCorrelationResult run_rank(const VantricData& data, std::string_view method, int iterations, bool sample_size,
                               std::optional<std::uint64_t> seed = 7) {
    PubBiasOptions o = pub_bias_options(data, RANKCOR);
    o.cor_test = RANK_CORRELATION_METHODS.from_name(method).value();
    o.randomize_model = iterations;
    if (sample_size) o.sample_size = data.col(2);
    AnalysisRun run;
    run.seed = seed;
    return rank_correlation_analysis(data, o, run);
}

TEST(RankCorrelation, TwoStudiesGiveProbabilityOne) {
    // Every permutation of two ranks gives tau (or rho) = +1 or -1: all 999 reach |r|.
    const auto data = pub_bias_table({0.2, 0.9}, {0.1, 0.3});
    for (const char* method : {"tau", "rho"}) {
        const RankCorrelationResult r = run_rank(*data, method, 999, false);
        // The optionals are dereferenced below, so the test must stop here if either is empty.
        ASSERT_TRUE(r.statistic && r.p) << method;
        EXPECT_DOUBLE_EQ(std::fabs(*r.statistic), 1.0);
        // The observed order counts as one arrangement beside the 999 random ones, hence 1000 and
        // a probability of 1000 / 1000.
        EXPECT_EQ(r.p->count, 1000);
        EXPECT_EQ(r.p->p(), 1.0);
        EXPECT_NE(pub_bias_text(report(r, {4})).find("Probability = 1.0000"), std::string::npos);
    }
}

TEST(RankCorrelation, StrictlyRisingStudiesAreSignificantWithEitherMethod) {
    // Standardized effects (-3.46, -1.04, 0.05, 0.78, 1.35, 1.82, 2.23, 2.59: computed by hand from
    // e = 0.2 i, v = 0.02 i) rise with the variance, and the sample sizes rise with both.
    std::vector<double> e, v, n;
    for (int i = 1; i <= 8; ++i) {
        e.push_back(0.2 * i);
        v.push_back(0.02 * i);
        n.push_back(10 * i);
    }
    const auto data = pub_bias_table(e, v, n);
    for (const char* method : {"tau", "rho"})
        for (const bool by_size : {false, true}) {
            const RankCorrelationResult r = run_rank(*data, method, 999, by_size);
            ASSERT_TRUE(r.statistic) << method;
            EXPECT_DOUBLE_EQ(*r.statistic, 1.0) << method;
            // Only the identity and (for |r|) the reversal reach 1: 2 of 8! arrangements.
            EXPECT_LT(r.p->p(), 0.01) << method << " " << by_size;
            // The observed order is itself counted, so the count cannot be 0. Random hits are
            // rare: 999 draws at 2 in 40320 expect about 0.05, while the bound of 0.01 allows a
            // count of up to 9 in 1000.
            EXPECT_GE(r.p->count, 1);
        }
}

TEST(RankCorrelation, DominantStudyIsStandardizedByItsDeviationsVariance) {
    // hand-derived: weights 100, 1, 1/1.2, 1/1.4 give sum_w = 102.5476, mean = .013838 and
    // 1/sum_w = .0097516. The dominant first study has v* = .01 - .0097516 = .000248, so
    // e* = -.013838 / .015761 = -.878, below the second study's -.2139 / .99511 = -.215; the
    // others give .904 and .921. The effects' ranks 1 2 3 4 are those of the variances: tau and
    // rho are 1. Adding 1/sum_w instead would give the first study e* = -.098, above the second,
    // and tau 2/3, rho .8.
    const auto data = pub_bias_table({0.0, -0.2, 1.0, 1.1}, {0.01, 1.0, 1.2, 1.4});
    for (const char* method : {"tau", "rho"}) {
        const RankCorrelationResult r = run_rank(*data, method, 99, false);
        ASSERT_TRUE(r.statistic) << method;
        EXPECT_DOUBLE_EQ(*r.statistic, 1.0) << method;
    }
}

TEST(RankCorrelation, StatisticsMatchMetaforOnTiedAndPublishedData) {
    // tests/data/reference/pub_bias.R: ranktest()'s tau-b and cor(method = "spearman").
    const auto six = pub_bias_table({0.1, 0.3, 0.5, 0.9, 1.5, 2.2}, {0.1, 0.2, 0.1, 0.3, 0.5, 0.6});
    const auto bcg = testing::bcg_table();
    for (const auto& [name, data] : {std::pair{"six", six.get()}, std::pair{"bcg", bcg.get()}})
        for (const char* method : {"tau", "rho"}) {
            // The statistic comes from the data and not from the permutations, so 99 iterations
            // are enough for this comparison.
            const RankCorrelationResult r = run_rank(*data, method, 99, false);
            ASSERT_TRUE(r.statistic);
            EXPECT_NEAR(*r.statistic, pub_bias_reference(name, "rank-correlation", "fixed", method, "statistic"), 1e-12)
                << name << " " << method;
        }
}

TEST(RankCorrelation, SeededProbabilityIsTheSameOnOneThreadOrSeveral) {
    std::mt19937_64 gen(11);
    std::normal_distribution<double> effect(0.3, 0.4);
    std::uniform_real_distribution<double> variance(0.01, 0.2);
    std::vector<double> e(300), v(300);
    for (std::size_t i = 0; i < e.size(); ++i) {
        e[i] = effect(gen);
        v[i] = variance(gen);
    }
    const auto data = pub_bias_table(e, v);
    for (const char* method : {"tau", "rho"}) {
        resampling_thread_limit() = 1;
        const RankCorrelationResult one = run_rank(*data, method, 2999, false, 42);
        resampling_thread_limit() = 4;
        const RankCorrelationResult four = run_rank(*data, method, 2999, false, 42);
        // The third thread cannot start: two threads and the calling one share the blocks.
        resampling_failing_thread_start() = 3;
        const RankCorrelationResult short_of_one = run_rank(*data, method, 2999, false, 42);
        resampling_failing_thread_start() = 1;
        const RankCorrelationResult caller_only = run_rank(*data, method, 2999, false, 42);
        resampling_failing_thread_start() = 0;
        resampling_thread_limit() = 0;
        EXPECT_EQ(one.p->count, four.p->count) << method;
        EXPECT_EQ(one.p->count, short_of_one.p->count) << method;
        EXPECT_EQ(one.p->count, caller_only.p->count) << method;
        // Another seed draws other permutations.
        const RankCorrelationResult other = run_rank(*data, method, 2999, false, 43);
        EXPECT_EQ(*other.statistic, *one.statistic);
        EXPECT_NE(other.p->count, one.p->count) << method;
    }
}

TEST(RankCorrelation, ProbabilityShowsEnoughDecimalsForItsIterations) {
    std::vector<double> e, v;
    for (int i = 1; i <= 8; ++i) {
        e.push_back(0.2 * i);
        v.push_back(0.02 * i);
    }
    const auto data = pub_bias_table(e, v);
    // With 99999 iterations the probability is a multiple of 1 / 100000, which four decimals
    // cannot show. About 5 random hits are expected, so it lies near 0.00006.
    const std::string text = pub_bias_text(report(run_rank(*data, "tau", 99999, false), {4}));
    EXPECT_NE(text.find("Kendall's &tau; = 1.0000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Probability = 0.0000"), std::string::npos) << text;  // five decimals: 0.0000x
    // A line break straight after the fourth decimal would mean the probability had been cut to
    // the 4 digits requested for the statistic.
    EXPECT_EQ(text.find("Probability = 0.0000\n"), std::string::npos) << text;
    const std::string rho = pub_bias_text(report(run_rank(*data, "rho", 999, false), {2}));
    EXPECT_NE(rho.find("Spearman's &rho; = 1.00\n"), std::string::npos) << rho;
    EXPECT_NE(rho.find("<h3>Rank Correlation Results</h3>"), std::string::npos);
}

TEST(RankCorrelation, UndefinedCorrelationsGiveOneLineAndNoStatistic) {
    struct Case {
        const char* name;
        std::vector<double> e, v, n;
        bool by_size;
        PubBiasMessage message;
        const char* text;
    };
    // Equal effects all lie on their own pooled mean, so every standardized effect is 0 whatever
    // its variance. In each case one side of the correlation is constant and tau has no value.
    const std::vector<Case> cases{
        {"equal effects",
         {0.4, 0.4, 0.4},
         {0.1, 0.2, 0.3},
         {},
         false,
         PubBiasMessage::rank_equal_effects,
         "same standardized effect size"},
        {"equal variances",
         {0.1, 0.4, 0.8},
         {0.2, 0.2, 0.2},
         {},
         false,
         PubBiasMessage::rank_equal_variances,
         "same variance"},
        {"equal sample sizes",
         {0.1, 0.4, 0.8},
         {0.1, 0.2, 0.3},
         {40, 40, 40},
         true,
         PubBiasMessage::rank_equal_sample_sizes,
         "same sample size"},
    };
    for (const Case& c : cases) {
        const auto data = pub_bias_table(c.e, c.v, c.n);
        const RankCorrelationResult r = run_rank(*data, "tau", 999, c.by_size);
        EXPECT_EQ(r.messages, std::vector<PubBiasMessage>{c.message}) << c.name;
        EXPECT_FALSE(r.statistic) << c.name;
        EXPECT_FALSE(r.p) << c.name;
        const std::string text = pub_bias_text(report(r, {4}));
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        // The undefined correlation is NaN inside the calculation. The reader should see the
        // reason in words, with neither the number nor the results heading.
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("Rank Correlation Results"), std::string::npos) << text;
    }
}

TEST(RankCorrelation, SampleSizeOfZeroIsInvalidOnlyWhenSampleSizesAreUsed) {
    const auto data = pub_bias_table({0.1, 0.5, 0.2, 0.9}, {0.1, 0.2, 0.3, 0.4}, {20, 0, 35, 50});
    // The zero sits in the second row, so s2 is dropped and three studies remain. The second run
    // uses the same table without the size column, and all four count.
    const RankCorrelationResult with = run_rank(*data, "tau", 99, true);
    EXPECT_EQ(with.invalid_studies, std::vector<std::string>{"s2"});
    EXPECT_EQ(with.n, 3);
    const RankCorrelationResult without = run_rank(*data, "tau", 99, false);
    EXPECT_TRUE(without.invalid_studies.empty());
    EXPECT_EQ(without.n, 4);
    // One valid study: the message, nothing else.
    const auto one = pub_bias_table({0.1}, {0.1});
    const RankCorrelationResult r = run_rank(*one, "tau", 99, false);
    EXPECT_TRUE(r.has(PubBiasMessage::too_few_studies));
    EXPECT_NE(pub_bias_text(report(r, {4})).find("Fewer than two studies were valid for analysis"), std::string::npos);
}

}  // namespace
}  // namespace vantric
