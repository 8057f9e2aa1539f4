#pragma once

#include "platform/MainQueue.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// The hub through which every long piece of work reports itself: `begin`, any number of `progress`,
// then exactly one `finish` or `cancel`. It keeps the running activities, a log of finished work (the
// newest 500 entries), the latest notice for the workspace toast, the last finished message and the
// stop closures of running work, and broadcasts every change to its observers. Quick successful work
// leaves no trace; failures, one-shot tasks and work that ran long enough are logged, announced and
// sounded. State lives in memory only.
//
// Main thread only: every operation, every observer call and the deferred progress delivery. Dates
// come from the queue's wall clock, ages and the progress rate from its monotonic clock.
class NativeActivityCenter final {
public:
    using Date = std::chrono::system_clock::time_point;
    using Callback = std::function<void()>;

    enum class Phase { preparing, running, completing, completed, failed, cancelled };
    static std::string_view toString(Phase phase);

    struct Activity {
        Phase phase = Phase::preparing;
        std::string id;
        std::string title;
        std::int64_t done = 0;
        std::int64_t total = 0;
        Date started;
        MainQueue::Clock::time_point startedClock; // the same instant on the monotonic clock, for ages

        friend bool operator==(const Activity&, const Activity&) = default;
    };

    struct LogEntry {
        enum class Outcome { done, failed, cancelled, notice };

        std::string title;
        std::string message;
        Date started;
        Date ended;
        Outcome outcome = Outcome::done;
        std::vector<std::string> details;

        friend bool operator==(const LogEntry&, const LogEntry&) = default;
    };

    struct Notice {
        std::string id; // fresh per notice, so the same text posted twice is two notices
        std::string message;
        LogEntry::Outcome outcome = LogEntry::Outcome::notice;

        friend bool operator==(const Notice&, const Notice&) = default;
    };

    struct Finished {
        std::string message;
        bool succeeded = false;

        friend bool operator==(const Finished&, const Finished&) = default;
    };

    static constexpr std::size_t kLogLimit = 500;
    static constexpr double kProgressInterval = 0.05; // seconds between progress broadcasts

    explicit NativeActivityCenter(MainQueue& queue);
    ~NativeActivityCenter();
    NativeActivityCenter(const NativeActivityCenter&) = delete;
    NativeActivityCenter& operator=(const NativeActivityCenter&) = delete;

    // Starts the activity `id`, or restarts the counts and title of the running one (its phase and start
    // stay). Clears `finished`.
    void begin(const std::string& id, const std::string& title, std::int64_t total);

    // Updates the counts of a running activity (negative counts become 0). Broadcasts at once when the
    // last progress broadcast is 0.05 s old, else once 0.05 s later, with at most one delivery pending.
    void progress(const std::string& id, std::int64_t done, std::int64_t total);

    // Ends the activity and, when it is worth telling (announced, failed, visible or a one-shot task),
    // records it in `finished` and the log, sets a notice when announced, failed or a task, and plays
    // the completion sound when a notice was set or no other work runs. A quiet success (`sounds` false)
    // plays nothing; a failure always sounds.
    void finish(const std::string& id, const std::string& message, bool succeeded,
                std::vector<std::string> details = {}, bool announce = false, bool sounds = true);

    // Removes the activity without a notice or sound; logs "Cancelled" when it was visible.
    void cancel(const std::string& id);

    // Records a one-shot finished task under a fresh "task:" id; it is always logged, noticed and sounded.
    void recordTask(const std::string& message, const std::optional<std::string>& title, bool succeeded,
                    std::vector<std::string> details = {});

    // Registers how to stop a running activity, replacing any earlier stopper.
    void setStopper(const std::string& id, Callback stopper);

    // Runs and forgets the activity's stopper. The activity stays until its task cancels or finishes it.
    void stop(const std::string& id);

    // Logs the trimmed text and makes it the current notice; blank text is ignored.
    void postNotice(const std::string& message, LogEntry::Outcome outcome);

    // A change callback that lives as long as `owner`; it is not called at registration.
    void observe(const std::shared_ptr<const void>& owner, Callback block);

    // Whether the status text is already on show (as a running title or the finished message), compared
    // without surrounding blanks, ellipses and full stops.
    bool isShowingMessage(std::string_view text) const;

    // The running activities that are visible at `date`: "task:" ids at once, "studio-" ids from 0.15 s,
    // all others from 0.6 s, in list order.
    std::vector<Activity> visibleActivities(Date date) const;

    // The visibility threshold of an id, in seconds.
    static double visibilityThreshold(std::string_view id);

    // Hooks: `onChange` is called first on every broadcast, then the plain observers in registration
    // order. `completionSound` replaces the default feedback sound of a recorded finish.
    void setOnChange(Callback onChange) { onChange_ = std::move(onChange); }
    void addObserver(Callback observer) { observers_.push_back(std::move(observer)); }
    void setCompletionSound(std::function<void(bool succeeded)> sound) {
        completionSound_ = std::move(sound);
    }

    const std::vector<LogEntry>& log() const { return log_; }
    std::uint64_t logRevision() const { return logRevision_; }
    const std::optional<Notice>& notice() const { return notice_; }
    const std::vector<Activity>& activities() const { return activities_; }
    const std::optional<Finished>& finished() const { return finished_; }
    const std::optional<Date>& finishedAt() const { return finishedAt_; }
    bool hasStopper(const std::string& id) const { return stoppers_.contains(id); }
    bool hasPendingProgressDelivery() const { return progressDelivery_.has_value(); }

private:
    struct OwnedObserver {
        std::weak_ptr<const void> owner;
        Callback block;
    };

    std::vector<Activity>::iterator findActivity(const std::string& id);
    double age(const Activity& activity) const;
    void appendLog(const Activity& activity, const std::string& message, LogEntry::Outcome outcome,
                   std::vector<std::string> details);
    void appendEntry(LogEntry entry);
    void playCompletionSound(bool succeeded);
    void deliverProgress();
    void notifyObservers();

    MainQueue& queue_;
    std::vector<LogEntry> log_;
    std::uint64_t logRevision_ = 0;
    std::optional<Notice> notice_;
    std::vector<OwnedObserver> ownedObservers_;
    std::vector<Callback> observers_;
    std::vector<Activity> activities_;
    std::optional<Finished> finished_;
    std::optional<Date> finishedAt_;
    Callback onChange_;
    std::function<void(bool)> completionSound_;
    MainQueue::Clock::time_point lastProgressDelivery_ = MainQueue::Clock::time_point::min();
    std::optional<TimerHandle> progressDelivery_;
    std::map<std::string, Callback> stoppers_;
    // Lets the deferred progress delivery see that the center has gone.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

} // namespace zav
