/*
 * Keeps one descriptor on the calling thread's scheduler statistics and rereads it for each query,
 * so results are running totals and a span is the difference of two.
 */
#include "platform/ProcessorWait.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace zav {

// The link resolves at open, so later reads from another thread still count the constructing
// thread.
ProcessorWait::ProcessorWait()
    : file_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}

ProcessorWait::~ProcessorWait() {
    if (file_ >= 0) {
        ::close(file_);
    }
}

bool ProcessorWait::read(unsigned long long& ran, unsigned long long& waited) const {
    // "<time on a processor> <time waiting on a run queue> <slices>", in nanoseconds.
    char text[96];
    // Offset 0 rereads from the start each time; one byte stays free for the terminator.
    const ssize_t length = file_ >= 0 ? ::pread(file_, text, sizeof text - 1, 0) : -1;
    if (length <= 0) {
        return false;
    }
    text[length] = '\0';
    char* end = nullptr;
    ran = std::strtoull(text, &end, 10);
    // Continues where the first number ended: "1200 340 7" gives ran 1200, waited 340.
    waited = std::strtoull(end, nullptr, 10);
    return true;
}

std::chrono::nanoseconds ProcessorWait::waited() const {
    unsigned long long ran = 0;
    unsigned long long waited = 0;
    return read(ran, waited) ? std::chrono::nanoseconds(static_cast<long long>(waited)) : std::chrono::nanoseconds{};
}

std::chrono::nanoseconds ProcessorWait::ran() const {
    unsigned long long ran = 0;
    unsigned long long waited = 0;
    return read(ran, waited) ? std::chrono::nanoseconds(static_cast<long long>(ran)) : std::chrono::nanoseconds{};
}

} // namespace zav
