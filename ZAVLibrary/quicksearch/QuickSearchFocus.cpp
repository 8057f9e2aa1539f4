/*
 * Decides what the panel does when the keyboard, the activation or a chooser key changes, and
 * words the matching notices and log lines. The functions act on nothing themselves: they return
 * an outcome for the caller to carry out. Recovery is the one part with memory, holding the times
 * of recent losses and whether a fight was announced. Its keyboardFought value is what noticeText
 * needs to show the advice, and dismissAdvice resets both.
 */
#include "quicksearch/QuickSearchFocus.h"

#include "quicksearch/NativeInterference.h"

namespace zav::QuickSearchFocus {

// With own process 10 and previous process 20, front 30 is a switch, while 20, 10 or no front
// process is not.
bool isSwitch(std::optional<long long> frontProcess, long long ownProcess,
              std::optional<long long> previousProcess) {
    return frontProcess && *frontProcess != ownProcess &&
           (!previousProcess || *frontProcess != *previousProcess);
}

// The loss is recorded before it is judged, so it counts itself: six losses within two seconds can
// be answered with a retake, and the seventh stops the fight. A switch closes the panel whatever
// the count.
LossOutcome Recovery::keyboardLost(const KeyboardLoss& loss) {
    // Old times are dropped from the front only, which relies on losses being reported in time
    // order. A loss exactly two seconds old no longer counts.
    while (!retakes_.empty() && loss.now - retakes_.front() >= kRetakeWindow) {
        retakes_.pop_front();
    }
    retakes_.push_back(loss.now);
    LossOutcome outcome;
    if (loss.isSwitch) {
        outcome.action = LossOutcome::Action::close;
        outcome.reason =
            "switched to " + (loss.switchedTo.empty() ? std::string("another app") : loss.switchedTo);
        return outcome;
    }
    if (retakes_.size() < kRetakeLimit) {
        if (loss.buttonHeld) {
            outcome.action = LossOutcome::Action::close;
            outcome.reason = "clicked elsewhere";
        } else {
            outcome.action = LossOutcome::Action::retake;
            outcome.logLine = "Another window took the keyboard without a click; taking it back";
        }
        return outcome;
    }
    outcome.action = LossOutcome::Action::stopFighting;
    // The flag outlives the two-second window, so a later burst stops again without a second
    // announcement until dismissAdvice clears it.
    if (!keyboardFought_) {
        keyboardFought_ = true;
        outcome.firstFight = true;
        outcome.logLine = "Another window kept taking the keyboard; showing how to fix it";
    }
    return outcome;
}

void Recovery::dismissAdvice() {
    keyboardFought_ = false;
    // Without this, the next loss could still find the old ones inside the window and stop
    // fighting at once.
    retakes_.clear();
}

// The order matters: a drag wins over every other condition, even a hidden panel. An alpha of
// exactly 0.5 still counts as not shown.
Activation decideActivation(const ActivationInput& input) {
    if (input.isDragging) {
        return Activation::waitForDrop;
    }
    if (!input.panelVisible || input.alpha <= 0.5 || !input.previousAppAlive) {
        return Activation::ignore;
    }
    if (!input.eventInPanel && !input.pointerOverContent) {
        return Activation::ignore;
    }
    return Activation::handBack;
}

std::string handBackLogLine(std::optional<int> eventType, const std::string& previousName) {
    return "App activated while the panel was in use (event: " +
           (eventType ? std::to_string(*eventType) : std::string("none")) + "); returning to " +
           (previousName.empty() ? std::string("the editor") : previousName);
}

std::optional<std::string> noticeText(const std::optional<std::string>& sendProblem,
                                      const std::optional<std::string>& voiceProblem, bool voiceScope,
                                      bool keyboardFought, bool comparisonBuild) {
    if (sendProblem) {
        return sendProblem;
    }
    // Outside the voice scope a voice problem does not end the search; the keyboard advice can
    // still show.
    if (voiceProblem && voiceScope) {
        return voiceProblem;
    }
    if (keyboardFought) {
        return "Another app keeps moving the keyboard away from quick search. " +
               NativeInterference::keyboardAdvice(comparisonBuild);
    }
    return std::nullopt;
}

std::string shownLine(bool wasActive, bool isActive, bool accessory, bool hasKeyboard, bool fieldFocused) {
    return std::string("Shown: app was ") + (wasActive ? "active" : "inactive") + ", now " +
           (isActive ? "active" : "inactive") + ", " + (accessory ? "accessory" : "regular") + ", panel " +
           (hasKeyboard ? "has" : "lacks") + " the keyboard, field " +
           (fieldFocused ? "focused" : "not focused");
}

// The open argument is the state before the press takes effect, hence "open, closing".
std::string shortcutLine(const std::string& frontName, bool open) {
    return "Shortcut pressed over " + (frontName.empty() ? std::string("?") : frontName) + "; panel " +
           (open ? "open, closing" : "closed, opening");
}

// The choice stops at both ends instead of wrapping. With three entries, down goes from none to 0
// and stays at 2; up goes from none to 2 and stays at 0.
ChooserStep chooserKey(ChooserKey key, bool shift, bool otherModifiers, std::optional<std::size_t> chosen,
                       std::size_t count) {
    ChooserStep step;
    step.chosen = chosen;
    // The choice is kept and used stays false, so the key passes to the panel with the chooser
    // untouched.
    if (otherModifiers) {
        return step;
    }
    const bool forward = key == ChooserKey::down || (key == ChooserKey::tab && !shift);
    const bool backward = key == ChooserKey::up || (key == ChooserKey::tab && shift);
    if (key == ChooserKey::returnKey || key == ChooserKey::space || key == ChooserKey::enter) {
        // The key is consumed even without a valid choice, so it cannot reach the panel and act
        // there.
        step.used = true;
        if (chosen && *chosen < count) {
            step.effect = ChooserStep::Effect::send;
        }
    } else if (forward || backward) {
        step.used = true;
        // With no entries, count - 1 would wrap around to a huge index.
        if (count > 0) {
            step.effect = ChooserStep::Effect::choose;
            if (forward) {
                step.chosen = chosen ? std::min(*chosen + 1, count - 1) : 0;
            } else {
                // The min handles a choice left over from a longer list: 5 with three entries
                // moves up to 2.
                step.chosen = chosen ? (*chosen == 0 ? 0 : std::min(*chosen, count) - 1) : count - 1;
            }
        }
    } else if (key == ChooserKey::escape) {
        step.used = true;
        step.effect = ChooserStep::Effect::dismiss;
    } else {
        // Unlike Escape, any other key dismisses the chooser and still goes on to the panel, as
        // used stays false.
        step.effect = ChooserStep::Effect::dismiss;
    }
    return step;
}

} // namespace zav::QuickSearchFocus
