#pragma once

#include "platform/Executor.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace zav {

// "A serial executor of its own": one worker thread that runs posted work one item at a time, in order.
// Posting is safe from any thread. The destructor runs everything already posted, then joins the thread,
// so work handed to a queue is never silently dropped.
class SerialQueue final : public Executor {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void execute(Work work) override;

    // Runs `work` on the queue after everything posted before it and waits for it to finish.
    // Exceptions thrown by `work` are passed on to the caller. Must not be called from the queue itself.
    void sync(const Work& work);

    // Waits until everything posted before the call has run.
    void flush();

    // True when called from this queue's worker thread.
    bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

    const std::string& label() const { return label_; }

private:
    void run();

    const std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Work> work_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace zav
