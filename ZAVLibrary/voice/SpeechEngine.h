#pragma once

#include "platform/Task.h"
#include "voice/SpeechVoice.h"
#include "voice/SpeechWorkQueue.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The front end of the offline speech engine. Every request is a work item on the engine's serial work
// queue and completes its caller exactly once, with a value or a `SpeechProblem`; nothing here throws.
// The engine itself is a `SpeechBackend`; this build ships none, so every request that reaches the queue
// ends with "AI voice is not part of this build.".
namespace zav {

inline constexpr std::string_view kNoVoiceEngineMessage = "AI voice is not part of this build.";
inline constexpr std::string_view kSpeechQueueClosingMessage = "The app is closing.";

template <class T>
using SpeechResult = std::variant<T, SpeechProblem>;

// A rendered take: the file written, its length in seconds and its sample rate.
struct SpeechRender {
    std::filesystem::path url;
    double seconds = 0;
    int sampleRate = 0;
};

// An offline text-to-speech engine. Both calls run on the speech queue's worker, one at a time, and
// answer a problem instead of throwing. `render` writes its take to `file` (a 16-bit mono WAV when the
// take is to be processed afterwards).
class SpeechBackend {
public:
    virtual ~SpeechBackend() = default;
    virtual SpeechResult<std::vector<SpeechVoice>> voices() = 0;
    virtual SpeechResult<SpeechRender> render(const std::string& text, std::int32_t voice, float speed,
                                              const std::filesystem::path& file) = 0;
};

class SpeechEngine {
public:
    // The process's engine, made on first use with its work queue; this build gives it no backend.
    static SpeechEngine& shared();

    // An engine over `backend` (none: this build's answer) and its own work queue.
    explicit SpeechEngine(std::shared_ptr<SpeechBackend> backend = nullptr,
                          std::shared_ptr<SpeechWorkQueue> queue = nullptr);

    SpeechWorkQueue& queue() { return *queue_; }
    std::optional<std::string> loadError() const;

    // The voices the engine offers. Awaitable from any task.
    Task<SpeechResult<std::vector<SpeechVoice>>> prepare();
    // Renders `text` with voice `voice` at `speed` into `file`.
    Task<SpeechResult<SpeechRender>> render(std::string text, std::int32_t voice, float speed,
                                            std::filesystem::path file);

    // The work item of a build without an engine.
    template <class T>
    static void failUnavailable(const SpeechCompletion<SpeechResult<T>>& completion) {
        completion.complete(SpeechProblem{std::string(kNoVoiceEngineMessage)});
    }

    // The shared, empty voice list callers show until the engine has answered.
    static const std::vector<SpeechVoice>& noVoices();

private:
    std::shared_ptr<SpeechBackend> backend_;
    std::shared_ptr<SpeechWorkQueue> queue_;
    mutable std::mutex stateLock_;
    std::optional<std::string> loadError_;
};

} // namespace zav
