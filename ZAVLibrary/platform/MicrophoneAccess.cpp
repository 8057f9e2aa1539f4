/*
 * Posts a task that answers the handler with true and skips an empty handler.
 */
#include "platform/MicrophoneAccess.h"

namespace zav {

void requestMicrophoneAccess(MainQueue& queue, std::function<void(bool granted)> handler) {
    queue.post([handler = std::move(handler)] {
        if (handler) {
            handler(true);
        }
    });
}

} // namespace zav
