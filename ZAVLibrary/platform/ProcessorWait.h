#pragma once

#include <chrono>

namespace zav {

// How long one thread has waited for a processor while it was ready to run: what a loaded machine adds
// to the thread's work, as the kernel's scheduler statistics count it. Made on the thread it measures;
// where the statistics cannot be read it answers zero.
class ProcessorWait {
public:
    ProcessorWait();
    ~ProcessorWait();
    ProcessorWait(const ProcessorWait&) = delete;
    ProcessorWait& operator=(const ProcessorWait&) = delete;

    // The thread's whole wait for a processor so far.
    std::chrono::nanoseconds waited() const;

private:
    int file_ = -1;
};

} // namespace zav
