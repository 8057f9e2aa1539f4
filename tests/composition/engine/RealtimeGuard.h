#pragma once

#include <cstddef>

// Watches the calling thread for what realtime code must never do: allocate with `new` (every form) or
// lock a mutex. The counting hooks replace the global allocation functions and `pthread_mutex_lock` in
// this test program; they count only on a thread inside a guard's lifetime.
namespace zav::test_realtime {

class RealtimeGuard {
public:
    RealtimeGuard();
    ~RealtimeGuard();
    RealtimeGuard(const RealtimeGuard&) = delete;
    RealtimeGuard& operator=(const RealtimeGuard&) = delete;

    std::size_t allocations() const;
    std::size_t locks() const;
};

} // namespace zav::test_realtime
