/*
 * Each entry is turned into one finished line on the calling thread, then handed to a serial queue
 * that appends it to the file.
 */
#include "model/QuickSearchLog.h"

#include "platform/DateText.h"
#include "platform/SerialQueue.h"
#include "platform/SystemLog.h"

#include <ctime>

namespace zav {
namespace {

SerialQueue& logQueue() {
    static SerialQueue queue("quick-search-log");
    return queue;
}

} // namespace

std::string QuickSearchLog::formatTime(Clock::time_point at) {
    return utcTimestamp(at);
}

std::string QuickSearchLog::formatLine(Clock::time_point at, std::string_view text) {
    std::string line = formatTime(at);
    line.reserve(line.size() + 1 + text.size());
    line.push_back(' ');
    for (const char c : text) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative where char is
        // signed, and would be blanked as control characters.
        const auto byte = static_cast<unsigned char>(c);
        line.push_back(byte < 0x20 || byte == 0x7f ? ' ' : c);
    }
    return line;
}

void QuickSearchLog::write(std::string_view text) {
    write(Clock::now(), text);
}

void QuickSearchLog::write(Clock::time_point at, std::string_view text) {
    try {
        // The capture formats now, so `text` need not outlive the call.
        logQueue().execute([line = formatLine(at, text)] { appendLogLine(kFileName, line); });
    } catch (...) {
        // Logging never fails its caller.
    }
}

void QuickSearchLog::flush() {
    logQueue().flush();
}

} // namespace zav
