#pragma once

#include "platform/MainQueue.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// How the application ends and how it starts over. A quit request that names another application
// (tests and a future sender inject one; on Linux requests carry no sender, so SIGTERM and the session
// manager are never questioned) is questioned while background mode is on, or answered from a
// remembered answer; the orderly termination shuts the workspace down and waits, at most 10 seconds,
// for the running file action and the speech queue before the process ends. Start Over resets the
// settings and rebuilds the workspace. Main thread only.
namespace zav {

class BackgroundMode;
class NativeAlert;
class NativeCheck;
class NativeWindowController;

// The application that asked this one to quit.
struct QuitRequester {
    std::string bundleIdentifier; // empty when it has none
    std::string localizedName;    // empty when it has none
};

// The speech engine's work queue as termination sees it: `finish` refuses new work, `isDrained` tells
// when everything queued before has ended.
class SpeechQueue {
public:
    virtual ~SpeechQueue() = default;
    virtual void finish() = 0;
    virtual bool isDrained() const = 0;
};

// Appends "<ISO 8601> <text>" to quick-search.log.
void logQuickSearch(const std::string& text);

// The window's side of quit requests and Start Over.
class QuitQuestions {
public:
    QuitQuestions(NativeWindowController& window, BackgroundMode& background);

    bool shouldQuestionQuit(const QuitRequester& requester) const;
    // Answers through `completion` (true: quit now): at once from a remembered "keep" or while a
    // question is on screen, else after the dialog shown on a later turn of the main queue.
    void questionQuit(const QuitRequester& requester, std::function<void(bool)> completion);
    bool questioningQuit() const { return questioning_; }

    // The quit-request dialog; `remember` receives its "Don’t ask again for this app" box.
    static NativeAlert makeQuitQuestion(const QString& shownShortcut, QPointer<NativeCheck>& remember);

    // The Start Over command of Settings: refuses while work runs, asks, turns opening at login off,
    // then runs `onStartOver`.
    void confirmStartOver();
    std::function<void()> onStartOver;

    // The application in front when a question arrives, when it is another one (none here: the
    // desktop does not say which application a window belongs to).
    std::function<std::optional<std::string>()> frontmostApplication;
    // Brings an application back to the front (the one that was in front when a question arrived).
    std::function<void(const std::string& bundleIdentifier)> activateApplication;

private:
    void showQuitQuestion(const std::string& id, const std::string& name,
                          std::optional<std::string> frontmost, std::function<void(bool)> completion);

    QPointer<NativeWindowController> window_;
    BackgroundMode& background_;
    bool questioning_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The orderly termination: pending from the first request until the process may end. `finishing` shuts
// the workspace down; `reply` ends the process.
class OrderlyTermination {
public:
    static constexpr double kLongestWait = 10;

    OrderlyTermination(MainQueue& queue, SpeechQueue& speech);

    // The first call starts the shutdown; later calls change nothing.
    void begin(NativeWindowController* window);
    bool requested() const { return requested_; }
    bool replied() const { return replied_; }

    std::function<void()> reply;

private:
    void check(QPointer<NativeWindowController> window);

    MainQueue& queue_;
    SpeechQueue& speech_;
    bool requested_ = false;
    bool replied_ = false;
    MainQueue::Clock::time_point deadline_{};
    TimerHandle poll_;
};

} // namespace zav
