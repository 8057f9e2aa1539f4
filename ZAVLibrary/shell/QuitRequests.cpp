/*
 * Decides whether a quit asked for by another application goes ahead, runs the Start Over command,
 * and holds the process open until running work has ended. questionQuit does not repeat the checks
 * of shouldQuestionQuit, so that one is called first; the answer then comes through the
 * completion, where true means quit. Remembered answers live in the library model's state, read by
 * both methods and written after the dialog. OrderlyTermination stands apart from this: begin
 * shuts the window down, and check then polls until the file action and the speech queue are
 * finished or the deadline passes.
 */
#include "shell/QuitRequests.h"

#include "controls/buttons/NativeCheck.h"
#include "controls/dialogs/NativeAlert.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "model/QuickSearchLog.h"
#include "platform/SystemLog.h"
#include "quicksearch/NativeInterference.h"
#include "shell/BackgroundMode.h"
#include "shell/NativeWindowController.h"
#include "shell/ShellLaunch.h"
#include "shell/ShellPrompts.h"

#include <QApplication>

#include <chrono>

namespace zav {
namespace {

// The state value is one object that maps a bundle identifier to "keep" or "quit".
constexpr const char* kAnswersKey = "native:quit-answers";

// Names and identifiers come from other processes: control characters go and the length is capped, so
// a hostile name cannot fill the dialog or break a log line.
std::string shownText(const std::string& text) {
    constexpr std::size_t kLongest = 80;
    QString cleaned;
    for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) {
            cleaned += c;
        }
    }
    // The cap counts UTF-16 units after the cleaning. A name of 100 plain letters comes out as its
    // first 80 and the ellipsis, 81 in all; one of exactly 80 stays whole.
    if (cleaned.size() > static_cast<qsizetype>(kLongest)) {
        cleaned = cleaned.left(static_cast<qsizetype>(kLongest)) + QStringLiteral("…");
    }
    return cleaned.toStdString();
}

// A missing value, or one that is not an object, gives an empty map, and entries that are not
// strings are passed over, so both read as "not answered yet".
std::map<std::string, std::string> readAnswers(const NativeLibraryModel& model) {
    std::map<std::string, std::string> answers;
    const nlohmann::json* stored = model.stateValue(kAnswersKey);
    if (stored && stored->is_object()) {
        for (const auto& [id, answer] : stored->items()) {
            if (answer.is_string()) {
                answers[id] = answer.get<std::string>();
            }
        }
    }
    return answers;
}

NativeAlert singleButtonAlert(const QString& message, const QString& informative) {
    NativeAlert alert;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.addButton(QStringLiteral("OK"));
    return alert;
}

} // namespace

void logQuickSearch(const std::string& text) {
    // One writer for the file, so entries keep the order they were logged in.
    QuickSearchLog::write(text);
}

QuitQuestions::QuitQuestions(NativeWindowController& window, BackgroundMode& background)
    : window_(&window)
    , background_(background) {}

// A remembered "keep" still returns true here, because it is questionQuit that logs and refuses
// such a request without a dialog. Only a remembered "quit" skips the question.
bool QuitQuestions::shouldQuestionQuit(const QuitRequester& requester) const {
    if (!window_ || !NativeBackgroundPolicy::keepsRunning(window_->model().state()) ||
        NativeInterference::isSystemOrSelf(requester.bundleIdentifier)) {
        return false;
    }
    const auto answers = readAnswers(window_->model());
    const auto found = answers.find(requester.bundleIdentifier);
    return found == answers.end() || found->second != "quit";
}

void QuitQuestions::questionQuit(const QuitRequester& requester, std::function<void(bool)> completion) {
    if (!window_) {
        completion(true);
        return;
    }
    const std::string id = requester.bundleIdentifier;
    const std::string name =
        requester.localizedName.empty() ? "Another app" : shownText(requester.localizedName);
    const auto answers = readAnswers(window_->model());
    // Tested before questioning_, so a remembered refusal is logged even while another
    // application's question is open.
    if (const auto found = answers.find(id); found != answers.end() && found->second == "keep") {
        logQuickSearch("Kept running: " + name + " asked to quit (you chose to always keep running)");
        completion(false);
        return;
    }
    if (questioning_) {
        completion(false);
        return;
    }
    // Set before the post, not when the dialog appears: a second request arriving in between is
    // refused at once instead of queuing a second dialog.
    questioning_ = true;
    NativeActivityCenter& activity = window_->model().activity();
    const std::string title = "Another app tried to quit " + applicationName();
    activity.begin("interference", title, 0);
    activity.finish("interference", title, false);
    // Read now, before showQuitQuestion activates the window and may change which application is
    // in front.
    const std::optional<std::string> frontmost = frontmostApplication ? frontmostApplication() : std::nullopt;
    std::weak_ptr<int> alive = alive_;
    window_->mainQueue().post(
        [this, alive, id, name, frontmost, completion = std::move(completion)]() mutable {
            // The posted call can outlive this object, so the weak pointer is tested before `this`
            // is used. With nobody left to ask, the quit is allowed.
            if (alive.expired()) {
                completion(true);
                return;
            }
            showQuitQuestion(id, name, frontmost, std::move(completion));
        });
}

// The order of the buttons matters: showQuitQuestion takes index 0 as keep and any other response
// as quit. The box is handed out as a QPointer, which turns null if the box is deleted with the
// dialog.
NativeAlert QuitQuestions::makeQuitQuestion(const QString& shownShortcut, QPointer<NativeCheck>& remember) {
    const QString application = QString::fromStdString(applicationName());
    NativeAlert alert;
    alert.messageText = QStringLiteral("Another app is trying to close ") + application;
    alert.informativeText =
        QStringLiteral("Quick search (") + shownShortcut + QStringLiteral(") stops working when ") +
        application +
        QStringLiteral(" quits. Some apps quit other apps automatically when their windows "
                       "close. If you use one, add ") +
        application + QStringLiteral(" to the apps it never quits.");
    alert.addButton(QStringLiteral("Keep running"));
    alert.addButton(QStringLiteral("Quit"));
    // Escape and closing keep the application running; the rule for unnamed cancels would answer Quit.
    alert.explicitCancelIndex = 0;
    auto* check = new NativeCheck(QStringLiteral("Don’t ask again for this app"));
    check->setFont(systemFont(13));
    check->setObjectName(QStringLiteral("quitQuestionRemember"));
    check->adjustSize();
    remember = check;
    alert.accessory = check;
    return alert;
}

void QuitQuestions::showQuitQuestion(const std::string& id, const std::string& name,
                                     std::optional<std::string> frontmost,
                                     std::function<void(bool)> completion) {
    if (!window_) {
        questioning_ = false;
        completion(true);
        return;
    }
    QuickSearchPanel* quick = background_.existingQuickSearch();
    // The dialog names the shortcut registered at this moment; without a panel or an active
    // registration it falls back to the one in the state.
    const std::optional<NativeHotKey> held = quick ? quick->registration().active() : std::nullopt;
    const NativeHotKey shortcut = held.value_or(NativeHotKey::fromState(window_->model().state()));
    QPointer<NativeCheck> remember;
    NativeAlert alert = makeQuitQuestion(shortcutText(shortcut), remember);
    window_->window().activateWindow();
    const int response = shellPrompts().present(alert);
    questioning_ = false;
    const bool keep = response == alertResponse(0);
    const bool remembered = remember && remember->state() == CheckState::on;
    if (remember) {
        remember->deleteLater();
    }
    // The window can go away while the dialog is open. The answer still counts, but there is no
    // model left to remember it in.
    if (!window_) {
        completion(!keep);
        return;
    }
    if (remembered) {
        // Read afresh because the whole object is written back, and the answers for other
        // applications must survive.
        auto answers = readAnswers(window_->model());
        answers[id] = keep ? "keep" : "quit";
        window_->model().setStateValue(kAnswersKey, nlohmann::json(answers));
    }
    logQuickSearch(keep ? "Kept running after " + name + " asked to quit" : "Quit at " + name + "’s request");
    if (keep && !window_->window().isVisible() && frontmost && activateApplication) {
        activateApplication(*frontmost);
    }
    completion(!keep);
}

void QuitQuestions::confirmStartOver() {
    if (!window_) {
        return;
    }
    NativeLibraryModel& model = window_->model();
    if (!model.activity().activities().empty() || model.busy() || model.mutatingSounds() ||
        model.centralizingSounds) {
        shellPrompts().present(
            singleButtonAlert(QStringLiteral("Finish background work first"),
                              QStringLiteral("Wait for current work to finish or cancel it in Background "
                                             "Activity before starting over.")));
        return;
    }
    NativeAlert alert;
    alert.messageText = QStringLiteral("Start over?");
    alert.informativeText = QStringLiteral(
        "Reset app settings and return to first-time setup. Your library, projects, favorites, tags, voice "
        "presets and audio files stay safe. Open at login will be turned off. Desktop permissions and "
        "repository sign-ins are preserved; manage those in Settings or Connections.");
    alert.addButton(QStringLiteral("Cancel"));
    alert.addButton(QStringLiteral("Start Over"));
    // Index 1 is Start Over; every other response leaves things as they are. The window is tested
    // again because it can go away while the dialog is open.
    if (shellPrompts().present(alert) != alertResponse(1) || !window_) {
        return;
    }
    LoginItem& login = background_.loginItem();
    if (login.isEnabled()) {
        // Comes before the reset, so a failure here ends the command with onStartOver not yet run.
        if (auto failure = login.setEnabled(false)) {
            shellPrompts().presentError(*failure);
            return;
        }
    }
    if (onStartOver) {
        onStartOver();
    }
}

// ---- Orderly termination --------------------------------------------------------------------------

OrderlyTermination::OrderlyTermination(MainQueue& queue, SpeechQueue& speech)
    : queue_(queue)
    , speech_(speech) {}

void OrderlyTermination::begin(NativeWindowController* window) {
    if (requested_) {
        return;
    }
    requested_ = true;
    if (window) {
        window->shutdown();
        if (const Job<void>& action = window->model().fileActionTask(); action.isValid()) {
            // Cancelling only asks the job to stop; check waits until it reports that it is done.
            action.cancel();
        }
    }
    speech_.finish();
    // Fixed once, at the first request, so polling never extends it. The cast gives the clock's
    // own ticks, which deadline_ stores.
    deadline_ = queue_.now() +
                std::chrono::duration_cast<MainQueue::Clock::duration>(MainQueue::Seconds(kLongestWait));
    // When nothing is left running, this first check replies before begin returns, so `reply` has
    // to be set beforehand.
    check(window);
}

void OrderlyTermination::check(QPointer<NativeWindowController> window) {
    const bool fileWorkEnded =
        !window || !window->model().fileActionTask().isValid() || window->model().fileActionTask().isDone();
    // Passing the deadline is enough by itself, so work that never ends cannot hold the process
    // open for good. A window that is gone counts as finished file work.
    if ((fileWorkEnded && speech_.isDrained()) || queue_.now() >= deadline_) {
        poll_.cancel();
        replied_ = true;
        if (reply) {
            reply();
        }
        return;
    }
    // The first unfinished check starts the timer and later ones find it running. At 0.05 seconds
    // a tick, that is about 200 checks in the 10 seconds allowed. The replied_ test keeps a late
    // tick from replying twice.
    if (poll_.isCancelled()) {
        poll_ = queue_.every(MainQueue::Seconds(0.05), [this, window] {
            if (!replied_) {
                check(window);
            }
        });
    }
}

} // namespace zav
