#pragma once

#include "platform/Task.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace zav {

class SerialQueue;

// A result that one side completes exactly once and the other awaits (`job`). Completing it a second time
// is a programming error: it throws std::logic_error and keeps the first value. Copies share the result.
template <class T>
class SpeechCompletion {
public:
    SpeechCompletion()
        : state_(std::make_shared<Shared>()) {}

    void complete(T value) const {
        if (state_->completed.exchange(true)) {
            throw std::logic_error("A speech request was completed twice.");
        }
        state_->job->finish(std::move(value), nullptr);
    }
    bool isCompleted() const { return state_->completed.load(); }
    Job<T> job() const { return Job<T>(state_->job); }

private:
    struct Shared {
        std::shared_ptr<detail::JobState<T>> job = std::make_shared<detail::JobState<T>>();
        std::atomic<bool> completed{false};
    };
    std::shared_ptr<Shared> state_;
};

// The speech engine's serial work queue: every speech request is one work item, run one at a time in the
// order `submit` took the lock, off the main thread. `finish` closes it for good at quit: from then on
// `submit` refuses every item (its caller completes its own request), items handed over earlier still run,
// and `finish` resumes once the last of them has. Thread-safe.
class SpeechWorkQueue {
public:
    using Item = std::function<void()>;

    // Runs its items on the process's one speech queue ("com.zavlib.speech"), made on first use.
    SpeechWorkQueue();
    // Runs its items on `queue` (tests).
    explicit SpeechWorkQueue(std::shared_ptr<SerialQueue> queue);
    ~SpeechWorkQueue();
    SpeechWorkQueue(const SpeechWorkQueue&) = delete;
    SpeechWorkQueue& operator=(const SpeechWorkQueue&) = delete;

    // Hands `item` to the queue and answers true, or answers false at once when the queue is closing (the
    // item is dropped unrun). Never waits for the item; the item never runs inside this call.
    bool submit(Item item);

    // Closes the queue and answers a job that ends once every item handed over before has run. A second
    // call (already closing) also waits, after the items of the first.
    Job<bool> close();
    Task<> finish();

    bool isClosing() const;
    // No item handed over is waiting or running.
    bool isIdle() const { return pending_->load() == 0; }

private:
    std::shared_ptr<SerialQueue> queue_;
    mutable std::mutex lock_;
    bool closing_ = false;
    std::shared_ptr<std::atomic<int>> pending_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace zav
