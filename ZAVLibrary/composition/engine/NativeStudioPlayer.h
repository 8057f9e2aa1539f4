#pragma once

#include "composition/engine/StudioPlayerNode.h"
#include "composition/engine/StudioRenderer.h"
#include "platform/AudioDevice.h"
#include "platform/AudioEngine.h"
#include "platform/MainQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// Plays what Studio renders: one sound's stereo samples, or the whole timeline of the open mix fed in
// one-second chunks, and keeps the play clock (the main queue's monotonic clock) that the playheads
// read. Every start and stop increments `generation`; a completion acts only when the generation it
// captured is still current.
// Contract: main thread only; make it with `create` (completions hold it weakly).
class NativeStudioPlayer : public std::enable_shared_from_this<NativeStudioPlayer> {
public:
    static constexpr double kSampleRate = 48'000;
    static constexpr std::int64_t kChunkFrames = 48'000;

    static std::shared_ptr<NativeStudioPlayer> create(MainQueue& queue, AudioDevice& device);
    ~NativeStudioPlayer();
    NativeStudioPlayer(const NativeStudioPlayer&) = delete;
    NativeStudioPlayer& operator=(const NativeStudioPlayer&) = delete;

    // Plays the pair once from `start` seconds, or repeatedly from the beginning.
    void play(const std::vector<float>& left, const std::vector<float>& right, bool looping, double start);
    // Runs the clock over a timeline of `duration` seconds from `start` and plays the rendered mix, if any.
    // When there is audio to play and no output can be opened, nothing starts and `failure` holds the
    // device's sentence (before the mix is rendered the clock runs alone, opening nothing).
    void playTimeline(std::shared_ptr<const StudioRenderer::Output> mix, double duration, double start);
    void stop();
    void shutdown();
    // The play position in seconds, or none when nothing plays.
    std::optional<double> position() const;
    // The length in seconds of what was last started: the sound, or the timeline's play length.
    double duration() const { return duration_; }

    // Called on the main thread when a non-looping single-sound play reaches its end.
    std::function<void()> onFinish;

    std::int64_t generation() const { return generation_; }
    // Why the last start could not open the output ("No audio output device is available."); none
    // after a start that could.
    const std::optional<std::string>& failure() const { return failure_; }
    bool isPrepared() const { return engine_ != nullptr; }
    const std::shared_ptr<StudioPlayerNode>& node() const { return node_; }

private:
    NativeStudioPlayer(MainQueue& queue, AudioDevice& device);
    // A running engine and its node, or false (an existing engine stays for a later attempt).
    bool prepareEngine();
    void scheduleChunk(std::int64_t from, std::int64_t end, std::int64_t generation,
                       std::shared_ptr<const StudioRenderer::Output> mix);
    double mediaNow() const;

    MainQueue& queue_;
    AudioDevice& device_;
    std::unique_ptr<AudioEngine> engine_;
    std::shared_ptr<StudioPlayerNode> node_;
    std::optional<double> started_;
    std::optional<std::string> failure_;
    double startOffset_ = 0;
    double duration_ = 0;
    bool looping_ = false;
    std::int64_t generation_ = 0;
    std::int64_t scheduledTo_ = 0; // the frame after the last timeline chunk handed to the node
};

} // namespace zav
