#pragma once

#include "TemporaryFolder.h"
#include "composition/engine/InstrumentSamples.h"
#include "platform/ManualMainQueue.h"
#include "platform/NullAudioDevice.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioLibraryPort.h"
#include "studio/session/StudioSession.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The Studio session with its services faked: a manual main queue, a silent audio device, an in-memory
// state dictionary, and a session whose seams record their calls.
namespace zav::studio_session_test {

class MemoryLibraryPort final : public StudioLibraryPort {
public:
    const nlohmann::json* stateValue(const std::string& key) const override {
        const auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    }
    void setStateValue(const std::string& key, nlohmann::json value) override {
        values[key] = std::move(value);
        ++writes;
    }
    std::map<std::string, nlohmann::json> values;
    int writes = 0;
};

class NoInstrumentSamples final : public InstrumentSampleSource {
public:
    std::vector<PitchSample> prepare(const std::string&, std::int64_t, std::int64_t, std::int64_t,
                                     bool) override {
        return {};
    }
};

// The session with every seam recorded; the default bodies still run where a test relies on them.
class RecordingStudioSession : public StudioSession {
public:
    using StudioSession::mutableDocument;
    using StudioSession::mutableHistory;
    using StudioSession::mutableRenderWork;
    using StudioSession::mutableTransport;
    using StudioSession::StudioSession;

    void commitMix(StudioMix mix) override {
        commits.push_back(mix);
        StudioSession::commitMix(std::move(mix));
    }
    void scheduleLayerRenders(const std::string& layerID, bool playWhenReady) override {
        renderRequests.emplace_back(layerID, playWhenReady);
        StudioSession::scheduleLayerRenders(layerID, playWhenReady);
    }
    // A quick render that keeps running until the test lets the queue go; the real one with
    // `realQuickRender`.
    void startQuickRender() override {
        ++quickRenders;
        if (realQuickRender) {
            StudioSession::startQuickRender();
            return;
        }
        mutableRenderWork().scrubTask = spawn(services().background, idle());
    }
    void scheduleRemix(bool play) override {
        remixRequests.push_back(play);
        StudioSession::scheduleRemix(play);
    }
    void scheduleAutosave() override {
        ++autosaves;
        if (realDrafts) {
            StudioSession::scheduleAutosave();
        }
    }
    void storeDraft() override {
        ++draftStores;
        if (realDrafts) {
            StudioSession::storeDraft();
        }
    }
    std::optional<std::string> nextUntitledName() override {
        return realDrafts ? StudioSession::nextUntitledName() : untitledName;
    }
    std::string placeOnComp(const SpotComp& comp) override {
        placedComps.push_back(comp);
        if (realPlaceOnComp) {
            return StudioSession::placeOnComp(comp);
        }
        return "Placed on " + comp.name;
    }
    StudioAudio soloMixdown() override { return solo; }
    void commitNoteTake() override { ++noteTakes; }
    void scheduleHaptics(const std::vector<std::pair<StudioSound, double>>& layers) override {
        haptics.push_back(layers);
        StudioSession::scheduleHaptics(layers);
    }
    void prepareNextTake() override {
        ++nextTakes;
        if (realTakes) {
            StudioSession::prepareNextTake();
        }
    }
    void importReferenceVideo(const std::filesystem::path& movie) override {
        importedVideos.push_back(movie);
        if (realVideoImport) {
            StudioSession::importReferenceVideo(movie);
        }
    }

    std::vector<StudioMix> commits;
    std::vector<std::pair<std::string, bool>> renderRequests;
    int quickRenders = 0;
    StudioAudio solo;
    int noteTakes = 0;
    std::vector<std::vector<std::pair<StudioSound, double>>> haptics;
    int nextTakes = 0;
    bool realTakes = false; // versions are really rendered ahead
    bool realQuickRender = false;
    bool realDrafts = false; // the drafts store's own storeDraft, autosave and untitled names
    std::vector<bool> remixRequests;
    int autosaves = 0;
    int draftStores = 0;
    std::optional<std::string> untitledName;
    std::vector<SpotComp> placedComps;
    bool realPlaceOnComp = false; // the session's own fit
    std::vector<std::filesystem::path> importedVideos;
    bool realVideoImport = false; // the session's own reading of a movie

private:
    static Task<void> idle() { co_return; }
};

// Everything a session needs.
struct SessionServices {
    // Background work and its results on the main queue, until nothing is left.
    void drain() {
        while (background.runPending() + queue.runPending() > 0) {
        }
    }
    StudioSession::Services services() {
        return {queue, background, audio, samples, library, activity, folder.path() / "zav-ai-frames"};
    }

    testing::TemporaryFolder folder{"studio-session"};
    ManualMainQueue queue;
    ManualMainQueue background;
    NullAudioDevice audio;
    NoInstrumentSamples samples;
    MemoryLibraryPort library;
    NativeActivityCenter activity{queue};
};

// A session on those services, and the changes it published.
struct SessionHarness : SessionServices {
    SessionHarness() {
        session.observe(owner, [this](const StudioChange& change) { changes.push_back(change); });
    }
    // Every task still waiting runs to its end, so that no coroutine outlives its queue.
    ~SessionHarness() { drain(); }

    std::size_t count(StudioChange::Kind kind) const {
        std::size_t n = 0;
        for (const auto& change : changes) {
            n += change.kind == kind ? 1 : 0;
        }
        return n;
    }

    // Goes after the session (members go in the reverse order of their declaration): what the session's
    // own teardown leaves on the queues, such as an audition it cancelled, runs to its end as well.
    struct LastDrain {
        SessionServices& services;
        ~LastDrain() { services.drain(); }
    } lastDrain{*this};
    RecordingStudioSession session{services()};
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    std::vector<StudioChange> changes;
};

// The messages the activity center logged, in its log's order, with whether each was a failure; from
// entry `from` on.
inline std::vector<std::pair<std::string, bool>> postedNotices(const NativeActivityCenter& activity,
                                                               std::size_t from = 0) {
    std::vector<std::pair<std::string, bool>> notices;
    for (std::size_t i = from; i < activity.log().size(); ++i) {
        const auto& entry = activity.log()[i];
        notices.emplace_back(entry.message, entry.outcome == NativeActivityCenter::LogEntry::Outcome::failed);
    }
    return notices;
}

// A render of `frames` frames of a sine at `amplitude`, the same in both channels.
inline StudioAudio sineRender(std::size_t frames, double amplitude = 0.5, double hz = 440) {
    auto output = std::make_shared<StudioRenderer::Output>();
    output->left.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        output->left[i] = static_cast<float>(
            amplitude * std::sin(2 * 3.14159265358979 * hz * static_cast<double>(i) / 48000.0));
    }
    output->right = output->left;
    output->body = static_cast<std::int64_t>(frames);
    return output;
}

// A sound of `count` layers of `seconds` each at 0, every layer with an id of its own.
inline StudioMix soundOfLayers(std::size_t count, double seconds = 0.5) {
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers.clear();
    for (std::size_t i = 0; i < count; ++i) {
        StudioLayer layer;
        layer.sound.length = seconds;
        mix.layers.push_back(std::move(layer));
    }
    return mix;
}

// An After Effects comp known by its name alone.
inline SpotComp compNamed(std::string name) {
    SpotComp comp;
    comp.name = std::move(name);
    return comp;
}

// A layer of a given length in seconds (its sound's length), at an offset.
inline StudioLayer layerOf(double seconds, double offset = 0) {
    StudioLayer layer;
    layer.sound.length = seconds;
    layer.offset = offset;
    return layer;
}

} // namespace zav::studio_session_test
