/*
 * Logs the pacing of a repeating timer set to the display's frame rate. Each tick after the first
 * adds a line in memory, and a second timer appends the collected lines to the file once a second,
 * which keeps file access out of the ticks.
 */
#include "controls/events/NativeFrameMeter.h"

#include "controls/motion/NativeFrameTicker.h"
#include "platform/SystemLog.h"

#include <QWidget>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace zav {

NativeFrameMeter::NativeFrameMeter(MainQueue& queue)
    : NativeFrameMeter(queue, logsFolder() / "frames.log") {}

NativeFrameMeter::NativeFrameMeter(MainQueue& queue, std::filesystem::path file)
    : queue_(queue)
    , file_(std::move(file)) {}

// Both timers call back into this object, so they are cancelled before its members go.
NativeFrameMeter::~NativeFrameMeter() {
    link_.cancel();
    flushTimer_.cancel();
}

std::string NativeFrameMeter::frameLine(std::int64_t wallMilliseconds, double sincePrevious,
                                        double untilTarget) {
    char line[96];
    std::snprintf(line, sizeof line, "%lld %.2f %.2f", static_cast<long long>(wallMilliseconds),
                  sincePrevious, untilTarget);
    return line;
}

void NativeFrameMeter::start(const QWidget* window, bool switchOn) {
    if (!switchOn || isMetering() || window == nullptr) {
        return;
    }
    // The log is emptied on the first start only; later starts append to it.
    if (!started_) {
        started_ = true;
        std::error_code ignored;
        std::filesystem::create_directories(file_.parent_path(), ignored);
        std::ofstream truncate(file_, std::ios::binary | std::ios::trunc);
    }
    interval_ = 1.0 / displayFrameRate(window);
    origin_ = queue_.now();
    link_ = queue_.every(MainQueue::Seconds(interval_), [this] { tick(); });
    flushTimer_ = queue_.every(MainQueue::Seconds(1), [this] { flush(); });
}

void NativeFrameMeter::tick() {
    // The tick's time, and the frame slot after it on the display's schedule as its target.
    const double t = MainQueue::Seconds(queue_.now() - origin_).count();
    // At 60 Hz, a tick at 0.034 s is 2.04 slots in, so the target is slot 3 at 0.05 s. The small
    // addition keeps a tick on a slot boundary, computed as 1.9999999999, from targeting the slot
    // it is already in.
    const double target = (std::floor(t / interval_ + 1e-9) + 1) * interval_;
    frame(t, target);
}

void NativeFrameMeter::frame(double timestamp, double target) {
    // The first frame has no predecessor to measure from, so it just sets last_.
    if (last_ > 0) {
        const auto wall =
            std::chrono::duration_cast<std::chrono::milliseconds>(queue_.date().time_since_epoch());
        lines_.push_back(frameLine(wall.count(), (timestamp - last_) * 1000, (target - timestamp) * 1000));
    }
    last_ = timestamp;
}

void NativeFrameMeter::flush() {
    if (lines_.empty()) {
        return;
    }
    // Opened for writing, not created: a log that went away keeps the lines for later.
    std::FILE* file = std::fopen(file_.c_str(), "r+b");
    if (file == nullptr) {
        return;
    }
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += '\n';
    }
    // Mode "r+b" starts at the beginning, so without the seek the new lines would overwrite the
    // oldest ones.
    std::fseek(file, 0, SEEK_END);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    lines_.clear();
}

} // namespace zav
