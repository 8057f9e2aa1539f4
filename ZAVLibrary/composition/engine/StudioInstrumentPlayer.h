#pragma once

#include "composition/engine/InstrumentSamples.h"
#include "composition/engine/ZAVSamplerHost.h"
#include "platform/AudioDevice.h"
#include "platform/AudioEngine.h"
#include "platform/Executor.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zav {

// Plays the chosen instrument the moment a key is pressed: loads its samples in two passes (the middle
// of the keyboard first, then the whole range), swaps sample sets only while the sampler is idle, and keeps
// a tag per sounding pitch so that releasing a key releases exactly its note.
// Contract: main thread only; only the sample preparation runs on `background`. Make it with `create`
// (its tasks hold it weakly).
class StudioInstrumentPlayer : public std::enable_shared_from_this<StudioInstrumentPlayer> {
public:
    struct Pass {
        std::int64_t low;
        std::int64_t high;
        bool allPitches;
    };
    static constexpr Pass kLoadPasses[] = {{53, 79, false}, {0, 0, true}};
    static constexpr std::int64_t kLoadVelocity = 90;
    static constexpr std::int64_t kPreviewVelocity = 90;
    static constexpr double kPreviewStep = 0.14;
    static constexpr double kPreviewHold = 0.5;
    static constexpr double kReadinessPoll = 0.025;
    static constexpr int kReadinessChecks = 40;
    static constexpr double kIdlePoll = 0.1;
    // A load gives up waiting for an idle sampler after this long rather than wait forever.
    static constexpr double kIdleWaitLimit = 5.0;

    static std::shared_ptr<StudioInstrumentPlayer> create(MainQueue& queue, Executor& background,
                                                          InstrumentSampleSource& samples, AudioDevice& device);
    ~StudioInstrumentPlayer();
    StudioInstrumentPlayer(const StudioInstrumentPlayer&) = delete;
    StudioInstrumentPlayer& operator=(const StudioInstrumentPlayer&) = delete;

    void load(std::string instrument);
    void noteOn(std::int64_t pitch, std::int64_t velocity);
    void noteOff(std::int64_t pitch);
    void preview(const std::string& instrument);
    void stop();
    bool startEngine();

    // The audition pitches of an instrument.
    static std::vector<std::int64_t> previewPitches(const std::string& instrument);

    // What tests and the note editor read.
    const std::vector<std::pair<std::int64_t, std::shared_ptr<ZAVPreparedSample>>>& ranges() const { return ranges_; }
    const std::optional<std::string>& instrument() const { return instrument_; }
    const std::optional<std::string>& loadedInstrument() const { return loadedInstrument_; }
    const std::map<std::int64_t, std::uint64_t>& held() const { return held_; }
    std::uint64_t nextTag() const { return nextTag_; }
    bool isLoading() const { return loading_.isValid() && !loading_.isDone(); }
    const ZAVSamplerHost& host() const { return *host_; }
    bool hasEngine() const { return engine_ != nullptr; }

private:
    StudioInstrumentPlayer(MainQueue& queue, Executor& background, InstrumentSampleSource& samples,
                           AudioDevice& device);

    static Task<void> runLoad(std::weak_ptr<StudioInstrumentPlayer> weak, std::string instrument);
    static Task<void> runPreview(std::weak_ptr<StudioInstrumentPlayer> weak, MainQueue* queue,
                                 std::vector<std::int64_t> pitches);
    // True when a new set may be installed now: nothing held and the sampler idle, or no stream playing it.
    bool canSwapSamples() const;

    MainQueue& queue_;
    Executor& background_;
    InstrumentSampleSource& samples_;
    AudioDevice& device_;
    std::shared_ptr<ZAVSamplerHost> host_;
    std::unique_ptr<AudioEngine> engine_;
    std::vector<std::pair<std::int64_t, std::shared_ptr<ZAVPreparedSample>>> ranges_;
    std::optional<std::string> loadedInstrument_;
    std::optional<std::string> instrument_;
    Job<void> loading_;
    // The auditions under way: each ends by itself, and the ones still waiting when the player goes are
    // cancelled, so that none is left asleep on the queue's clock.
    std::vector<Job<void>> auditions_;
    std::uint64_t nextTag_ = 1;
    std::map<std::int64_t, std::uint64_t> held_;
};

} // namespace zav
