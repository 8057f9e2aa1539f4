#include "shell/ShellSpeechQueue.h"

#include "voice/SpeechWorkQueue.h"

namespace zav {

void ShellSpeechQueue::finish() {
    drained_ = queue_.close();
}

bool ShellSpeechQueue::isDrained() const {
    // Once closed nothing more is handed over, so an idle queue has nothing left to run.
    return !drained_.isValid() || drained_.isDone() || queue_.isIdle();
}

} // namespace zav
