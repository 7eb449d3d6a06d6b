#pragma once
// Rank statistics of the rank correlation test: ranks with ties, Pearson's correlation (Spearman's
// rho when applied to ranks) and Kendall's tau-b.

#include <cstdint>
#include <span>
#include <vector>

namespace vantric {

// Ranks 1..n in ascending order, tied values sharing the average of the ranks they span
// (5, 7, 7, 9 -> 1, 2.5, 2.5, 4).
std::vector<double> get_ranks(std::span<const double> values);

// Pearson's product-moment correlation of two lists of equal length; NaN when either list has no
// spread.
double correlation(std::span<const double> x, std::span<const double> y);

// Kendall's tau-b of two lists of equal length (any numbers; the rank test passes ranks): 2S over
// the square root of (n(n - 1) - T_a)(n(n - 1) - T_b), S the concordant minus the discordant
// pairs, T the tie corrections sum t(t - 1) over groups of tied values. NaN when either list is all
// ties. O(n log n).
double kendalls_tau(std::span<const double> a, std::span<const double> b);

// Kendall's tau-b of many lists against one fixed list `b`, as the randomization test needs it:
// `b`'s order and ties are found once, and each call reuses the same arrays (nothing is allocated
// per call). A copy is an independent workspace for another thread.
class KendallTauB {
public:
    explicit KendallTauB(std::span<const double> b);
    // tau-b of `a` (same length as `b`) against `b`.
    double operator()(std::span<const double> a);

private:
    std::vector<std::uint32_t> order_;       // positions in ascending order of b
    std::vector<std::uint32_t> group_ends_;  // ends of the runs of equal b in that order
    std::vector<double> sequence_;           // a, in the order of b
    std::vector<double> scratch_;            // the merge sort's other half
    double pairs_ = 0.0;                     // n(n - 1) / 2
    double b_tied_pairs_ = 0.0;              // pairs tied in b
};

// Spearman's rho (Pearson's correlation) of many lists against one fixed list `y`, whose
// deviations from its mean are found once.
class PearsonAgainst {
public:
    explicit PearsonAgainst(std::span<const double> y);
    double operator()(std::span<const double> x) const;

private:
    std::vector<double> y_deviations_;
    double y_squares_ = 0.0;
};

}  // namespace vantric
