/*
 * Keeps the run's diagnostic lines in one list behind a mutex, passes them to the system log and
 * an optional writer, and measures the process's memory for a separate log. logDiagnostic()
 * changes the shared state under the lock, but logs and calls the writer after releasing it, on
 * copies. The memory functions use none of that state and read /proc/self/status afresh at each
 * call.
 */
#include "platform/Diagnostics.h"

#include "platform/BundleInfo.h"
#include "platform/DateText.h"
#include "platform/SystemLog.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>

namespace zav {
namespace {

struct DiagnosticState {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::function<void(const std::vector<std::string>&)> writer;
};

// Created at first use, so lines logged during static initialisation elsewhere find it ready.
DiagnosticState& state() {
    static DiagnosticState shared;
    return shared;
}

// A value in kB from a line of /proc/self/status such as "VmRSS:   12345 kB".
std::uint64_t statusKilobytes(const std::string& line) {
    // Joins all digits of the line into one number, so it suits lines whose label has none:
    // "VmSwap: 128 kB" gives 128.
    std::uint64_t value = 0;
    for (const char c : line) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }
    return value;
}

} // namespace

void logDiagnostic(std::string_view line, bool ok) {
    std::vector<std::string> snapshot;
    std::function<void(const std::vector<std::string>&)> writer;
    try {
        auto& shared = state();
        std::lock_guard lock(shared.mutex);
        shared.lines.emplace_back(line);
        if (shared.lines.size() > kDiagnosticLineLimit) {
            shared.lines.erase(shared.lines.begin(),
                               shared.lines.begin() +
                                   static_cast<std::ptrdiff_t>(shared.lines.size() - kDiagnosticLineLimit));
        }
        // Copies taken under the lock let the writer call diagnosticLines() without a deadlock;
        // other threads may add lines meanwhile.
        if (shared.writer) {
            snapshot = shared.lines;
            writer = shared.writer;
        }
    } catch (...) {
        // Out of memory: the system log below still gets the line.
    }
    systemLog(LogCategory::diagnostics, ok ? LogLevel::notice : LogLevel::error, line);
    if (writer) {
        try {
            writer(snapshot);
        } catch (...) {
        }
    }
}

std::vector<std::string> diagnosticLines() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.lines;
}

void clearDiagnosticLines() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.lines.clear();
}

void setDiagnosticReportWriter(std::function<void(const std::vector<std::string>&)> writer) {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.writer = std::move(writer);
}

std::uint64_t memoryFootprintBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    std::uint64_t kilobytes = 0;
    bool found = false;
    while (std::getline(status, line)) {
        // Private memory the process holds: anonymous resident pages and what was swapped out.
        if (line.starts_with("RssAnon:") || line.starts_with("VmSwap:")) {
            // The two lines add up: 50,000 kB resident and 1,200 kB swapped give 51,200 kB, which
            // is 52,428,800 bytes and is logged as 52 MB.
            kilobytes += statusKilobytes(line);
            found = true;
        }
    }
    return found ? kilobytes * 1024 : 0;
}

void logMemoryFootprint(std::string_view message) {
    try {
        const auto& info = mainBundleInfo();
        const auto identifier = info.find("CFBundleIdentifier");
        // A bundle with another identifier, or without one in text form, logs nothing.
        if (identifier == info.end() || !identifier->is_string() ||
            identifier->get<std::string>() != "com.zavlib.mac") {
            return;
        }
        std::string line = utcTimestampNow();
        line += ' ';
        line += message;
        line += " (" + std::to_string(memoryFootprintBytes() / 1000000) + " MB)";
        appendLogLine("memory.log", line);
    } catch (...) {
    }
}

} // namespace zav
