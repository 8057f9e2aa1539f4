#pragma once

#include "composition/engine/InstrumentSamples.h"

namespace zav {

class StudioSampleBank;

// The live instrument player's samples from the shipped sample bank: one decoded buffer per playable
// pitch, as the bank prepares them. Any thread, as the bank.
class StudioBankSamples final : public InstrumentSampleSource {
public:
    explicit StudioBankSamples(StudioSampleBank& bank)
        : bank_(bank) {}

    std::vector<PitchSample> prepare(const std::string& instrument, std::int64_t velocity, std::int64_t low,
                                     std::int64_t high, bool allPitches) override;

private:
    StudioSampleBank& bank_;
};

} // namespace zav
