#pragma once

#include "platform/HeapTrim.h"

#include <QObject>

namespace zav {

// The window's side of the heap-trim schedule: watches the main thread's events and tells the schedule of
// input and painting (busy) and of whether any window is on screen, and makes the schedule the process's
// (`requestHeapTrim`) while it lives. Until a window shows or hides, none counts as hidden (a launch is
// busy). Made on the main thread after the application object; one at a time.
class HeapTrimActivity final : public QObject {
public:
    explicit HeapTrimActivity(MainQueue& mainQueue, HeapTrimSchedule::Timing timing = {},
                              std::function<void()> trim = {}, Executor* worker = nullptr);
    ~HeapTrimActivity() override;
    HeapTrimActivity(const HeapTrimActivity&) = delete;
    HeapTrimActivity& operator=(const HeapTrimActivity&) = delete;

    HeapTrimSchedule& schedule() { return schedule_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether no window is shown unminimised, looked at once the window events of the turn are through.
    void updateHidden();

    HeapTrimSchedule schedule_;
    bool hiddenCheckPosted_ = false;
};

} // namespace zav
