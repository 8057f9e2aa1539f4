/*
 * Splits the event loop's work into turns and records how long each kept the thread busy. Event
 * starts and ends maintain a stack of open events, and each change first books the time since the
 * previous change. A checkpoint, from the dispatcher or from taking the record, closes the turn,
 * even in a loop nested inside an event. The costliest events are collected meanwhile and turned
 * into text when a turn is long enough to be kept.
 */
#include "controls/events/MainThreadTurnWatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace zav {
namespace {

using Clock = MainThreadTurnWatch::Clock;

std::atomic<MainThreadTurnWatch*> activeWatch{nullptr};

// The events of a turn that are named: enough to tell a slow handler from a pile of small ones.
constexpr std::size_t kCostsKept = 3;

// The demangler allocates its result with malloc, hence the free deleter. When it fails, the raw
// type name is used.
std::string demangled(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string formatMilliseconds(Clock::duration time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", std::chrono::duration<double, std::milli>(time).count());
    return text;
}

} // namespace

MainThreadTurnWatch::MainThreadTurnWatch(Clock::duration listed)
    : listed_(listed)
    , since_(Clock::now()) {
    QCoreApplication* application = QCoreApplication::instance();
    if (QAbstractEventDispatcher* dispatcher =
            application ? QAbstractEventDispatcher::instance(application->thread()) : nullptr) {
        // Direct connections run the checkpoint inside the dispatcher's signal, so the time read
        // is that of the signal. A queued one would itself arrive as an event of a later turn.
        connect(
            dispatcher, &QAbstractEventDispatcher::awake, this, [this] { checkpoint(false); },
            Qt::DirectConnection);
        connect(
            dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { checkpoint(true); },
            Qt::DirectConnection);
    }
    activeWatch.store(this, std::memory_order_release);
}

MainThreadTurnWatch::~MainThreadTurnWatch() {
    MainThreadTurnWatch* expected = this;
    // Clears the pointer only if it still names this watch; one made later stays active.
    activeWatch.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

bool MainThreadTurnWatch::requested() {
    const char* value = std::getenv(kVariable);
    return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
}

MainThreadTurnWatch* MainThreadTurnWatch::active() {
    return activeWatch.load(std::memory_order_acquire);
}

MainThreadTurnWatch::Record MainThreadTurnWatch::take() {
    // Passing the current waiting state closes the turn without changing whether the time that
    // follows counts.
    checkpoint(waiting_);
    return std::exchange(record_, Record{});
}

// Busy time is inclusive: all open events receive the elapsed time, the turn receives it once. If
// A runs 10 ms, 4 of them inside a nested B, A has 10, B has 4 and the turn 10. since_ moves on
// even when nothing is counted, which drops idle time.
void MainThreadTurnWatch::account(Clock::time_point now) {
    if (!open_.empty() && !waiting_) {
        const Clock::duration elapsed = now - since_;
        turnBusy_ += elapsed;
        for (OpenEvent& event : open_) {
            event.busy += elapsed;
        }
    }
    since_ = now;
}

void MainThreadTurnWatch::eventStarted(const QObject* receiver, int type) {
    const Clock::time_point now = Clock::now();
    account(now);
    // First event of a turn outside any nested loop: the processor counters are read here as the
    // baseline that finishTurn subtracts.
    if (open_.empty() && turnBusy_ == Clock::duration::zero()) {
        turnWaitStart_ = processorWait_.waited();
        turnRunStart_ = processorWait_.ran();
    }
    // A loop that waited delivers what woke it (the dispatcher says it is awake only afterwards).
    waiting_ = false;
    // The receiver may be deleted by its own event, so its names are read before delivery.
    OpenEvent& event = open_.emplace_back();
    event.className = receiver->metaObject()->className();
    event.objectName = receiver->objectName();
    event.type = type;
}

void MainThreadTurnWatch::eventEnded() {
    if (open_.empty()) {
        return;
    }
    account(Clock::now());
    OpenEvent event = std::move(open_.back());
    open_.pop_back();
    if (!open_.empty()) {
        OpenEvent& outer = open_.back();
        if (event.work != nullptr && event.workTime > outer.workTime) {
            // The outer event is named after the queued work it ended up running, however deep.
            outer.work = event.work;
            outer.workTime = event.workTime;
        }
        // Passes the deepest dominant event upward. If this event took 10 ms and its heaviest 6,
        // the 6 ms one is handed on; with 4 it is this event itself. The test for zero keeps an
        // empty entry from winning when both times are zero.
        const Delivery& inner =
            event.heaviest.busy * 2 >= event.busy && event.heaviest.busy > Clock::duration::zero()
                ? event.heaviest
                : static_cast<const Delivery&>(event);
        if (inner.busy > outer.heaviest.busy) {
            outer.heaviest = inner;
        }
    }
    // Normally the base is 0, so just the outermost event is charged, with its nested ones
    // included. After a checkpoint inside A the base is 1: an event B delivered by the nested loop
    // ends at depth 1 and is charged separately.
    if (open_.size() <= baseDepth_) {
        charge(event);
        baseDepth_ = open_.size();
        if (!open_.empty()) {
            // Named on its own: the nested loop's caller is charged only with what it ran itself.
            open_.back().busy -= event.busy;
        }
    }
}

void MainThreadTurnWatch::runWork(const std::function<void()>& work) {
    if (open_.empty()) {
        work();
        return;
    }
    // An index, not a reference: the work may deliver events, which can grow open_ and move its
    // elements.
    const std::size_t index = open_.size() - 1;
    const Clock::time_point start = Clock::now();
    work();
    const Clock::duration time = Clock::now() - start;
    if (index < open_.size() && time >= open_[index].workTime) {
        // A type_info lives as long as the program, so the pointer stays valid after the work
        // object is gone.
        open_[index].work = &work.target_type();
        open_[index].workTime = time;
    }
}

void MainThreadTurnWatch::checkpoint(bool willWait) {
    const Clock::time_point now = Clock::now();
    // Must come before waiting_ changes, because the elapsed time belongs to the old state.
    account(now);
    if (!open_.empty()) {
        // A nested loop looks for input: what its caller ran so far belongs to the turn that ends here.
        charge(open_.back());
        // Zeroed after the charge so that time already reported is not counted again in the next
        // turn.
        for (OpenEvent& event : open_) {
            event.busy = Clock::duration::zero();
        }
    }
    finishTurn(now);
    waiting_ = willWait;
    baseDepth_ = open_.size();
    // With an event still open, eventStarted will not take the baselines for the new turn, so they
    // are taken here.
    if (!open_.empty()) {
        turnWaitStart_ = processorWait_.waited();
        turnRunStart_ = processorWait_.ran();
    }
}

// Keeps the list sorted and at most three long. With 9, 5 and 2 ms held, 6 goes before 5 and the 2
// drops out; a tie goes behind the earlier entry.
void MainThreadTurnWatch::charge(const OpenEvent& event) {
    const Clock::duration time = event.busy;
    if (time == Clock::duration::zero() ||
        (turnCosts_.size() == kCostsKept && time <= turnCosts_.back().time)) {
        return;
    }
    const auto place = std::find_if(turnCosts_.begin(), turnCosts_.end(),
                                    [&](const Cost& cost) { return cost.time < time; });
    turnCosts_.insert(place, Cost{time, event});
    if (turnCosts_.size() > kCostsKept) {
        turnCosts_.pop_back();
    }
}

void MainThreadTurnWatch::finishTurn(Clock::time_point now) {
    // A turn that delivered nothing is not counted.
    if (turnBusy_ == Clock::duration::zero()) {
        return;
    }
    ++record_.turns;
    const bool listed = turnBusy_ >= listed_;
    const bool longest = turnBusy_ > record_.longest.busy;
    if (listed || longest) {
        const auto waited =
            std::chrono::duration_cast<Clock::duration>(processorWait_.waited() - turnWaitStart_);
        const auto ran = std::chrono::duration_cast<Clock::duration>(processorWait_.ran() - turnRunStart_);
        // The counters also run between events, so their differences can exceed the busy time.
        // Clamping keeps waited plus ran within it: busy 20, waited 5 and ran 18 gives 5 and 15.
        const Clock::duration waitedInTurn = std::clamp(waited, Clock::duration::zero(), turnBusy_);
        Turn turn{turnBusy_, waitedInTurn, std::clamp(ran, Clock::duration::zero(), turnBusy_ - waitedInTurn),
                  now, {}};
        for (const Cost& cost : turnCosts_) {
            const OpenEvent& event = cost.event;
            std::string ran = formatMilliseconds(cost.time) + " " +
                              describe(event.className, event.objectName, event.type, event.work);
            if (event.heaviest.busy * 2 >= cost.time && event.heaviest.busy > Clock::duration::zero()) {
                ran += " > " + formatMilliseconds(event.heaviest.busy) + " " +
                       describe(event.heaviest.className, event.heaviest.objectName, event.heaviest.type,
                                nullptr);
            }
            turn.ran.push_back(std::move(ran));
        }
        if (longest) {
            record_.longest = turn;
        }
        if (listed) {
            record_.listed.push_back(std::move(turn));
        }
    }
    turnBusy_ = Clock::duration::zero();
    turnCosts_.clear();
}

std::string MainThreadTurnWatch::describe(const char* className, const QString& objectName, int type,
                                          const std::type_info* work) {
    std::string text = className;
    if (!objectName.isEmpty()) {
        text += " '" + objectName.toStdString() + "'";
    }
    // Event types without an enum name, such as those an application registers, yield null and are
    // shown by number.
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    text += " ";
    text += key != nullptr ? std::string(key) : "event " + std::to_string(type);
    if (work != nullptr) {
        text += " (" + demangled(*work) + ")";
    }
    return text;
}

} // namespace zav
