/*
 * Carries SIGTERM through a non-blocking pipe: the handler writes one byte, the notifier wakes,
 * and the callback runs from the event loop, outside signal context.
 */
#include "shell/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zav {
namespace {

volatile std::sig_atomic_t writeEnd = -1;

extern "C" void requestTermination(int) {
    const char byte = 1;
    if (writeEnd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    }
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onRequest)
    : onRequest_(std::move(onRequest)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    // Set before the handler is installed, so the first signal already finds the pipe.
    writeEnd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Empties the pipe, so signals that pile up end in one callback.
        while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
        }
        if (onRequest_) {
            onRequest_();
        }
    });
    struct sigaction action {};
    action.sa_handler = requestTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (pipe_[0] < 0) {
        return;
    }
    // The default action returns before the descriptors close.
    std::signal(SIGTERM, SIG_DFL);
    writeEnd = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

} // namespace zav
