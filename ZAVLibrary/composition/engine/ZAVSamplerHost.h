#pragma once

#include "composition/engine/InstrumentSamples.h"
#include "composition/engine/SamplerVoice.h"
#include "platform/AudioDevice.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The realtime sampler: sixteen voices playing instrument samples on the audio thread, driven from the
// main thread through a lock-free event ring.
namespace zav {

// The frames of one prepared sample as the audio thread reads them.
struct SamplerFrameView {
    const float* l = nullptr;
    const float* r = nullptr; // the first channel again for a mono sample
    std::uint32_t frames = 0;
    double rate = 0;
    std::int32_t root = 0;
    std::int32_t velocity = 0;
};

// One playable sample. It keeps its buffer alive, so the frame view stays valid as long as the object.
class ZAVPreparedSample {
public:
    ZAVPreparedSample(std::shared_ptr<const DecodedSampleBuffer> buffer, std::int64_t root, std::int64_t velocity);

    const SamplerFrameView* sample() const { return &view_; }
    const std::shared_ptr<const DecodedSampleBuffer>& buffer() const { return buffer_; }
    std::int64_t root() const { return root_; }
    std::int64_t velocity() const { return velocity_; }

private:
    std::shared_ptr<const DecodedSampleBuffer> buffer_;
    std::int64_t root_;
    std::int64_t velocity_;
    SamplerFrameView view_;
};

struct SamplerVoice {
    const SamplerFrameView* sample = nullptr;
    SamplerVoiceState state;
    std::uint64_t tag = 0;
    bool active = false;
    float lastLeft = 0;
    float lastRight = 0;
    float fadeLeft = 0;
    float fadeRight = 0;
    std::uint32_t fadeFrames = 0;
};

struct SamplerEvent {
    const SamplerFrameView* sample = nullptr;
    std::uint64_t tag = 0;
    std::uint64_t generation = 0;
    std::int32_t note = 0;
    std::int32_t velocity = 0;
    bool off = false;
    bool all = false;
};

// The state the audio thread and the main thread share: fixed arrays and atomics, allocated once.
struct SamplerCore {
    static constexpr std::size_t kVoices = 16;
    static constexpr std::uint32_t kEvents = 256;

    std::array<SamplerVoice, kVoices> voices{};
    std::array<SamplerEvent, kEvents> events{};
    alignas(64) std::atomic<std::uint32_t> readIndex{0};           // written by the audio thread
    alignas(64) std::atomic<std::uint32_t> writeIndex{0};          // written by the main thread
    alignas(64) std::atomic<std::uint32_t> activeVoices{0};        // written by the audio thread
    std::atomic<std::uint64_t> generation{1};                      // incremented by the main thread
    std::atomic<std::uint64_t> acknowledgedGeneration{0};          // written by the audio thread
    std::uint64_t renderGeneration = 0;                            // audio thread only
    std::atomic<float> level{1};
    std::atomic<float> pan{0};
    std::atomic<float> preProtectionPeak{0};
    std::array<std::atomic<float>, 4> outputMeter{};               // peak left, peak right, RMS left, RMS right
    std::array<std::atomic<float>, 4> layerMeter{};                // same order
    float smoothedLevel = 1;                                       // audio thread only
    float smoothedPan = 0;                                         // audio thread only
};

// Contract: every operation but `render` runs on the main thread; `render` runs on the audio thread, one
// call at a time, and allocates nothing, takes no lock and never blocks. Sample sets are swapped by
// retirement: a replaced set stays alive until the audio thread has acknowledged the generation that
// stopped reading it.
class ZAVSamplerHost : public std::enable_shared_from_this<ZAVSamplerHost> {
public:
    using SampleSet = std::vector<std::shared_ptr<ZAVPreparedSample>>;

    struct RetiredSet {
        std::uint64_t after = 0; // the generation from which the set is no longer read
        SampleSet samples;
    };

    static std::shared_ptr<ZAVSamplerHost> create();
    ZAVSamplerHost(const ZAVSamplerHost&) = delete;
    ZAVSamplerHost& operator=(const ZAVSamplerHost&) = delete;

    // A render source for an output stream of 48,000 Hz stereo; it holds the host.
    std::shared_ptr<AudioRenderSource> newSourceNode();

    void prepareSamples(const SampleSet& samples);
    void collectRetiredSamples();
    // Only when no render callback can run any more (the stream is closed).
    void releaseSamplesAfterAudioStopped();

    // False when the sample is not in the current set or the ring is full.
    bool noteOn(const std::shared_ptr<ZAVPreparedSample>& sample, std::int64_t note, std::int64_t velocity,
                std::uint64_t tag);
    void noteOff(std::uint64_t tag);
    void releaseAllNotes();
    void allNotesOff();
    bool isBusy() const;

    // The render callback: 0, or `kAudioParameterError` when fewer than two buffers come or either of the
    // first two has no memory.
    int render(bool* silence, std::uint32_t frames, std::span<float* const> buffers) noexcept;

    const SampleSet& prepared() const { return prepared_; }
    const std::vector<RetiredSet>& retired() const { return retired_; }
    // For tests that act as the audio thread, and for meters.
    const SamplerCore& core() const { return *core_; }

    static constexpr double kHoldSeconds = 30;
    static constexpr double kReleaseSeconds = 0.12;
    static constexpr std::uint32_t kCrossfadeFrames = 240;

private:
    ZAVSamplerHost();

    enum class Publish { noteOn, noteOff, releaseAll };
    bool publish(Publish kind, const SamplerFrameView* sample, std::uint64_t tag, std::int32_t note,
                 std::int32_t velocity);
    void startVoice(const SamplerEvent& event);

    std::unique_ptr<SamplerCore> core_;
    SampleSet prepared_;
    std::vector<RetiredSet> retired_;
};

} // namespace zav
