#pragma once

#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "settings/BetaFeedbackRules.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPlainTextEdit;

// The anonymous beta feedback: a window-modal sheet with five rating words and free words, sent as
// one JSON object, and the automatic prompt that asks at milestones of used sounds and waits for a
// moment when the window is free. Main thread only; only the transfer runs elsewhere.
namespace zav {

class NativeButton;
class NativeLibraryModel;
class NativeStudioPill;

class NativeFeedbackSheet final : public QDialog {
public:
    static constexpr std::array<const char*, 5> ratingWords{"Poor", "Fair", "Good", "Great", "Love it"};

    NativeFeedbackSheet(QWidget* window, NativeLibraryModel& model, std::string source);

    void buildContent();
    std::unique_ptr<NativeStudioPill> makeRatingPill(int index, const QString& word);
    void chooseRating(int index);
    void updateSendButton();
    void dontAskAgain();
    void notNow();
    void submit();
    void close();

    const std::string& source() const { return source_; }
    std::optional<int> rating() const { return rating_; }
    const std::vector<NativeStudioPill*>& ratingPills() const { return ratingPills_; }
    QPlainTextEdit& words() const { return *words_; }
    NativeButton& sendButton() const { return *sendButton_; }
    // "Don't Ask Again": only in prompts.
    NativeButton* dontAskButton() const { return dontAsk_; }
    NativeButton& notNowButton() const { return *notNow_; }
    // Starts from what an earlier sheet could not send: its rating and words.
    void restore(const BetaFeedbackPayload& unsent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    std::shared_ptr<NativeLibraryModel> model_;
    std::string source_;
    std::optional<int> rating_;
    std::vector<NativeStudioPill*> ratingPills_;
    QPlainTextEdit* words_ = nullptr;
    NativeButton* sendButton_ = nullptr;
    NativeButton* dontAsk_ = nullptr;
    NativeButton* notNow_ = nullptr;
};

class NativeBetaFeedback {
public:
    using Payload = BetaFeedbackPayload;
    static constexpr int kMomentTries = 60;
    static constexpr double kMomentInterval = 4;

    static NativeBetaFeedback& shared();

    // Sends a payload; true when the service took it (`postFeedback` unless replaced).
    std::function<Task<bool>(Payload)> send;
    // The window a prompt may appear over; none until wired.
    std::function<QWidget*()> window;
    // Reports the outcome of a send as a notice of the workspace.
    std::function<void(const std::string& message, bool sent)> notify;
    // Whether a prompt may show over `window` now: visible, the application active, no sheet on the
    // window and no modal window (tests replace it).
    std::function<bool(QWidget* window)> isMoment;
    // Whether feedback can be sent at all: this build names a feedback address (`buildSendsFeedback`
    // unless replaced). Without one no prompt is offered and no sheet opens.
    std::function<bool()> sendsFeedback;
    static bool buildSendsFeedback();

    // The queue prompts wait on and sends run on (set by the application's services; none stops a
    // waiting prompt and leaves prompts and sends off).
    void setQueue(MainQueue* queue);
    MainQueue* queue() const { return queue_; }

    // Decides whether `total` used sounds call for a prompt and, when they do, waits for its moment.
    void schedulePrompt(std::int64_t total, NativeLibraryModel& model);
    // Shows the sheet over `window` (nothing without one or while a sheet shows) and notes the time.
    void present(QWidget* window, NativeLibraryModel& model, const std::string& source);

    // Posts the payload to this build's feedback service off the main thread.
    static Task<bool> postFeedback(Payload payload);

    NativeFeedbackSheet* current() const { return current_.data(); }
    // What the last send that failed carried; the next sheet starts with it, and a send that gets
    // through forgets it.
    const std::optional<Payload>& unsent() const { return unsent_; }
    void keepUnsent(std::optional<Payload> payload) { unsent_ = std::move(payload); }
    bool scheduled() const { return scheduled_; }
    // The tries of the prompt waiting now (0 when none waits).
    int momentTries() const { return tries_; }

private:
    NativeBetaFeedback();
    void waitForMoment(std::shared_ptr<NativeLibraryModel> model);
    double nowSeconds() const;

    MainQueue* queue_ = nullptr;
    QPointer<NativeFeedbackSheet> current_;
    std::optional<Payload> unsent_;
    bool scheduled_ = false;
    int tries_ = 0;
    TimerHandle waiting_;
};

// The outcome notices.
inline constexpr const char* kFeedbackSentNotice = "Thanks: your feedback was sent.";
inline constexpr const char* kFeedbackFailedNotice =
    "Your feedback couldn't be sent. Check your connection and try again from Settings ▸ General.";

} // namespace zav
