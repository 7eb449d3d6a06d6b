#include "core/analysis/rng.h"

#include <random>

namespace vantric {

namespace {
std::uint64_t system_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}
}  // namespace

void Rng::seed(std::uint64_t seed) {
    // SplitMix64 sequence from the seed; its outputs are never all zero, the one state xoshiro
    // must not start from.
    for (std::uint64_t& word : s_) {
        seed += 0x9e3779b97f4a7c15ULL;
        word = splitmix64_mix(seed);
    }
}

Rng::Rng() {
    seed(system_seed());
}
Rng::Rng(std::uint64_t s) {
    seed(s);
}

}  // namespace vantric
