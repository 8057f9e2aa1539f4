#include "platform/ProcessorWait.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace zav {

ProcessorWait::ProcessorWait()
    : file_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}

ProcessorWait::~ProcessorWait() {
    if (file_ >= 0) {
        ::close(file_);
    }
}

std::chrono::nanoseconds ProcessorWait::waited() const {
    // "<time on a processor> <time waiting on a run queue> <slices>", in nanoseconds.
    char text[96];
    const ssize_t length = file_ >= 0 ? ::pread(file_, text, sizeof text - 1, 0) : -1;
    if (length <= 0) {
        return {};
    }
    text[length] = '\0';
    char* end = nullptr;
    std::strtoull(text, &end, 10);
    return std::chrono::nanoseconds(static_cast<long long>(std::strtoull(end, nullptr, 10)));
}

} // namespace zav
