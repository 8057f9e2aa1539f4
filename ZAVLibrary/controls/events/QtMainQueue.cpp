#include "controls/events/QtMainQueue.h"

#include "controls/events/MainThreadTurnWatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zav {
namespace {

using Clock = MainQueue::Clock;
using Seconds = MainQueue::Seconds;

// Runs `work`, timed and named by the turn watch when one exists.
void run(const Work& work) {
    if (MainThreadTurnWatch* watch = MainThreadTurnWatch::active()) {
        watch->runWork(work);
    } else {
        work();
    }
}

// One timer: a single-shot Qt timer re-armed for each due time. Owned by the context object.
class DueTimer final : public QObject {
public:
    DueTimer(QObject* parent, Clock::time_point due, Seconds interval, bool repeats,
             std::shared_ptr<std::atomic<bool>> cancelled, Work work)
        : QObject(parent)
        , due_(due)
        , interval_(interval)
        , repeats_(repeats)
        , cancelled_(std::move(cancelled))
        , work_(std::move(work)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
        arm();
    }

private:
    void arm() {
        const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(due_ - Clock::now());
        // Qt counts whole milliseconds: round up, so the work never runs before its due time.
        const auto milliseconds =
            std::max<long long>(0, static_cast<long long>(std::ceil(wait.count() / 1000.0)));
        timer_.start(std::chrono::milliseconds(milliseconds));
    }

    void fire() {
        if (cancelled_->load()) {
            deleteLater();
            return;
        }
        if (!repeats_) {
            cancelled_->store(true);
            run(work_);
            deleteLater();
            return;
        }
        run(work_);
        if (cancelled_->load()) {
            deleteLater();
            return;
        }
        const auto step = std::chrono::duration_cast<Clock::duration>(std::max(interval_, Seconds(1e-6)));
        due_ += step;
        // After a long stall, carry on from now rather than running every missed tick at once.
        if (due_ + step < Clock::now()) {
            due_ = Clock::now() + step;
        }
        arm();
    }

    QTimer timer_;
    Clock::time_point due_;
    Seconds interval_;
    bool repeats_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    Work work_;
};

} // namespace

QtMainQueue::QtMainQueue(QObject* context)
    : context_(context != nullptr ? context : QCoreApplication::instance())
    , mainThread_(std::this_thread::get_id()) {}

QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::post(Work work) {
    QObject* context = context_.data();
    if (context == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        context, [work = std::move(work)] { run(work); }, Qt::QueuedConnection);
}

TimerHandle QtMainQueue::after(Seconds delay, Work work) {
    return addTimer(delay, Seconds(0), false, std::move(work));
}

TimerHandle QtMainQueue::every(Seconds interval, Work work) {
    return addTimer(interval, interval, true, std::move(work));
}

TimerHandle QtMainQueue::addTimer(Seconds delay, Seconds interval, bool repeats, Work work) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    const Clock::time_point due =
        now() + std::chrono::duration_cast<Clock::duration>(std::max(delay, Seconds(0)));
    QObject* context = context_.data();
    if (context == nullptr) {
        cancelled->store(true);
        return TimerHandle(cancelled);
    }
    // Qt timers belong to the thread that starts them: from another thread, start it on the main one.
    auto start = [context, due, interval, repeats, cancelled, work = std::move(work)]() mutable {
        new DueTimer(context, due, interval, repeats, cancelled, std::move(work)); // owned by `context`
    };
    if (isMainThread()) {
        start();
    } else {
        QMetaObject::invokeMethod(context, std::move(start), Qt::QueuedConnection);
    }
    return TimerHandle(cancelled);
}

MainQueue::Clock::time_point QtMainQueue::now() const {
    return Clock::now();
}

std::chrono::system_clock::time_point QtMainQueue::date() const {
    return std::chrono::system_clock::now();
}

bool QtMainQueue::isMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

} // namespace zav
