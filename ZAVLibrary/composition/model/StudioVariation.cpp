// Seeded takes of a sound. The order of the draws is part of the format: a seed stored in a document or
// shown by the catalogue must give the same take in every version, so nothing here may reorder, add or
// skip a draw.

#include "composition/model/StudioGenerator.h"
#include "composition/model/StudioLimits.h"
#include "composition/model/StudioSound.h"

#include <algorithm>

namespace zav {

namespace {
// Smallest time step left between an inner key and its neighbours.
constexpr double kKeyGap = 0.002;
} // namespace

double jitterValue(StudioGenerator& generator, double value, double amount) {
    // The draw is made even when the amount is 0, so the sequence does not depend on it. With
    // value 0.5 and amount 0.04, u = 0.5 changes nothing and u = 0.75 gives 0.52.
    const double u = generator.draw();
    return std::clamp(value + amount * (2 * u - 1), 0.0, 1.0);
}

std::vector<StudioKey> jitterKeys(std::vector<StudioKey> keys, bool keepEnds, StudioGenerator& generator,
                                  double timeAmount, double valueAmount) {
    if (keys.empty()) {
        return keys;
    }
    const std::size_t n = keys.size();
    const double firstValue = keys.front().v;
    const double lastValue = keys.back().v;
    // The first and last key take one draw each and an inner key two, value before time: three
    // keys use 4 draws, four keys use 6.
    keys[0].v = jitterValue(generator, keys[0].v, valueAmount);
    for (std::size_t j = 1; j < n; ++j) {
        keys[j].v = jitterValue(generator, keys[j].v, valueAmount);
        if (j < n - 1) {
            const double u = generator.draw();
            double t = keys[j].t + timeAmount * (2 * u - 1);
            // An attack key at 0.02 moved by -0.03 would land at -0.01, before the first key at 0;
            // this puts it at 0.002.
            t = std::max(t, keys[j - 1].t + kKeyGap); // the previous key as already moved
            t = std::min(t, keys[j + 1].t - kKeyGap); // the upper bound wins when they cross
            keys[j].t = t;
        }
    }
    if (keepEnds) {
        // Only the values need restoring, as end times are never moved. An envelope that starts
        // and ends at 0 thus stays silent at both ends.
        keys.front().v = firstValue;
        keys.back().v = lastValue;
    }
    return keys;
}

StudioSound StudioSound::variation(const StudioSound& sound, std::uint64_t seed) {
    StudioGenerator generator(seed);
    StudioSound take = sound;
    take.pitchKeys = jitterKeys(sound.pitchKeys, false, generator, 0.04, 0.035);
    take.loudKeys = jitterKeys(sound.loudKeys, true, generator, 0.03, 0.05);
    const double stretch = 0.9 + 0.22 * generator.draw();
    take.length = std::clamp(sound.length * stretch, kStudioShortestSound, kStudioLongestSound);
    take.tone = jitterValue(generator, sound.tone, 0.04);
    // The conditions here and below test the input sound, never a drawn value, so the same sound
    // and seed always use the same draws.
    if (sound.space > 0) {
        take.space = jitterValue(generator, sound.space, 0.06);
    }
    if (sound.detune > 0 || sound.character != Character::noisy) {
        // The draw can only raise the detune: 0 becomes at most 0.15, while 0.5 stays 0.5 though
        // its draw is still used up.
        take.detune = std::max(sound.detune, 0.15 * generator.draw());
    }
    take.seed = generator.step();
    return take;
}

StudioSound StudioSound::variantTake(const StudioSound& sound, StudioGenerator& generator) {
    StudioSound take = sound;
    take.pitchKeys = jitterKeys(sound.pitchKeys, false, generator, 0.08, 0.06);
    take.loudKeys = jitterKeys(sound.loudKeys, true, generator, 0.06, 0.1);
    // A recording keeps its length and makes no draw for it. For others a draw of 0.5 stretches by
    // 1.025, so 0.5 s becomes 0.5125 s.
    if (sound.kind != "recording") {
        const double stretch = 0.8 + 0.45 * generator.draw();
        take.length = std::clamp(sound.length * stretch, kStudioShortestSound, kStudioLongestSound);
    }
    take.tone = jitterValue(generator, sound.tone, 0.08);
    // The list order is the draw order. An amount at 0 is skipped without a draw, so an effect
    // that is off stays off.
    for (const auto amount : {&StudioSound::wobble, &StudioSound::swirl, &StudioSound::space,
                              &StudioSound::punch, &StudioSound::weight}) {
        if (sound.*amount > 0) {
            take.*amount = jitterValue(generator, sound.*amount, 0.1);
        }
    }
    take.seed = generator.step();
    return take;
}

std::vector<StudioSound> StudioSound::variants(const StudioSound& sound, std::size_t count,
                                               std::uint64_t seed) {
    StudioGenerator generator(seed);
    std::vector<StudioSound> takes;
    takes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Each take starts from the original sound, so the nudges do not add up; only the
        // generator carries over.
        takes.push_back(variantTake(sound, generator));
    }
    return takes;
}

} // namespace zav
