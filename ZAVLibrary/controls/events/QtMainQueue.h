#pragma once

#include "platform/MainQueue.h"

#include <QObject>
#include <QPointer>

#include <thread>

namespace zav {

// The main queue of the application: Qt's event loop on the main thread. Posted work is a queued call
// on the loop; timers are precise Qt timers whose due times are kept as absolute steady-clock instants,
// so a repeating timer keeps its rate on average although Qt counts whole milliseconds. Make it on the
// main thread after the QApplication exists, and keep it while the loop runs.
//
// A cancelled timer never runs again; its Qt timer is released the next time it would have fired.
// Work posted after the queue or its context object is gone is dropped.
class QtMainQueue final : public MainQueue {
public:
    // `context` is the object the queued calls and timers live with (the application object by default).
    explicit QtMainQueue(QObject* context = nullptr);
    ~QtMainQueue() override;
    QtMainQueue(const QtMainQueue&) = delete;
    QtMainQueue& operator=(const QtMainQueue&) = delete;

    void post(Work work) override;
    TimerHandle after(Seconds delay, Work work) override;
    TimerHandle every(Seconds interval, Work work) override;
    Clock::time_point now() const override;
    std::chrono::system_clock::time_point date() const override;
    bool isMainThread() const override;

private:
    TimerHandle addTimer(Seconds delay, Seconds interval, bool repeats, Work work);

    QPointer<QObject> context_;
    const std::thread::id mainThread_;
};

} // namespace zav
