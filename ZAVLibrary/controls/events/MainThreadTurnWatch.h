#pragma once

#include "platform/ProcessorWait.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace zav {

// A diagnostic of main-thread stalls: times every turn of the main thread's event loop, that is all the
// events it delivered between two looks for new input (the dispatcher's awake and about-to-block), and
// keeps what the costliest of them ran. Only the time spent delivering events counts, so code that
// sends events from outside the loop, or a nested loop waiting for input, is not taken for a stall.
// Made by the application delegate when the environment variable `kVariable` is set; while none exists
// the application's event delivery pays one pointer test. Main thread only.
class MainThreadTurnWatch final : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    static constexpr const char* kVariable = "ZAV_TURN_WATCH";

    // One turn: how long the loop was busy, how much of that the thread waited for a processor (a
    // loaded machine's share) and how much it ran on one (the rest it was blocked: a file written, a
    // lock), and its costliest events as "12.3 ms Class 'name' Type (queued work)", longest first.
    struct Turn {
        Clock::duration busy{};
        Clock::duration waited{};
        Clock::duration onProcessor{};
        Clock::time_point ended;
        std::vector<std::string> ran;

        // The time the turn took on its own: busy, less the wait for a processor.
        Clock::duration own() const { return busy - waited; }
    };
    // The turns since the last `take`: every turn at least `listed` long, oldest first, the longest of
    // all, and how many turns there were.
    struct Record {
        std::vector<Turn> listed;
        Turn longest;
        std::size_t turns = 0;
    };

    explicit MainThreadTurnWatch(Clock::duration listed = std::chrono::milliseconds(16));
    ~MainThreadTurnWatch() override;
    MainThreadTurnWatch(const MainThreadTurnWatch&) = delete;
    MainThreadTurnWatch& operator=(const MainThreadTurnWatch&) = delete;

    // Whether the environment asks for a watch ("0" and the empty text do not).
    static bool requested();
    // The watch of the process, none when none is made.
    static MainThreadTurnWatch* active();

    // Closes the turn under way and hands over what was recorded since the last call.
    Record take();

    // The application's event delivery, around each event sent to an object of the main thread.
    void eventStarted(const QObject* receiver, int type);
    void eventEnded();
    // Runs main-queue work, naming the current event after the longest work it ran.
    void runWork(const std::function<void()>& work);
    // The loop looks for input, waiting for it (`willWait`) or not: the turn under way ends.
    void checkpoint(bool willWait);

    // "Type 'name' Event (work)" for an event of `type` delivered to an object of class `className`.
    static std::string describe(const char* className, const QString& objectName, int type,
                                const std::type_info* work);

private:
    struct Delivery {
        const char* className = "";
        QString objectName;
        int type = 0;
        Clock::duration busy{}; // this turn's busy time while it was open
    };
    struct OpenEvent : Delivery {
        const std::type_info* work = nullptr;
        Clock::duration workTime{};
        // The deepest event inside it that took at least half of its time (a child's paint inside a
        // window's update).
        Delivery heaviest;
    };
    struct Cost {
        Clock::duration time{};
        OpenEvent event;
    };

    // Adds the time since the last change to the turn, unless nothing ran or the loop waited.
    void account(Clock::time_point now);
    void charge(const OpenEvent& event);
    void finishTurn(Clock::time_point now);

    Clock::duration listed_;
    std::vector<OpenEvent> open_;
    Clock::time_point since_;
    bool waiting_ = false;
    // How many events were open when the turn began: those ended at or below it are the turn's own.
    std::size_t baseDepth_ = 0;
    Clock::duration turnBusy_{};
    ProcessorWait processorWait_;
    std::chrono::nanoseconds turnWaitStart_{};
    std::chrono::nanoseconds turnRunStart_{};
    std::vector<Cost> turnCosts_; // the costliest events of the turn under way, longest first
    Record record_;
};

} // namespace zav
