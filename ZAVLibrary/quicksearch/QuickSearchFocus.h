#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

// The panel's decisions about the keyboard, as plain rules over what the desktop reports: whether a loss
// of the keyboard means the user left (close with a reason) or something interfered (take it back, or
// after too many losses stop fighting and advise), whether an activation of the application hands the
// keyboard back to the editor, which notice shows, and what the Direct Drop chooser's keys do.
// Main thread only.
namespace zav::QuickSearchFocus {

using Clock = std::chrono::steady_clock;

// Losses of the keyboard within this window count towards giving up.
inline constexpr auto kRetakeWindow = std::chrono::seconds(2);
inline constexpr std::size_t kRetakeLimit = 7;

struct KeyboardLoss {
    Clock::time_point now;
    bool isSwitch = false;   // another application, not the one the panel opened over, came forward
    std::string switchedTo;  // its name; empty when it has none
    bool buttonHeld = false; // a mouse button is down
};

struct LossOutcome {
    enum class Action {
        close,       // close with `reason`
        retake,      // log `logLine` and take the keyboard back
        stopFighting // leave the keyboard; the notice shows the advice
    };
    Action action = Action::retake;
    std::string reason;
    std::string logLine;
    bool firstFight = false; // log it and post the failed activity now (once per episode)
};

// "A switch": the front application exists, is not this one, and either the panel opened over none or
// over another process.
bool isSwitch(std::optional<long long> frontProcess, long long ownProcess,
              std::optional<long long> previousProcess);

class Recovery {
public:
    LossOutcome keyboardLost(const KeyboardLoss& loss);
    bool keyboardFought() const { return keyboardFought_; }
    std::size_t retakeCount() const { return retakes_.size(); }
    // "Got it" on the advice: the fight is forgotten.
    void dismissAdvice();

private:
    std::deque<Clock::time_point> retakes_;
    bool keyboardFought_ = false;
};

// What an activation of this application while the panel is up does.
enum class Activation {
    waitForDrop, // a drag out of the panel is in progress: log and wait
    ignore,      // the user activated the application somewhere else, or there is nothing to go back to
    handBack,    // give activation back to the previous application and retake the keyboard 0.25 s later
};

struct ActivationInput {
    bool isDragging = false;
    bool panelVisible = false;
    double alpha = 0;
    bool previousAppAlive = false; // the panel opened over another application that still runs
    bool eventInPanel = false;     // the activating event belongs to the panel's window
    bool pointerOverContent = false;
};

Activation decideActivation(const ActivationInput& input);

// "App activated while the panel was in use (event: 4); returning to Kdenlive".
std::string handBackLogLine(std::optional<int> eventType, const std::string& previousName);

// The notice bar's text, first rule that applies: the send problem, the voice problem (voice scope
// only), the keyboard advice; none otherwise.
std::optional<std::string> noticeText(const std::optional<std::string>& sendProblem,
                                      const std::optional<std::string>& voiceProblem, bool voiceScope,
                                      bool keyboardFought, bool comparisonBuild = false);

// The "Shown:" log line.
std::string shownLine(bool wasActive, bool isActive, bool accessory, bool hasKeyboard, bool fieldFocused);
// The toggle's log line; an empty name reads "?".
std::string shortcutLine(const std::string& frontName, bool open);

// The Direct Drop chooser's keys (used only while it shows; keys with Ctrl, Alt or Super are not).
enum class ChooserKey { returnKey, space, enter, down, tab, up, escape, other };

struct ChooserStep {
    enum class Effect { send, choose, dismiss, none };
    Effect effect = Effect::none;
    std::optional<std::size_t> chosen; // after the key
    bool used = false;                 // false: the key goes on to the panel
};

ChooserStep chooserKey(ChooserKey key, bool shift, bool otherModifiers, std::optional<std::size_t> chosen,
                       std::size_t count);

} // namespace zav::QuickSearchFocus
