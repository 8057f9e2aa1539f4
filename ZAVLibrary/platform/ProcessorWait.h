#pragma once

#include <chrono>

namespace zav {

// How long one thread has waited for a processor while it was ready to run (what a loaded machine adds
// to the thread's work), and how long it ran on one, as the kernel's scheduler statistics count them.
// Made on the thread it measures; where the statistics cannot be read it answers zero.
class ProcessorWait {
public:
    ProcessorWait();
    ~ProcessorWait();
    ProcessorWait(const ProcessorWait&) = delete;
    ProcessorWait& operator=(const ProcessorWait&) = delete;

    // The thread's whole wait for a processor so far.
    std::chrono::nanoseconds waited() const;
    // The thread's whole time on a processor so far.
    std::chrono::nanoseconds ran() const;

private:
    // The statistics' first two numbers: the time on a processor and the wait on a run queue.
    bool read(unsigned long long& ran, unsigned long long& waited) const;

    int file_ = -1;
};

} // namespace zav
