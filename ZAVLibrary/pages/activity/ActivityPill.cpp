/*
 * Keeps two views of the same activity center: the headline, detail and progress, which `refresh`
 * sets, and the strip (`pillText_`, `phase_`, `revealed_`), which `tick` moves frame by frame or
 * `settle` sets in one step. A refresh ends by queueing the newly finished log entries and then
 * starting the ticker or settling. Completion sounds wait in `pendingSounds_` while the pill
 * animates. Nothing is followed until `attach` has run. The center's callbacks and the timers
 * check a weak token first, so they do not touch a pill that has gone.
 */
#include "pages/activity/ActivityPill.h"

#include "platform/StoredCallback.h"
#include "storage/app/NativeFeedback.h"

#include <algorithm>

namespace zav {

namespace {

constexpr double kRecheckSeconds = 0.16;
constexpr double kCelebrationSeconds = 2.5;
// The strip holds a finished message for longer than the headline does: `tick` measures this time
// from the center's finish time, while the 2.5 s run on a timer set in `refresh`.
constexpr double kHoldSeconds = 6;
// A late frame counts for at most this long, so one step opens the line by no more than 4 * 0.05 =
// 0.2.
constexpr double kLongestFrame = 0.05;

void playFeedback(bool succeeded) {
    NativeFeedback::play(succeeded ? NativeFeedback::Sound::done : NativeFeedback::Sound::problem);
}

// Whether a finished entry's message has something for the strip to say: a finish without a sentence
// (an opened package ends its work that way) shows no text of its own, and so no dot without a text.
bool saysSomething(const std::string& message) {
    return !firstClause(message).empty();
}

// Lands exactly on the target and does not pass it: 0.03 toward 0 with a step of 0.05 gives 0, not
// -0.02. `tick` relies on this when it compares `revealed_` with 0.
double moveToward(double value, double target, double step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

} // namespace

ActivityPill::ActivityPill(NativeActivityCenter& center, MainQueue& queue, Host host)
    : center_(center), mainQueue_(queue), host_(std::move(host)), toolTip_(activityPillRestingTip()),
      lastTick_(queue.now()) {}

ActivityPill::~ActivityPill() {
    celebrating_.cancel();
    refreshTask_.cancel();
}

void ActivityPill::attach() {
    // Taken before anything is observed, so that entries already in the log are not queued as
    // newly finished.
    seenRevision_ = center_.logRevision();
    std::weak_ptr<int> weak = token_;
    center_.observe(token_, [this, weak] {
        if (weak.lock()) {
            refresh();
        }
    });
    // The hook outlives the pill in the center: once the pill has gone it plays the sound at once.
    center_.setCompletionSound([this, weak](bool succeeded) {
        if (weak.lock()) {
            completionSound(succeeded);
        } else {
            playFeedback(succeeded);
        }
    });
    refresh();
    showResting();
    changed();
}

std::string ActivityPill::accessibilityValue() const {
    return detail_.empty() ? headline_ : headline_ + ", " + detail_;
}

void ActivityPill::refresh() {
    if (libraryStats_) {
        counts_.update(libraryStats_());
    }
    const auto now = mainQueue_.date();
    const auto visible = center_.visibleActivities(now);
    if (!visible.empty()) {
        working_ = true;
        celebrating_.cancel();
        headline_ = withoutEllipsis(visible.front().title);
        progress_ = activityFraction(visible.front());
        detail_ = pillDetail(visible);
        toolTip_ = pillWorkingTip(visible);
    } else {
        // Work is listed but none of it is visible yet, and visibility depends on the time, so
        // look again shortly. One such check is pending at a time.
        if (!center_.activities().empty() && refreshTask_.isCancelled()) {
            std::weak_ptr<int> weak = token_;
            refreshTask_ = mainQueue_.after(MainQueue::Seconds(kRecheckSeconds), [this, weak] {
                if (weak.lock()) {
                    // Emptied before the refresh, which sets another check only while this handle
                    // counts as cancelled.
                    refreshTask_ = {};
                    refresh();
                }
            });
        }
        const bool wasWorking = working_;
        working_ = false;
        // Only the change from working to not working starts the hold; a later refresh finds
        // `wasWorking` false and does not restart it.
        if (wasWorking && center_.finished() && saysSomething(center_.finished()->message)) {
            const auto& finished = *center_.finished();
            headline_ = finished.message;
            detail_ = finished.succeeded ? "Done" : "Problem";
            // `progress_` still has the value from the last working refresh here: a measured task
            // that succeeded fills up to 1, an unmeasured or failed one shows no progress.
            progress_ = finished.succeeded && progress_ ? std::optional<double>(1.0) : std::nullopt;
            celebrating_.cancel();
            std::weak_ptr<int> weak = token_;
            celebrating_ = mainQueue_.after(MainQueue::Seconds(kCelebrationSeconds), [this, weak] {
                if (weak.lock()) {
                    celebrating_ = {};
                    showIdle();
                    changed();
                }
            });
        } else if (celebrating_.isCancelled()) {
            // Skipped while the hold runs, so that a refresh in between does not wipe the finished
            // message; the timer brings the idle texts back.
            showIdle();
        }
    }
    // Must come before `startOrSettle`, because `settle` plays just those pending sounds whose
    // revisions are in the queue.
    collectFinishedSteps();
    startOrSettle();
    changed();
}

void ActivityPill::showIdle() {
    headline_ = "Background activity";
    detail_.clear();
    progress_.reset();
    toolTip_ = pillIdleTip(center_.log(), mainQueue_.date());
}

void ActivityPill::showResting() {
    if (const auto* entry = newestFinishedEntry(center_.log())) {
        pillText_ = firstClause(entry->message);
        pillOK_ = entry->outcome == NativeActivityCenter::LogEntry::Outcome::done;
    } else {
        pillText_ = "Nothing running";
        pillOK_.reset();
    }
}

void ActivityPill::collectFinishedSteps() {
    const std::uint64_t revision = center_.logRevision();
    if (revision > seenRevision_) {
        const auto& log = center_.log();
        // The log may hold fewer entries than the revision has advanced, so the count is capped at
        // its size.
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(revision - seenRevision_, log.size()));
        for (std::size_t index = log.size() - count; index < log.size(); ++index) {
            const auto outcome = log[index].outcome;
            if (outcome == NativeActivityCenter::LogEntry::Outcome::done ||
                outcome == NativeActivityCenter::LogEntry::Outcome::failed) {
                // Counts back from the newest entry, which has the current revision: with 5
                // entries, revision 12 and 10 seen, indexes 3 and 4 get revisions 11 and 12.
                queue_.push_back(revision - (log.size() - 1 - index));
            }
        }
    }
    seenRevision_ = revision;
}

void ActivityPill::startOrSettle() {
    if (animates()) {
        if (!(host_.tickerRunning && host_.tickerRunning())) {
            // Restarted with the ticker, so that the first frame does not count the time it stood
            // still.
            lastTick_ = mainQueue_.now();
            callStored(host_.startTicker);
        }
    } else {
        settle();
    }
}

void ActivityPill::showVisible(const NativeActivityCenter::Activity& activity) {
    phase_ = Phase::live;
    shownFraction_ = activityFraction(activity).value_or(0);
    pillText_ = withoutEllipsis(activity.title);
    if (pillText_.empty()) {
        pillText_ = "Background activity";
    }
    pillOK_.reset();
}

// Jumps to the end state without motion: the line is fully open for visible work, else closed.
// There is no holding phase on this path; the resting strip shows the newest finished message
// instead.
void ActivityPill::settle() {
    callStored(host_.stopTicker);
    for (const std::uint64_t revision : queue_) {
        if (const auto pending = pendingSounds_.find(revision); pending != pendingSounds_.end()) {
            const bool succeeded = pending->second;
            pendingSounds_.erase(pending);
            play(succeeded);
        }
    }
    queue_.clear();
    const auto visible = center_.visibleActivities(mainQueue_.date());
    if (!visible.empty()) {
        showVisible(visible.front());
        revealed_ = 1;
    } else {
        phase_ = Phase::idle;
        revealed_ = 0;
        shownFraction_ = 0;
        showResting();
    }
}

void ActivityPill::tick() {
    const auto now = mainQueue_.now();
    const double dt = std::clamp(std::chrono::duration<double>(now - lastTick_).count(), 0.0, kLongestFrame);
    lastTick_ = now;
    // Moved out before playing, so that a sound handler that queues another sound does not change
    // the map being walked.
    const auto sounds = std::move(pendingSounds_);
    pendingSounds_.clear();
    queue_.clear();
    for (const auto& [revision, succeeded] : sounds) {
        play(succeeded);
    }
    const auto date = mainQueue_.date();
    const auto visible = center_.visibleActivities(date);
    const auto& finishedAt = center_.finishedAt();
    const auto& finished = center_.finished();
    if (!visible.empty()) {
        showVisible(visible.front());
        revealed_ = std::min(revealed_ + 4 * dt, 1.0);
    } else if (finishedAt && finished && saysSomething(finished->message) &&
               std::chrono::duration<double>(date - *finishedAt).count() < kHoldSeconds) {
        phase_ = Phase::holding;
        // When the 2.5 s hold ends, `showIdle` clears `progress_`, so this falls from 1 to 0 and
        // the line closes while the message stays until 6 s have passed.
        shownFraction_ = finished->succeeded && progress_ ? 1 : 0;
        pillText_ = firstClause(finished->message);
        pillOK_ = finished->succeeded;
        revealed_ = moveToward(revealed_, shownFraction_ == 1 ? 1 : 0, 4 * dt);
    } else {
        phase_ = Phase::idle;
        // Closing takes 0.225 s from fully open, opening 0.25 s. The old text stays until the line
        // has closed, and only then does the resting text replace it.
        revealed_ = moveToward(revealed_, 0, dt / 0.225);
        if (revealed_ == 0) {
            shownFraction_ = 0;
            showResting();
        }
    }
    changed();
    if (phase_ == Phase::idle && revealed_ == 0 && pendingSounds_.empty() && host_.stopTicker) {
        host_.stopTicker();
    }
}

void ActivityPill::completionSound(bool succeeded) {
    if (animates()) {
        // Keyed by the log revision at this moment, so that `settle` can match it with a queued
        // entry; a second sound at the same revision replaces the first.
        pendingSounds_[center_.logRevision()] = succeeded;
    } else {
        play(succeeded);
    }
}

void ActivityPill::play(bool succeeded) {
    if (host_.playSound) {
        host_.playSound(succeeded);
    } else {
        playFeedback(succeeded);
    }
}

void ActivityPill::changed() {
    callStored(host_.changed);
}

} // namespace zav
