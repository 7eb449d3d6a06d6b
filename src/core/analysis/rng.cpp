#include "core/analysis/rng.h"

namespace vantric {

namespace {
std::uint64_t system_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}
}  // namespace

Rng::Rng() : engine_(system_seed()) {}
Rng::Rng(std::uint64_t seed) : engine_(seed) {}

}  // namespace vantric
