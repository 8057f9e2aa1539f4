#pragma once

#include "platform/Executor.h"

#include <memory>
#include <string>

namespace zav {

// "A serial executor of its own": one worker thread that runs posted work one item at a time, in order.
// Posting is safe from any thread. Work handed to a queue is never dropped: the destructor lets the worker
// run everything already posted and waits for it; when the last owner lets go from inside the queue's own
// work, the worker finishes the rest by itself and ends.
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
    bool isCurrent() const;

    const std::string& label() const { return label_; }

private:
    struct State;

    const std::string label_;
    std::shared_ptr<State> state_;
};

} // namespace zav
