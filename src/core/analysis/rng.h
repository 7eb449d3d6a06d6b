#pragma once
// The one pseudo-random generator of the engine. Seeded from the system unless a seed is given,
// so that a run (the command line's --seed, the tests) can be repeated exactly.
//
// xoshiro256++ (Blackman and Vigna 2019, "Scrambled linear pseudorandom number generators"):
// 256 bits of state, period 2^256 - 1, passes BigCrush, and a draw costs a few shifts and adds,
// which matters when a bootstrap draws 10^8 study indices. Its state is filled from the 64-bit
// seed by SplitMix64, as its authors recommend. Parallel resampling takes one independent stream
// per fixed block of replicates from `stream(k)`, so a seeded run gives the same numbers on any
// number of cores.

#include <cstdint>
#include <optional>

namespace vantric {

// SplitMix64's output function (Steele, Lea and Flood 2014): a bijective 64-bit mixer.
constexpr std::uint64_t splitmix64_mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

class Rng {
    __extension__ typedef unsigned __int128 wide;

public:
    // Seeded from std::random_device.
    Rng();
    explicit Rng(std::uint64_t seed);
    // A given seed, or the system's when absent.
    static Rng from(std::optional<std::uint64_t> seed) { return seed ? Rng(*seed) : Rng(); }

    // The generator of block `k` of a resampling loop whose streams hang off `base` (a number
    // drawn once from the analysis's generator). Distinct (base, k) give unrelated streams.
    static Rng stream(std::uint64_t base, std::uint64_t k) {
        return Rng(splitmix64_mix(base ^ splitmix64_mix(k + 0x9e3779b97f4a7c15ULL)));
    }

    std::uint64_t next() {
        const std::uint64_t result = rotl(s_[0] + s_[3], 23) + s_[0];
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    // Uniform integer in [0, n), n >= 1. Lemire's multiply-and-reject: unbiased, no division in
    // the common case, and no distribution object to build per draw.
    std::uint64_t index(std::uint64_t n) {
        wide m = static_cast<wide>(next()) * n;
        auto low = static_cast<std::uint64_t>(m);
        if (low < n) {
            const std::uint64_t threshold = -n % n;
            while (low < threshold) {
                m = static_cast<wide>(next()) * n;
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
    static constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    void seed(std::uint64_t seed);

    std::uint64_t s_[4];
};

}  // namespace vantric
