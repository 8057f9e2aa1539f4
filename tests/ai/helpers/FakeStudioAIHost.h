#pragma once

#include "ai/StudioAIHost.h"

#include <optional>

// Studio as the AI executor sees it, held in memory: the open sound, the checkpoint, the page's state
// and counts of the operations called.
namespace zav::testing {

class FakeStudioAIHost : public StudioAIHost {
public:
    FakeStudioAIHost() { open.name = "Sketch"; }

    const StudioMix& mix() const override { return open; }
    const std::optional<StudioMix>& aiCheckpoint() const override { return checkpoint; }
    void setAICheckpoint(std::optional<StudioMix> kept) override { checkpoint = std::move(kept); }
    bool composed() const override { return isComposed; }
    double cue() const override { return cueSeconds; }
    std::optional<double> timeUnitsRate() const override { return rate; }
    void startNewSound() override {
        ++newSounds;
        StudioMix fresh;
        fresh.name = "Untitled";
        open = fresh;
        isComposed = true;
    }
    void revertAIChanges() override {
        ++reverts;
        if (checkpoint) {
            open = *checkpoint;
        }
    }

    StudioMix open;
    std::optional<StudioMix> checkpoint;
    bool isComposed = true;
    double cueSeconds = 0;
    std::optional<double> rate;
    int newSounds = 0;
    int reverts = 0;
};

} // namespace zav::testing
