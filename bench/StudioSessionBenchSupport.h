#pragma once

#include "composition/engine/InstrumentSamples.h"
#include "platform/ManualMainQueue.h"
#include "platform/NullAudioDevice.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioLibraryPort.h"
#include "studio/session/StudioSession.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

// What a Studio session needs in a benchmark: manual queues, a silent device, an in-memory state
// dictionary that times its own part of every write, and an instrument bank without samples.
namespace zav::studio_bench {

class BenchLibraryPort final : public StudioLibraryPort {
public:
    const nlohmann::json* stateValue(const std::string& key) const override {
        const auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    }
    // The dictionary's own part of a write: replacing the value and freeing the old one.
    void setStateValue(const std::string& key, nlohmann::json value) override {
        const auto start = std::chrono::steady_clock::now();
        values[key] = std::move(value);
        setSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::map<std::string, nlohmann::json> values;
    double setSeconds = 0;
};

class BenchInstrumentSamples final : public InstrumentSampleSource {
public:
    std::vector<PitchSample> prepare(const std::string&, std::int64_t, std::int64_t, std::int64_t, bool) override {
        return {};
    }
};

// The services of one benchmark session; declare the session after them.
struct BenchSessionServices {
    StudioSession::Services services() { return {queue, background, audio, samples, library, activity, {}}; }

    ManualMainQueue queue;
    ManualMainQueue background;
    NullAudioDevice audio;
    BenchInstrumentSamples samples;
    BenchLibraryPort library;
    NativeActivityCenter activity{queue};
};

} // namespace zav::studio_bench
