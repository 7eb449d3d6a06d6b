/*
 * Sorts indices rather than values, then walks the sorted order one run of ties at a time, writing
 * each run's average rank back to the original positions.
 */
#include "core/stats/ranks.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace vantric {

std::vector<double> average_ranks(std::span<const double> values) {
    const std::size_t n = values.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> ranks(n);
    std::size_t start = 0;
    while (start < n) {
        // Every run holds at least one element, so the outer loop always advances.
        std::size_t end = start + 1;
        while (end < n && values[order[end]] == values[order[start]]) ++end;
        // positions start..end-1 hold ranks start+1..end; their average
        const double rank = (static_cast<double>(start + 1) + static_cast<double>(end)) / 2.0;
        // For 1, 2, 2, 5 the second run has start 1 and end 3, giving (2 + 3) / 2 = 2.5.
        for (std::size_t i = start; i < end; ++i) ranks[order[i]] = rank;
        start = end;
    }
    return ranks;
}

}  // namespace vantric
