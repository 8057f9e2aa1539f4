#pragma once

#include "platform/MainQueue.h"

#include <functional>

namespace zav {

// Asks for access to the microphone. Linux desktops grant every application its inputs, so the answer
// is always "granted"; it still reaches `handler` by a task posted to the main queue, never by a direct
// call, as an answer from the system would. Any thread.
void requestMicrophoneAccess(MainQueue& queue, std::function<void(bool granted)> handler);

} // namespace zav
