#pragma once

#include "composition/model/StudioSound.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zav {

// A uniformly random variation seed from 1 to 2^64 − 1 (never 0). Any thread.
std::uint64_t drawStudioVariationSeed();

// What the inspector's sound section keeps beyond the open sound: the variation strip's six close
// relatives of the selected sound, the seed they were drawn from and whether the strip shows. Plain
// state; the session changes it.
struct StudioSoundShaping {
    std::vector<StudioSound> variations; // six, in tile order; empty before the first set
    std::uint64_t variationSeed = 0;     // 1 … 2^64 − 1 once drawn
    bool variationsShown = false;
    // Draws the seed of each new set; none: a uniformly random number. Tests fix it.
    std::function<std::uint64_t()> seeds;
};

} // namespace zav
