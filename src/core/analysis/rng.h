#pragma once
// The one pseudo-random generator of the engine. Seeded from the system unless a seed is given,
// so that a run (the command line's --seed, the tests) can be repeated exactly.

#include <cstdint>
#include <optional>
#include <random>

namespace vantric {

class Rng {
    __extension__ typedef unsigned __int128 wide;

public:
    // Seeded from std::random_device.
    Rng();
    explicit Rng(std::uint64_t seed);
    // A given seed, or the system's when absent.
    static Rng from(std::optional<std::uint64_t> seed) { return seed ? Rng(*seed) : Rng(); }

    // Uniform integer in [0, n), n >= 1. Lemire's multiply-and-reject: unbiased, no division in
    // the common case, and no distribution object to build per draw.
    std::uint64_t index(std::uint64_t n) {
        wide m = static_cast<wide>(engine_()) * n;
        auto low = static_cast<std::uint64_t>(m);
        if (low < n) {
            const std::uint64_t threshold = -n % n;
            while (low < threshold) {
                m = static_cast<wide>(engine_()) * n;
                low = static_cast<std::uint64_t>(m);
            }
        }
        return static_cast<std::uint64_t>(m >> 64);
    }

    // Fisher-Yates shuffle in place; allocates nothing.
    template <class RandomIt>
    void shuffle(RandomIt first, RandomIt last) {
        const auto n = static_cast<std::uint64_t>(last - first);
        for (std::uint64_t i = n; i > 1; --i) {
            const std::uint64_t j = index(i);
            using std::swap;
            swap(first[i - 1], first[j]);
        }
    }

private:
    std::mt19937_64 engine_;
};

}  // namespace vantric
