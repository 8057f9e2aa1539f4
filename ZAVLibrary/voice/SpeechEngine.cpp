/*
 * Turns each speech request into a work item and an awaitable answer. Both requests take the same
 * path: make a completion, submit an item holding a copy of it, then await its job. The item
 * completes it from the worker; if the queue refuses the item, the coroutine does so itself.
 */
#include "voice/SpeechEngine.h"

namespace zav {

SpeechEngine& SpeechEngine::shared() {
    static SpeechEngine engine;
    return engine;
}

// An engine given no queue gets a work queue with its own closing state, though its items still
// run on the process's one serial queue.
SpeechEngine::SpeechEngine(std::shared_ptr<SpeechBackend> backend, std::shared_ptr<SpeechWorkQueue> queue)
    : backend_(std::move(backend))
    , queue_(queue ? std::move(queue) : std::make_shared<SpeechWorkQueue>()) {}

std::optional<std::string> SpeechEngine::loadError() const {
    std::lock_guard guard(stateLock_);
    return loadError_;
}

const std::vector<SpeechVoice>& SpeechEngine::noVoices() {
    static const std::vector<SpeechVoice> none;
    return none;
}

Task<SpeechResult<std::vector<SpeechVoice>>> SpeechEngine::prepare() {
    using Result = SpeechResult<std::vector<SpeechVoice>>;
    SpeechCompletion<Result> completion;
    // The item holds the backend by shared pointer and not the engine, so the backend lives until
    // the item has run.
    const bool handedOver = queue_->submit([backend = backend_, completion] {
        if (!backend) {
            failUnavailable(completion);
            return;
        }
        completion.complete(backend->voices());
    });
    // A refused item is dropped unrun, so this cannot be a second completion, which would throw.
    if (!handedOver) {
        completion.complete(SpeechProblem{std::string(kSpeechQueueClosingMessage)});
    }
    const Job<Result> answer = completion.job();
    co_return co_await answer;
}

Task<SpeechResult<SpeechRender>> SpeechEngine::render(std::string text, std::int32_t voice, float speed,
                                                      std::filesystem::path file) {
    using Result = SpeechResult<SpeechRender>;
    SpeechCompletion<Result> completion;
    const bool handedOver =
        queue_->submit([backend = backend_, completion, text = std::move(text), voice, speed, file] {
            if (!backend) {
                failUnavailable(completion);
                return;
            }
            completion.complete(backend->render(text, voice, speed, file));
        });
    if (!handedOver) {
        completion.complete(SpeechProblem{std::string(kSpeechQueueClosingMessage)});
    }
    const Job<Result> answer = completion.job();
    co_return co_await answer;
}

} // namespace zav
