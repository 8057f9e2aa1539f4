#pragma once

#include "platform/ManualMainQueue.h"

namespace zav::testing {

// A fixture member placed right after its manual main queue and before everything that posts to it.
// Members go in the reverse order of their declaration, so this one goes after all of those: it runs
// what their teardown left on the queue (a wait they cancelled, a question they ended unanswered) to
// its end, so that no coroutine is left waiting when the queue goes.
class QueueLastTurn {
public:
    explicit QueueLastTurn(ManualMainQueue& queue)
        : queue_(queue) {}
    ~QueueLastTurn() { queue_.runPending(); }
    QueueLastTurn(const QueueLastTurn&) = delete;
    QueueLastTurn& operator=(const QueueLastTurn&) = delete;

private:
    ManualMainQueue& queue_;
};

} // namespace zav::testing
