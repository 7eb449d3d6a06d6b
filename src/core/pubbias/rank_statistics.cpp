#include "core/pubbias/rank_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

#include "core/stats/ranks.h"

namespace vantric {

namespace {

constexpr double NOT_DEFINED = std::numeric_limits<double>::quiet_NaN();

// Pairs within runs of equal values of a sorted range: sum of t(t - 1) / 2.
double tied_pairs(const double* first, const double* last) {
    double pairs = 0.0;
    while (first != last) {
        const double* run = first + 1;
        while (run != last && *run == *first) ++run;
        const auto t = static_cast<double>(run - first);
        pairs += t * (t - 1.0) / 2.0;
        first = run;
    }
    return pairs;
}

// Runs this short are sorted by insertion, which counts their inversions as it shifts; the merge
// passes start from them.
constexpr std::size_t INSERTION_RUN = 32;

// Sorts `x` ascending and returns the number of pairs i < j with x[i] > x[j] (equal values are
// no inversion). `scratch` has the length of `x`.
std::int64_t sort_counting_inversions(std::vector<double>& x, std::vector<double>& scratch) {
    const std::size_t n = x.size();
    std::int64_t inversions = 0;
    for (std::size_t lo = 0; lo < n; lo += INSERTION_RUN) {
        const std::size_t hi = std::min(n, lo + INSERTION_RUN);
        for (std::size_t i = lo + 1; i < hi; ++i) {
            const double value = x[i];
            std::size_t j = i;
            while (j > lo && x[j - 1] > value) {
                x[j] = x[j - 1];
                --j;
            }
            inversions += static_cast<std::int64_t>(i - j);
            x[j] = value;
        }
    }
    double* from = x.data();
    double* to = scratch.data();
    for (std::size_t width = INSERTION_RUN; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(n, lo + width);
            const std::size_t hi = std::min(n, lo + 2 * width);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // Strictly smaller only: an equal value on the right stays behind the left one.
                if (from[j] < from[i]) {
                    inversions += static_cast<std::int64_t>(mid - i);
                    to[k++] = from[j++];
                } else {
                    to[k++] = from[i++];
                }
            }
            while (i < mid) to[k++] = from[i++];
            while (j < hi) to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    if (from != x.data()) std::copy(from, from + n, x.data());
    return inversions;
}

}  // namespace

std::vector<double> get_ranks(std::span<const double> values) {
    return average_ranks(values);
}

double correlation(std::span<const double> x, std::span<const double> y) {
    return PearsonAgainst(y)(x);
}

KendallTauB::KendallTauB(std::span<const double> b) : order_(b.size()), sequence_(b.size()), scratch_(b.size()) {
    const std::size_t n = b.size();
    std::iota(order_.begin(), order_.end(), std::uint32_t{0});
    std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t i, std::uint32_t j) { return b[i] < b[j]; });
    for (std::size_t i = 0; i < n;) {
        std::size_t end = i + 1;
        while (end < n && b[order_[end]] == b[order_[i]]) ++end;
        const auto t = static_cast<double>(end - i);
        b_tied_pairs_ += t * (t - 1.0) / 2.0;
        group_ends_.push_back(static_cast<std::uint32_t>(end));
        i = end;
    }
    const auto dn = static_cast<double>(n);
    pairs_ = dn * (dn - 1.0) / 2.0;
}

// Knight (1966): with the studies in ascending order of b, and within a run of equal b in
// ascending order of a, a discordant pair is exactly an inversion of a, so a merge sort counts
// them in O(n log n). Pairs tied in a are never inversions, and pairs tied in b are ordered by a
// within their run, so neither counts. Then C - D = n0 - n1 - n2 + n3 - 2D, where n0 are all
// pairs, n1 and n2 those tied in a and in b, n3 those tied in both, and
// tau-b = (C - D) / sqrt((n0 - n1)(n0 - n2)), the same as 2S / sqrt((n(n-1) - T_a)(n(n-1) - T_b)).
double KendallTauB::operator()(std::span<const double> a) {
    const std::size_t n = order_.size();
    for (std::size_t i = 0; i < n; ++i) sequence_[i] = a[order_[i]];
    double both_tied_pairs = 0.0;
    std::size_t start = 0;
    for (const std::uint32_t end : group_ends_) {
        if (end - start > 1) {
            std::sort(sequence_.begin() + static_cast<std::ptrdiff_t>(start),
                      sequence_.begin() + static_cast<std::ptrdiff_t>(end));
            both_tied_pairs += tied_pairs(sequence_.data() + start, sequence_.data() + end);
        }
        start = end;
    }
    const auto discordant = static_cast<double>(sort_counting_inversions(sequence_, scratch_));
    const double a_tied_pairs = tied_pairs(sequence_.data(), sequence_.data() + n);
    const double a_untied = pairs_ - a_tied_pairs;
    const double b_untied = pairs_ - b_tied_pairs_;
    if (!(a_untied > 0.0) || !(b_untied > 0.0)) return NOT_DEFINED;
    const double s = pairs_ - a_tied_pairs - b_tied_pairs_ + both_tied_pairs - 2.0 * discordant;
    return s / std::sqrt(a_untied * b_untied);
}

double kendalls_tau(std::span<const double> a, std::span<const double> b) {
    return KendallTauB(b)(a);
}

PearsonAgainst::PearsonAgainst(std::span<const double> y) : y_deviations_(y.begin(), y.end()) {
    if (y.empty()) return;
    const double mean = std::accumulate(y.begin(), y.end(), 0.0) / static_cast<double>(y.size());
    for (double& d : y_deviations_) {
        d -= mean;
        y_squares_ += d * d;
    }
}

double PearsonAgainst::operator()(std::span<const double> x) const {
    const std::size_t n = x.size();
    if (n == 0) return NOT_DEFINED;
    const double mean = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(n);
    double xy = 0.0;
    double xx = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = x[i] - mean;
        xy += d * y_deviations_[i];
        xx += d * d;
    }
    if (!(xx > 0.0) || !(y_squares_ > 0.0)) return NOT_DEFINED;
    return xy / std::sqrt(xx * y_squares_);
}

}  // namespace vantric
