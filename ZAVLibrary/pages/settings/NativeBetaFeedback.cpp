/*
 * Asks for feedback in a window-modal sheet and posts the answer in the background.
 * schedulePrompt() decides whether a prompt is due, waitForMoment() polls until the window is
 * free, and present() builds and opens the sheet. submit() hands the payload to a coroutine that
 * outlives the sheet and reports to the shared NativeBetaFeedback, which keeps failed words for
 * the next sheet. setQueue() has to come before schedulePrompt(), and without a queue submit()
 * sends nothing.
 */
#include "pages/settings/NativeBetaFeedback.h"

#include "controls/buttons/NativeButton.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "platform/BundleInfo.h"
#include "platform/HttpClient.h"
#include "platform/StoredCallback.h"
#include "platform/ThreadPool.h"
#include "studio/views/NativeStudioPill.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QShortcut>

namespace zav {
namespace {

// The content's width and the inset on either side.
constexpr int kFeedbackSheetWidth = 480;
constexpr int kFeedbackInset = 24;

// The words' text view: its text sits 6 in from the sides and 8 from the top and bottom.
class FeedbackWordsView final : public QPlainTextEdit {
public:
    FeedbackWordsView() {
        setViewportMargins(6, 8, 6, 8);
        setAutoFillBackground(true);
        applyColours();
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == NativePalette::appearanceChangeEvent()) {
            // The palette holds resolved colours, which do not follow a change of appearance by
            // themselves.
            applyColours();
        }
        return QPlainTextEdit::event(event);
    }

private:
    // The field's fill reaches into the inset around the text, in the present appearance.
    void applyColours() {
        QPalette colours = palette();
        const QColor fill = NativePalette::inputFill().resolve();
        for (const auto role : {QPalette::Base, QPalette::Window}) {
            colours.setColor(role, fill);
        }
        colours.setColor(QPalette::Text, NativePalette::textPrimary().resolve());
        setPalette(colours);
        // The viewport draws the text area and the widget the margins around it, so both need the
        // palette.
        viewport()->setPalette(colours);
    }
};

// Whether a prompt may open now: the window is visible, the application is active and no dialog is
// in the way. waitForMoment() asks again on each tick, so a false here only delays the prompt.
bool feedbackMomentHasCome(QWidget* window) {
    if (window == nullptr || !window->isVisible()) {
        return false;
    }
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
        return false;
    }
    if (QApplication::activeModalWidget() != nullptr) {
        return false;
    }
    // A sheet already on the window: a visible window-modal dialog that belongs to it.
    for (const QDialog* dialog : window->findChildren<QDialog*>()) {
        if (dialog->isVisible()) {
            return false;
        }
    }
    return true;
}

} // namespace

// ---- Sheet -------------------------------------------------------------------------------------------

NativeFeedbackSheet::NativeFeedbackSheet(QWidget* window, NativeLibraryModel& model, std::string source)
    : QDialog(window, Qt::Sheet)
    , model_(model.shared_from_this())
    , source_(std::move(source)) {
    // Blocks only the parent window, not the application's other windows.
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("feedbackSheet"));
    // The sheet is deleted once closed, so the button callbacks hold it through a QPointer and
    // test it first.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Feedback"));
}

// Makes one pill for the zero-based `index`; chooseRating() turns that into a rating counted from
// 1. The pill starts off, and only chooseRating() lights it.
std::unique_ptr<NativeStudioPill> NativeFeedbackSheet::makeRatingPill(int index, const QString& word) {
    QPointer<NativeFeedbackSheet> sheet(this);
    auto pill = std::make_unique<NativeStudioPill>(
        word, std::nullopt, NativeStudioPill::Style::bordered,
        [sheet, index] {
            if (sheet) {
                sheet->chooseRating(index);
            }
        },
        QAccessible::CheckBox);
    pill->setTint(NativePalette::accent());
    pill->setOn(false);
    pill->setAccessibleName(QStringLiteral("Rating: ") + word);
    pill->setObjectName(QStringLiteral("feedbackRating:") + word);
    return pill;
}

// Makes the controls that restore(), submit() and updateSendButton() use, so it runs once, right
// after construction and before any of them.
void NativeFeedbackSheet::buildContent() {
    auto stack = std::make_unique<NativeStackView>(Qt::Vertical);
    stack->setStackAlignment(StackAlignment::leading);
    stack->setSpacing(12);
    stack->setEdgeInsets(QMargins(kFeedbackInset, 24, kFeedbackInset, 20));
    // 480 less 24 on either side: 432 for the text, the words and the button row.
    const int inner = kFeedbackSheetWidth - 2 * kFeedbackInset;

    auto title = makeWrappingLabel(QStringLiteral("How is ZAV Vorlek working for you?"), TextStyle::title2, false);
    title->setFont(systemFont(17, QFont::DemiBold));
    stack->addArrangedView(*title.release());

    auto body = makeWrappingLabel(
        QStringLiteral("You're using the beta. Tell us what works, what doesn't and what you'd add. It's anonymous: "
                       "we get your rating, your words and the app's version, never your name or email."),
        TextStyle::body, true);
    body->setFixedWidth(inner);
    // The reference outlives release(), as setCustomSpacing() below needs the same label.
    NativeLabel& bodyLabel = *body.release();
    stack->addArrangedView(bodyLabel);
    stack->setCustomSpacing(16, bodyLabel);

    auto* ratings = new NativeStackView(Qt::Horizontal);
    ratings->setStackAlignment(StackAlignment::center);
    ratings->setSpacing(8);
    for (std::size_t index = 0; index < ratingWords.size(); ++index) {
        auto pill = makeRatingPill(static_cast<int>(index), QString::fromUtf8(ratingWords[index]));
        // Kept in the order of `ratingWords`: chooseRating() finds a pill by its position.
        ratingPills_.push_back(pill.get());
        ratings->addArrangedView(*pill.release());
    }
    stack->addArrangedView(*ratings);

    words_ = new FeedbackWordsView;
    words_->setFont(systemFont(13));
    words_->setAccessibleName(QStringLiteral("Your feedback"));
    words_->setObjectName(QStringLiteral("feedbackWords"));
    // Without the document's own margin, the inset is exactly the viewport margins set in
    // FeedbackWordsView.
    words_->document()->setDocumentMargin(0);
    words_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    words_->setFixedSize(inner, 120);
    // updateSendButton() uses `sendButton_`, which is made further down; the text must not be
    // changed before then.
    connect(words_, &QPlainTextEdit::textChanged, this, [this] { updateSendButton(); });
    stack->addArrangedView(*words_);

    auto hint = makeWrappingLabel(QStringLiteral("What works, what doesn't, what you'd add (optional)."),
                                  TextStyle::caption1, true);
    NativeLabel& hintLabel = *hint.release();
    stack->addArrangedView(hintLabel);
    stack->setCustomSpacing(20, hintLabel);

    auto* buttons = new NativeStackView(Qt::Horizontal);
    buttons->setStackAlignment(StackAlignment::center);
    buttons->setSpacing(8);
    buttons->setFixedWidth(inner);
    QPointer<NativeFeedbackSheet> sheet(this);
    // Only a sheet that came up by itself offers to stop asking; for any other source this button
    // is not made.
    if (source_ == "prompt") {
        dontAsk_ = new NativeButton(QStringLiteral("Don't Ask Again"), std::nullopt, [sheet] {
            if (sheet) {
                sheet->dontAskAgain();
            }
        });
        dontAsk_->setTreatment(ButtonTreatment::quiet);
        buttons->addArrangedView(*dontAsk_);
    }
    // Takes the spare width, which pushes Not Now and Send to the far end of the row.
    auto* gap = new NativeFlexibleGap;
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    buttons->addArrangedView(*gap);
    notNow_ = new NativeButton(QStringLiteral("Not Now"), std::nullopt, [sheet] {
        if (sheet) {
            sheet->notNow();
        }
    });
    notNow_->setTreatment(ButtonTreatment::standard);
    buttons->addArrangedView(*notNow_);
    sendButton_ = new NativeButton(QStringLiteral("Send"), std::nullopt, [sheet] {
        if (sheet) {
            sheet->submit();
        }
    });
    sendButton_->setTreatment(ButtonTreatment::primary);
    sendButton_->setHelp(QStringLiteral("Send (Ctrl+Return)"));
    // Nothing is rated or typed yet; updateSendButton() enables it.
    sendButton_->setEnabled(false);
    buttons->addArrangedView(*sendButton_);
    stack->addArrangedView(*buttons);

    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(shortcut, &QShortcut::activated, this, [this] { submit(); });

    NativeStackView& content = *stack.release();
    pinToEdges(content, *this, 0);
    setFixedWidth(kFeedbackSheetWidth);
    content.setFixedWidth(kFeedbackSheetWidth);
    // The layout has to be worked out at the fixed width before the height is read from it.
    layout()->activate();
    // heightForWidth() is not positive when the content has no height that depends on width; the
    // size hint serves then.
    setFixedHeight(content.heightForWidth(kFeedbackSheetWidth) > 0 ? content.heightForWidth(kFeedbackSheetWidth)
                                                                     : content.sizeHint().height());
    words_->setFocus(Qt::OtherFocusReason);
    setFocusProxy(words_);
}

void NativeFeedbackSheet::chooseRating(int index) {
    // Index 2 becomes rating 3, and the loop lights only the pill at position 2. Choosing the same
    // pill again leaves it on.
    rating_ = index + 1;
    for (std::size_t pill = 0; pill < ratingPills_.size(); ++pill) {
        ratingPills_[pill]->setOn(static_cast<int>(pill) + 1 == *rating_);
    }
    updateSendButton();
}

void NativeFeedbackSheet::updateSendButton() {
    sendButton_->setEnabled(feedbackCanSend(rating_, words_->toPlainText().toStdString()));
}

void NativeFeedbackSheet::dontAskAgain() {
    // schedulePrompt() passes this stored value to feedbackPromptDue().
    model_->setStateValue(std::string(kFeedbackNeverKey), true);
    close();
}

void NativeFeedbackSheet::notNow() {
    close();
}

void NativeFeedbackSheet::submit() {
    // The keyboard gets here without going through the button, so its state is tested again.
    if (!sendButton_->isEnabled()) {
        return;
    }
    // Everything is read from the controls now, since the sheet closes before the answer arrives.
    BetaFeedbackPayload payload = BetaFeedbackPayload::make(rating_, words_->toPlainText().toStdString(),
                                                betaFeedbackVersion(mainBundleInfo()), source_);
    NativeBetaFeedback& feedback = NativeBetaFeedback::shared();
    if (feedback.queue() != nullptr && feedback.send) {
        // The lambda captures nothing: the payload is a parameter and so lives in the coroutine's
        // frame, whereas a capture would be lost with the lambda object. The shared feedback is
        // looked up inside instead of the sheet, which may be gone by then.
        auto sending = [](BetaFeedbackPayload sent) -> Task<void> {
            NativeBetaFeedback& shared = NativeBetaFeedback::shared();
            // `sent` is not moved here, because a failure still needs its words below.
            const bool ok = co_await shared.send(sent);
            // Words that did not get through are kept for the next sheet.
            shared.keepUnsent(ok ? std::nullopt : std::optional<BetaFeedbackPayload>(std::move(sent)));
            callStored(shared.notify, ok ? kFeedbackSentNotice : kFeedbackFailedNotice, ok);
        };
        spawn(*feedback.queue(), sending(std::move(payload)));
    }
    close();
}

void NativeFeedbackSheet::restore(const BetaFeedbackPayload& unsent) {
    // A rating outside the pills is dropped and only the words return. A stored 2 goes in as index
    // 1, and chooseRating() makes it 2 again.
    if (unsent.rating && *unsent.rating >= 1 && *unsent.rating <= static_cast<int>(ratingWords.size())) {
        chooseRating(*unsent.rating - 1);
    }
    words_->setPlainText(QString::fromStdString(unsent.text));
    updateSendButton();
}

void NativeFeedbackSheet::close() {
    // Send, Not Now and Don't Ask Again all end here. done() emits finished(), by which present()
    // learns that the sheet is gone.
    done(QDialog::Accepted);
}

void NativeFeedbackSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        notNow();
        event->accept();
        return;
    }
    // Key_Enter is the keypad's key, which the shortcut on Key_Return does not match.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers().testFlag(Qt::ControlModifier)) {
        submit();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog calls this when the window itself is closed, so that way out ends like Not Now.
void NativeFeedbackSheet::reject() {
    notNow();
}

// ---- Feedback ----------------------------------------------------------------------------------------

NativeBetaFeedback& NativeBetaFeedback::shared() {
    // Made on first use and kept until the program ends, so running coroutines can look it up
    // again.
    static NativeBetaFeedback feedback;
    return feedback;
}

// The defaults are plain functions held in replaceable members; the code that calls them tests for
// an empty one first.
NativeBetaFeedback::NativeBetaFeedback()
    : send(&NativeBetaFeedback::postFeedback)
    , isMoment(&feedbackMomentHasCome)
    , sendsFeedback(&NativeBetaFeedback::buildSendsFeedback) {}

bool NativeBetaFeedback::buildSendsFeedback() {
    // A build without an endpoint neither schedules a prompt nor presents a sheet.
    return !betaFeedbackEndpoint().empty();
}

void NativeBetaFeedback::setQueue(MainQueue* queue) {
    // The wait belongs to the old queue, so it ends before the queue is replaced; clearing
    // `scheduled_` lets a prompt be scheduled on the new one.
    waiting_.cancel();
    scheduled_ = false;
    tries_ = 0;
    queue_ = queue;
}

double NativeBetaFeedback::nowSeconds() const {
    // The queue's clock is preferred, so the stored time of the last sheet and the time it is
    // compared with come from the same clock.
    const auto date = queue_ != nullptr ? queue_->date() : std::chrono::system_clock::now();
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

void NativeBetaFeedback::schedulePrompt(std::int64_t total, NativeLibraryModel& model) {
    // `scheduled_` keeps a second call from starting another wait while one is running.
    if (scheduled_ || queue_ == nullptr || !sendsFeedback || !sendsFeedback()) {
        return;
    }
    const auto due = feedbackPromptDue(total, model.stateValue(std::string(kFeedbackNeverKey)),
                                       model.stateValue(std::string(kFeedbackAskedKey)),
                                       model.stateValue(std::string(kFeedbackLastKey)), nowSeconds());
    if (!due) {
        return;
    }
    // Stored before the wait, so this prompt counts as asked even if no suitable moment comes. The
    // time of the last sheet is written only in present().
    model.setStateValue(std::string(kFeedbackAskedKey), due->asked);
    scheduled_ = true;
    waitForMoment(model.shared_from_this());
}

void NativeBetaFeedback::waitForMoment(std::shared_ptr<NativeLibraryModel> model) {
    tries_ = 0;
    waiting_.cancel();
    // The callback holds a shared pointer, which keeps the model alive while the wait lasts.
    waiting_ = queue_->every(MainQueue::Seconds(kMomentInterval), [this, model] {
        ++tries_;
        // The window is asked for on every tick, as it may appear or go away during the wait.
        QWidget* shown = window ? window() : nullptr;
        const bool moment = shown != nullptr && isMoment && isMoment(shown);
        // Ends at the first suitable moment or at try `kMomentTries`, whichever comes first; a
        // moment on that last try still counts. After giving up, schedulePrompt() may start a new
        // wait.
        if (moment || tries_ >= kMomentTries) {
            waiting_.cancel();
            scheduled_ = false;
            tries_ = 0;
            if (moment) {
                present(shown, *model, "prompt");
            }
        }
    });
}

void NativeBetaFeedback::present(QWidget* window, NativeLibraryModel& model, const std::string& source) {
    // `current_` allows one sheet at a time; a further request is dropped, not queued.
    if (window == nullptr || current_ || !sendsFeedback || !sendsFeedback()) {
        return;
    }
    model.setStateValue(std::string(kFeedbackLastKey), nowSeconds());
    // The parent is the top-level window, even when `window` is a widget inside it.
    auto* sheet = new NativeFeedbackSheet(window->window(), model, source);
    sheet->buildContent();
    if (unsent_) {
        // Needs the controls from buildContent(), hence this order.
        sheet->restore(*unsent_);
    }
    current_ = sheet;
    QObject::connect(sheet, &QDialog::finished, sheet, [this, sheet] {
        // Only the sheet still recorded clears the entry, so an older one finishing late cannot
        // remove a newer one.
        if (current_ == sheet) {
            current_ = nullptr;
        }
    });
    // open() returns at once; the outcome comes through finished().
    sheet->open();
}

Task<bool> NativeBetaFeedback::postFeedback(Payload payload) {
    const std::string endpoint = betaFeedbackEndpoint();
    if (endpoint.empty()) {
        // Counts as a failure for submit(), which then keeps the words.
        co_return false;
    }
    // Payload and endpoint are owned by the work, as it runs on another thread.
    auto work = [payload = std::move(payload), endpoint] {
        BetaFeedbackTransport transport;
        transport.client = &HttpClient::system();
        return postBetaFeedback(payload, endpoint, transport);
    };
    // The caller is suspended, not blocked, while the pool posts at utility priority.
    co_return co_await runOn(ThreadPool::shared().executor(TaskPriority::utility), std::move(work));
}

} // namespace zav
