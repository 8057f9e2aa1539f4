#pragma once

#include "platform/Task.h"
#include "shell/QuitRequests.h"

namespace zav {

class SpeechWorkQueue;

// The speech engine's work queue as the orderly termination waits for it: `finish` closes the queue,
// which then refuses new requests, and `isDrained` holds once everything queued before has run (and
// before any `finish`).
class ShellSpeechQueue final : public SpeechQueue {
public:
    explicit ShellSpeechQueue(SpeechWorkQueue& queue)
        : queue_(queue) {}

    void finish() override;
    bool isDrained() const override;

private:
    SpeechWorkQueue& queue_;
    Job<bool> drained_;
};

} // namespace zav
