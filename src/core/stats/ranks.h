#pragma once
// Ranks for rank-correlation statistics.

#include <span>
#include <vector>

namespace vantric {

// Ranks 1..n of `values`, tied values sharing the average of the ranks they span
// (1, 2, 2, 5 -> 1, 2.5, 2.5, 4). O(n log n).
std::vector<double> average_ranks(std::span<const double> values);

}  // namespace vantric
