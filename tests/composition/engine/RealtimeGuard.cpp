/*
 * Counts the allocations and mutex locks of a thread while a RealtimeGuard lives on it, by
 * replacing the global new and delete operators and pthread_mutex_lock for the whole program. Each
 * counting hook looks at a thread-local flag, raises a counter if it is set, and then does the
 * real work. The guard object holds no state itself: it resets and switches these thread-local
 * values, so its counts must be read on the thread that made it, and guards on one thread must not
 * overlap.
 */
#include "RealtimeGuard.h"

#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace zav::test_realtime {
namespace {

// Constant-initialised and per thread, so the hooks can use them at any time, even before main,
// without atomics or locks.
thread_local bool watching = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t lockCount = 0;

using LockFunction = int (*)(pthread_mutex_t*);

LockFunction realLock() {
    // RTLD_NEXT finds the definition after this one in the search order; calling
    // pthread_mutex_lock by name would re-enter the hook forever. The local static also serves a
    // lock taken by an initialiser that runs earlier than this file's.
    static const auto function = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return function;
}

// Resolved before main, while the program has one thread.
[[maybe_unused]] const LockFunction resolvedAtStart = realLock();

// Returns null on failure, so the nothrow operators can pass its result on directly.
void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (watching) {
        ++allocationCount;
    }
    // malloc(0) may return null, which would look like a failure, while new must give a real
    // pointer even for size 0.
    if (size == 0) {
        size = 1;
    }
    void* memory = nullptr;
    // malloc already aligns for max_align_t, so only larger requests, such as 64 bytes, need
    // posix_memalign. Memory from either is released with free, which is why the delete operators
    // below are all alike.
    if (alignment > alignof(std::max_align_t)) {
        if (posix_memalign(&memory, alignment, size) != 0) {
            memory = nullptr;
        }
    } else {
        memory = std::malloc(size);
    }
    return memory;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment = 0) {
    void* memory = allocate(size, alignment);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

} // namespace

RealtimeGuard::RealtimeGuard() {
    allocationCount = 0;
    lockCount = 0;
    // Switched on last, after the counters are zero.
    watching = true;
}

RealtimeGuard::~RealtimeGuard() {
    watching = false;
}

std::size_t RealtimeGuard::allocations() const {
    // Still readable after the guard has ended, until the next guard on this thread resets it.
    return allocationCount;
}

std::size_t RealtimeGuard::locks() const {
    return lockCount;
}

} // namespace zav::test_realtime

using zav::test_realtime::allocateOrThrow;

// C linkage gives the hook the library function's symbol name, so calls resolve to it.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (zav::test_realtime::watching) {
        ++zav::test_realtime::lockCount;
    }
    return zav::test_realtime::realLock()(mutex);
}

// The replaced allocation functions are never inlined: a caller compiled with them in view (this file
// built together with its test's sources) then sees `new` matched by `delete`, not by the free() inside.
[[gnu::noinline]] void* operator new(std::size_t size) {
    return allocateOrThrow(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return allocateOrThrow(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return zav::test_realtime::allocate(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return zav::test_realtime::allocate(size);
}
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
