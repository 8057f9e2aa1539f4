#pragma once

#include "platform/Executor.h"

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

#include <deque>
#include <vector>

// Helpers of the sound canvas tests: background work run when the test says, and a record of the
// paints a widget receives.
namespace zav::test {

// Work queued by hand and run on the test's thread, one item at a time.
class CanvasStepExecutor final : public Executor {
public:
    void execute(Work work) override { work_.push_back(std::move(work)); }
    bool runNext() {
        if (work_.empty()) {
            return false;
        }
        Work next = std::move(work_.front());
        work_.pop_front();
        next();
        return true;
    }
    std::size_t pending() const { return work_.size(); }

private:
    std::deque<Work> work_;
};

// The regions of the paint events a widget receives while it is watched.
class PaintRecorder final : public QObject {
public:
    explicit PaintRecorder(QObject& watched) { watched.installEventFilter(this); }
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        }
        return false;
    }
};

} // namespace zav::test
