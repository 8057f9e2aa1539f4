#include "shell/ShellSpeechQueue.h"

#include "voice/SpeechWorkQueue.h"

namespace zav {

void ShellSpeechQueue::finish() {
    drained_ = queue_.close();
}

bool ShellSpeechQueue::isDrained() const {
    return !drained_.isValid() || drained_.isDone();
}

} // namespace zav
