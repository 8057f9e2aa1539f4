#pragma once

#include <cstdint>

namespace zav {

// The Studio generator: a 64-bit xorshift (shifts 13, 7, 17) whose draws are the top 53 bits of the state.
// Variations and the renderer's random parts use it so that a seed always reproduces the same sound.
class StudioGenerator {
public:
    // A seed of 0 would stay 0 for ever; it stands for this fixed seed instead.
    static constexpr std::uint64_t kZeroSeed = 0x9e3779b97f4a7c15ull;

    explicit StudioGenerator(std::uint64_t seed)
        : state_(seed == 0 ? kZeroSeed : seed) {}

    // One step; answers the new state.
    std::uint64_t step() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }

    // One step, then a number from 0 up to but excluding 1 made of the new state's top 53 bits.
    double draw() { return static_cast<double>(step() >> 11) / 9007199254740992.0; }

    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

} // namespace zav
