/*
 * Asks the bank for an instrument's samples over a pitch range and repackages each as an entry for
 * the live player, in the bank's order.
 */
#include "composition/engine/StudioBankSamples.h"

#include "composition/engine/StudioSampleBank.h"

#include <memory>

namespace zav {

std::vector<PitchSample> StudioBankSamples::prepare(const std::string& instrument, std::int64_t velocity,
                                                    std::int64_t low, std::int64_t high, bool allPitches) {
    std::vector<PitchSample> samples;
    for (const auto& [range, sample] : bank_.prepare(instrument, velocity, low, high, allPitches)) {
        // A range without a buffer is left out, so the result may be empty.
        if (!sample.buffer) {
            continue;
        }
        auto decoded = std::make_shared<DecodedSampleBuffer>();
        decoded->sampleRate = sample.buffer->sampleRate;
        decoded->channels = sample.buffer->channels;
        samples.push_back({range.lower, std::move(decoded), sample.root, sample.velocity});
    }
    return samples;
}

} // namespace zav
