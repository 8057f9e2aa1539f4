#pragma once

#include <csignal>
#include <execinfo.h>
#include <initializer_list>
#include <unistd.h>

// A test process that dies of a fault prints where, even when it dies after its tests passed (while it
// exits), so a fault seen once in a long run leaves a trace to go on. Sanitizer builds keep their own
// reports.
namespace zav::test {

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
inline void printCrashTrace(int signal) {
    static const char heading[] = "\nFatal signal in the test process; backtrace:\n";
    (void)!write(STDERR_FILENO, heading, sizeof heading - 1);
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

inline void installCrashTrace() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    void* warm[1];
    backtrace(warm, 1); // loads the unwinder now, not inside the handler
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        std::signal(signal, printCrashTrace);
    }
#endif
}

} // namespace zav::test
