#pragma once

#include "pages/activity/ActivityTexts.h"
#include "platform/MainQueue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the activity pill shows and how it moves, without a widget: it follows the activity center,
// counts the library's sounds, holds a finished task's message for 2.5 s, opens and closes its progress
// line frame by frame and plays the completion sounds in step with that motion. The widget
// (`NativeActivityButton`) supplies the host calls and draws the fields. Main thread only; the 0.16 s
// re-check and the 2.5 s hold are timers on the main queue.
namespace zav {

class ActivityPill {
public:
    enum class Phase { holding, idle, live };

    // What the pill needs from its widget. Every call may be left unset.
    struct Host {
        // True while the pill is in a visible window and motion is full: then it animates by frames.
        std::function<bool()> animates;
        std::function<void()> startTicker;
        std::function<void()> stopTicker;
        std::function<bool()> tickerRunning;
        std::function<void(bool succeeded)> playSound;
        // The fields changed: redraw (and take the new height and tool tip).
        std::function<void()> changed;
    };

    ActivityPill(NativeActivityCenter& center, MainQueue& queue, Host host);
    ~ActivityPill();
    ActivityPill(const ActivityPill&) = delete;
    ActivityPill& operator=(const ActivityPill&) = delete;

    // Starts following the center: takes its log revision, observes it and installs the completion
    // sound hook (replacing any earlier one); then refreshes and shows the resting strip.
    void attach();

    void setLibraryStats(std::function<std::int64_t()> stats) { libraryStats_ = std::move(stats); }

    void refresh();
    void tick();
    void settle();
    // The center's hook: queued for the next frame while animating, else played at once.
    void completionSound(bool succeeded);

    const std::string& headline() const { return headline_; }
    const std::string& detail() const { return detail_; }
    const std::string& toolTip() const { return toolTip_; }
    std::string accessibilityValue() const;
    std::optional<double> progress() const { return progress_; }
    bool working() const { return working_; }
    std::int64_t sounds() const { return counts_.sounds; }
    std::int64_t added() const { return counts_.added; }
    Phase phase() const { return phase_; }
    double revealed() const { return revealed_; }
    double shownFraction() const { return shownFraction_; }
    const std::string& pillText() const { return pillText_; }
    std::optional<bool> pillOK() const { return pillOK_; }
    int height() const { return pillHeight(revealed_); }
    bool celebrating() const { return !celebrating_.isCancelled(); }
    bool rechecking() const { return !refreshTask_.isCancelled(); }
    std::size_t queuedSteps() const { return queue_.size(); }
    const std::map<std::uint64_t, bool>& pendingSounds() const { return pendingSounds_; }

private:
    void showIdle();
    void showResting();
    void collectFinishedSteps();
    void startOrSettle();
    void showVisible(const NativeActivityCenter::Activity& activity);
    void play(bool succeeded);
    void changed();
    bool animates() const { return host_.animates && host_.animates(); }

    NativeActivityCenter& center_;
    MainQueue& mainQueue_;
    Host host_;
    std::function<std::int64_t()> libraryStats_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);

    std::string headline_ = "Background activity";
    std::string detail_;
    std::string toolTip_;
    std::optional<double> progress_;
    bool working_ = false;
    ActivityPillCounts counts_;
    TimerHandle celebrating_;
    TimerHandle refreshTask_;
    std::vector<std::uint64_t> queue_; // log revisions of finished entries waiting for their sound
    Phase phase_ = Phase::idle;
    std::uint64_t seenRevision_ = 0;
    std::map<std::uint64_t, bool> pendingSounds_;
    double shownFraction_ = 0;
    double revealed_ = 0;
    std::string pillText_ = "Nothing running";
    std::optional<bool> pillOK_;
    MainQueue::Clock::time_point lastTick_;
};

} // namespace zav
