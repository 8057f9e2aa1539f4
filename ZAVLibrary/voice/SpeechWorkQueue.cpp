/*
 * Passes work items to a serial queue and lets it be closed in order. Submitting and closing hold
 * the same lock, so the marker that closing appends comes after each accepted item, and a later
 * submit sees the flag. Items share ownership of the pending count and can lower it even after
 * this object is gone.
 */
#include "voice/SpeechWorkQueue.h"

#include "platform/SerialQueue.h"
#include "platform/SystemLog.h"

#include <exception>

namespace zav {
namespace {

std::shared_ptr<SerialQueue> processSpeechQueue() {
    static const auto queue = std::make_shared<SerialQueue>("com.zavlib.speech");
    return queue;
}

} // namespace

SpeechWorkQueue::SpeechWorkQueue()
    : SpeechWorkQueue(processSpeechQueue()) {}

SpeechWorkQueue::SpeechWorkQueue(std::shared_ptr<SerialQueue> queue)
    : queue_(std::move(queue)) {}

SpeechWorkQueue::~SpeechWorkQueue() = default;

bool SpeechWorkQueue::submit(Item item) {
    std::lock_guard guard(lock_);
    if (closing_) {
        return false;
    }
    // Counted before the hand-over, since the worker may finish the item before execute returns
    // and would take the count to -1.
    ++*pending_;
    queue_->execute([item = std::move(item), pending = pending_] {
        // An item must complete its own request; one that throws must not take the worker down.
        try {
            item();
        } catch (const std::exception& error) {
            systemLog(LogCategory::diagnostics, LogLevel::error,
                      std::string("A speech work item failed: ") + error.what());
        } catch (...) {
            systemLog(LogCategory::diagnostics, LogLevel::error, "A speech work item failed.");
        }
        --*pending;
    });
    return true;
}

Job<bool> SpeechWorkQueue::close() {
    SpeechCompletion<bool> drained;
    {
        std::lock_guard guard(lock_);
        closing_ = true;
        // The marker is not counted as pending.
        queue_->execute([drained] { drained.complete(true); });
    }
    return drained.job();
}

Task<> SpeechWorkQueue::finish() {
    const Job<bool> drained = close();
    co_await drained;
}

bool SpeechWorkQueue::isClosing() const {
    std::lock_guard guard(lock_);
    return closing_;
}

} // namespace zav
