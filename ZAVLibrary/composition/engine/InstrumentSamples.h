#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the live instrument player needs of a sample store: decoded sample buffers, one per playable
// pitch. The shipped sample bank provides it; tests provide small generated sets.
namespace zav {

// Decoded audio of one sample file: 32-bit float channels of equal length at the file's own rate.
struct DecodedSampleBuffer {
    double sampleRate = 48'000;
    std::vector<std::vector<float>> channels;

    std::uint32_t frameLength() const {
        return channels.empty() ? 0 : static_cast<std::uint32_t>(channels.front().size());
    }
};

// One playable pitch of an instrument and the sample that plays it.
struct PitchSample {
    std::int64_t pitch = 0;
    std::shared_ptr<const DecodedSampleBuffer> buffer;
    std::int64_t root = 0;     // the pitch at which the sample sounds unchanged
    std::int64_t velocity = 0; // the nominal velocity of the sample's layer
};

// Prepares an instrument's samples. `prepare` blocks while files decode and may run on any thread; for a
// kit it gives the kit's lanes whatever the range, for a pitched instrument the pitches from `low` to
// `high` (every pitch when `allPitches`), in ascending order. Pitches without a sample are left out; an
// unknown instrument gives nothing.
class InstrumentSampleSource {
public:
    virtual ~InstrumentSampleSource() = default;
    virtual std::vector<PitchSample> prepare(const std::string& instrument, std::int64_t velocity, std::int64_t low,
                                             std::int64_t high, bool allPitches) = 0;
};

} // namespace zav
