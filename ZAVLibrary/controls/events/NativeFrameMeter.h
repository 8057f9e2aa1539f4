#pragma once

#include "platform/MainQueue.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class QWidget;

namespace zav {

// A diagnostic of dropped frames: while metering, every frame tick of the main window adds one line to
// the plain-text log "frames.log" in the logs folder, written at most once a second. The application
// delegate owns one meter and starts it once, after it opens the main window, with the user's
// "ZAVFrameMeter" switch; metering then runs for the rest of the process. Nothing here reports a
// failure: a log that cannot be written stays empty and its lines wait for the next flush.
// Main thread only.
class NativeFrameMeter {
public:
    explicit NativeFrameMeter(MainQueue& queue);
    NativeFrameMeter(MainQueue& queue, std::filesystem::path file);
    ~NativeFrameMeter();
    NativeFrameMeter(const NativeFrameMeter&) = delete;
    NativeFrameMeter& operator=(const NativeFrameMeter&) = delete;

    // Starts metering `window` when `switchOn`, the window exists and no metering runs yet. The first
    // start in the meter's life empties the log (creating the logs folder), so each run starts afresh.
    void start(const QWidget* window, bool switchOn);
    bool isMetering() const { return !link_.isCancelled(); }

    // Records one frame ticked at `timestamp`, due on screen at `target` (seconds on the queue's clock).
    // The first frame only sets the reference.
    void frame(double timestamp, double target);

    // Appends the recorded lines to the log; when the log cannot be opened they stay for the next flush.
    void flush();

    const std::vector<std::string>& pendingLines() const { return lines_; }
    const std::filesystem::path& file() const { return file_; }

    // One line of the log: the wall-clock time in whole milliseconds since 1970, the time since the
    // previous frame and the time left until the frame's target, both in milliseconds ("%.2f").
    static std::string frameLine(std::int64_t wallMilliseconds, double sincePrevious, double untilTarget);

private:
    void tick();

    MainQueue& queue_;
    std::filesystem::path file_;
    double last_ = 0;
    std::vector<std::string> lines_;
    TimerHandle link_;
    TimerHandle flushTimer_;
    MainQueue::Clock::time_point origin_;
    double interval_ = 1.0 / 60;
    bool started_ = false;
};

} // namespace zav
