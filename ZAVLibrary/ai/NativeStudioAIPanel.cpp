/*
 * Routes events from the AI bridge and from the person into shared panel state, then pushes that
 * state out through `views_`, which may be null at any time. Tool calls go through `beginWorking`,
 * `addActivity` and `restartIdleTimer`; typed text becomes an answer while a question is open,
 * otherwise outbox mail that `takeOutbox` drains. `ask` is a coroutine parked on a shared wait
 * that an answer, a newer question, a timeout or the destructor ends. Placement is worked out
 * afresh from the stored style by `applyStyle`, with `dismissed_` and `expanded_` remembering what
 * the person folded or hid.
 */
#include "ai/NativeStudioAIPanel.h"

#include <algorithm>
#include <cassert>
#include <coroutine>
#include <utility>

namespace zav {

// One caller waiting in `ask`: resumed exactly once, with the answer or none.
struct NativeStudioAIPanel::QuestionWait {
    std::optional<std::string> answer;
    // Set by whichever ending comes first: answer, timeout, newer question or destruction. Later
    // ones then do nothing.
    bool resumed = false;
    // Empty until the coroutine has really suspended, and emptied again when it is handed to the
    // executor.
    std::coroutine_handle<> handle;
    Executor* executor = nullptr;
    TimerHandle timer;
};

namespace {

using QuestionWait = NativeStudioAIPanel::QuestionWait;

// Ends a wait at most once; a null wait is accepted, so callers can pass an exchanged `pending_`
// without testing it. If the coroutine has not suspended yet there is no handle to resume, and
// `await_ready` sees `resumed` and goes straight on.
void resumeWait(const std::shared_ptr<QuestionWait>& wait, std::optional<std::string> answer) {
    if (!wait || wait->resumed) {
        return;
    }
    wait->resumed = true;
    wait->answer = std::move(answer);
    // An answered question must not be timed out later.
    wait->timer.cancel();
    if (const std::coroutine_handle<> handle = std::exchange(wait->handle, {})) {
        // Resumed at the executor's next turn, never inside the call that answered.
        detail::resumeOnExecutor(wait->executor, handle);
    }
}

struct QuestionAwaiter {
    std::shared_ptr<QuestionWait> wait;
    bool await_ready() const noexcept { return wait->resumed; }
    // Limited to task promises because the executor to resume on is read from the awaiting
    // coroutine's own promise.
    template <detail::TaskPromise Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        wait->handle = handle;
        wait->executor = handle.promise().executor;
    }
    std::optional<std::string> await_resume() { return std::move(wait->answer); }
};

constexpr const char* kDefaultName = "Your AI";

} // namespace

// `self_` holds a pointer back to the panel. Callbacks keep only a weak reference to it, so one
// that runs after the panel is gone finds nothing to lock.
NativeStudioAIPanel::NativeStudioAIPanel(MainQueue& mainQueue)
    : mainQueue_(mainQueue)
    , self_(std::make_shared<NativeStudioAIPanel*>(this)) {}

// Drops `self_` first so that callbacks still queued can no longer reach the panel, then ends the
// pending question with no answer, since its caller would otherwise stay suspended.
NativeStudioAIPanel::~NativeStudioAIPanel() {
    self_.reset();
    idleTimer_.cancel();
    resumeWait(std::exchange(pending_, nullptr), std::nullopt);
}

// Passing null detaches the views; state changes then go on without drawing. Setting views fills
// in name and status but does not place the panel, which is left to `applyStyle`.
void NativeStudioAIPanel::setViews(AIPanelViews* views) {
    views_ = views;
    if (views_ == nullptr) {
        return;
    }
    const std::string name = clientName_.value_or(kDefaultName);
    views_->setName(name, aiInitials(clientName_));
    views_->setLauncherInitials(aiInitials(clientName_));
    views_->setDecisionVisible(false);
    updateStatus();
}

// Asks the store on each call and caches nothing, so a style written elsewhere, such as by the
// settings window, takes effect at the next `applyStyle`.
std::optional<std::string> NativeStudioAIPanel::storedStyle() const {
    if (!store || !store->get) {
        return std::nullopt;
    }
    return store->get();
}

// ---- Connection and status

void NativeStudioAIPanel::clientConnected(const std::optional<std::string>& name) {
    clientName_ = cleanAIClientName(name);
    connected_ = true;
    dismissed_ = false;
    expanded_ = true;
    const std::string shown = clientName_.value_or(kDefaultName);
    if (views_ != nullptr) {
        views_->setName(shown, aiInitials(clientName_));
        views_->setLauncherInitials(aiInitials(clientName_));
    }
    updateStatus();
    addLine(shown + " connected and can work in Studio.", true);
    applyStyle();
}

// Only the connection and working state end here. The plan, unread outbox messages and an open
// question stay as they are.
void NativeStudioAIPanel::clientDisconnected() {
    connected_ = false;
    working_ = false;
    idleTimer_.cancel();
    updateStatus();
    if (views_ != nullptr) {
        views_->setPulsing(false);
        views_->setLauncherWorking(false);
    }
}

// Picks one status by priority: an open question wins even over a lost connection, and working
// counts only while connected. It reads `questionOpen` from the views, so it has to run after a
// question is shown or closed, not before.
void NativeStudioAIPanel::updateStatus() {
    if (views_ == nullptr) {
        return;
    }
    const bool question = views_->questionOpen();
    if (question) {
        views_->setStatus("Waiting for your answer", AIPanelTone::attention);
    } else if (connected_ && working_) {
        views_->setStatus("Working…", AIPanelTone::working);
    } else if (connected_) {
        views_->setStatus("Connected · ready", AIPanelTone::ready);
    } else {
        views_->setStatus("Not connected", AIPanelTone::off);
    }
    views_->setLauncherAttention(question);
}

void NativeStudioAIPanel::beginWorking() {
    working_ = true;
    // A timer left from the previous call would otherwise end the working state in the middle of
    // this one.
    idleTimer_.cancel();
    if (views_ != nullptr) {
        views_->setPulsing(true);
        views_->setLauncherWorking(true);
    }
    updateStatus();
}

// Starts the quiet period over, so calls close together read as one stretch of work. If it is
// called at 0 s and again at 4 s, `finishWorking` runs at 10 s, not at 6 s.
void NativeStudioAIPanel::restartIdleTimer() {
    idleTimer_.cancel();
    std::weak_ptr<NativeStudioAIPanel*> weak = self_;
    idleTimer_ = mainQueue_.after(MainQueue::Seconds(kIdleSeconds), [weak] {
        if (const auto self = weak.lock()) {
            (*self)->finishWorking();
        }
    });
}

void NativeStudioAIPanel::finishWorking() {
    working_ = false;
    if (views_ != nullptr) {
        views_->setPulsing(false);
        views_->setLauncherWorking(false);
    }
    updateStatus();
}

// ---- The stream

void NativeStudioAIPanel::addLine(const std::string& text, bool ok) {
    if (views_ == nullptr) {
        return;
    }
    // A line needs a group to go in, and the first one may come before any plan step has opened
    // one.
    if (!views_->hasGroup()) {
        views_->beginGroup("Getting started");
    }
    views_->addLine(text, ok);
    views_->scrollToEnd();
}

void NativeStudioAIPanel::addActivity(const std::string& text, const std::optional<std::string>& layerID, bool ok) {
    const std::string line = aiActivityText(text);
    // `applyStyle` brings the panel into view, so it is skipped once the person has put the panel
    // away; the activity is still recorded.
    if (!dismissed_) {
        applyStyle();
    }
    // Only a success that names a layer gets a playable card; a failure stays a plain line even
    // when it has a layer.
    if (!layerID || !ok) {
        addLine(line, ok);
        return;
    }
    if (views_ == nullptr) {
        return;
    }
    std::weak_ptr<NativeStudioAIPanel*> weak = self_;
    // The layer id is copied into the callback, and `onPlayLayer` is looked up at the click, so a
    // hook set after the card was made is still used.
    views_->appendSoundCard(line, [weak, layer = *layerID] {
        if (const auto self = weak.lock(); self && (*self)->onPlayLayer) {
            (*self)->onPlayLayer(layer);
        }
    });
}

// ---- The plan

void NativeStudioAIPanel::renderPlan() {
    if (views_ != nullptr) {
        views_->renderPlan(plan_);
    }
}

// Replaces the whole plan; progress marked on an earlier one is lost, and every step starts as
// "waiting".
void NativeStudioAIPanel::showPlan(std::vector<std::string> steps) {
    plan_.clear();
    plan_.reserve(steps.size());
    for (std::string& title : steps) {
        plan_.push_back({std::move(title), "waiting"});
    }
    if (!dismissed_) {
        applyStyle();
    }
    renderPlan();
}

// Indexes count from 0. With three steps, index 2 marks the last one; 3 or -1 changes no step, but
// its note still reaches the stream through `addActivity`.
void NativeStudioAIPanel::markStep(long long index, const std::string& status, const std::optional<std::string>& note) {
    if (index >= 0 && static_cast<unsigned long long>(index) < plan_.size()) {
        AIPlanStep& step = plan_[static_cast<std::size_t>(index)];
        step.status = status;
        renderPlan();
        // The new group opens before the note is added, so the note lands under the step it
        // belongs to.
        if (status == "working" && views_ != nullptr) {
            views_->beginGroup(step.title);
        }
        if (note) {
            addLine(*note, true);
        }
        return;
    }
    if (note) {
        addActivity(*note, std::nullopt, true);
    }
}

// ---- The person's messages

void NativeStudioAIPanel::sendMessage(const std::string& text) {
    if (views_ == nullptr) {
        return;
    }
    const std::size_t bubble = views_->appendBubble(text);
    // While a question is open, typed text is its answer and does not go to the outbox, so the AI
    // does not get it twice.
    if (views_->questionOpen()) {
        submitAnswer(text);
        views_->setBubbleDetail(bubble, "Answer sent");
    } else if (connected_) {
        views_->setBubbleDetail(bubble, "Your AI reads this at its next step");
        outbox_.push_back({text, bubble});
    } else {
        views_->setBubbleDetail(bubble, "Your AI isn't connected");
    }
}

// Hands over the queued texts in the order they were sent and empties the queue, so each is
// delivered once.
std::vector<std::string> NativeStudioAIPanel::takeOutbox() {
    std::vector<std::string> texts;
    texts.reserve(outbox_.size());
    for (Message& message : outbox_) {
        if (views_ != nullptr) {
            views_->setBubbleDetail(message.bubble, "Seen by your AI");
        }
        texts.push_back(std::move(message.text));
    }
    outbox_.clear();
    return texts;
}

void NativeStudioAIPanel::undoAIChanges() {
    // The line says what happened: with nothing to put back (the sound as the AI found it, or another
    // sound open) it would claim a change that never was.
    if (onUndoAll && onUndoAll()) {
        addLine("You put the sound back as it was before your AI started.", true);
    }
}

void NativeStudioAIPanel::keepAIChanges() {
    if (onKeep) {
        onKeep();
    }
    addLine("Kept. Undo AI Changes now starts from here.", true);
}

// ---- Questions

Task<std::optional<std::string>> NativeStudioAIPanel::ask(std::string question, std::vector<std::string> choices) {
    assert(mainQueue_.isMainThread());
    dismissed_ = false;
    expanded_ = true;
    applyStyle();
    // The answer came after an earlier `ask` had timed out. Asked at 0 s, given up at 45 s,
    // answered at 50 s: repeating the same question text returns that answer at once and shows
    // nothing.
    if (heldAnswer_ && shownQuestion_ && *shownQuestion_ == question) {
        std::optional<std::string> answer = std::exchange(heldAnswer_, std::nullopt);
        shownQuestion_.reset();
        co_return answer;
    }
    // Only one caller waits at a time; an earlier one gets no answer now, even if it asked the
    // same question.
    resumeWait(std::exchange(pending_, nullptr), std::nullopt);
    // A repeat of a question that is still unanswered skips this block: it stays on screen as it
    // is, with no second alert, and only a new wait begins.
    if (shownQuestion_ != question) {
        shownQuestion_ = question;
        heldAnswer_.reset();
        if (views_ != nullptr) {
            if (choices.size() > kAIShownChoices) {
                choices.resize(kAIShownChoices);
            }
            std::weak_ptr<NativeStudioAIPanel*> weak = self_;
            views_->showQuestion(question, choices, [weak](const std::string& choice) {
                if (const auto self = weak.lock()) {
                    (*self)->pickChoice(choice);
                }
            });
        }
        updateStatus();
        if (views_ != nullptr) {
            views_->alert();
        }
    }
    auto wait = std::make_shared<QuestionWait>();
    std::weak_ptr<NativeStudioAIPanel*> weak = self_;
    // Held weakly, since the wait owns the timer and a strong reference in the timer's callback
    // would keep the wait alive.
    std::weak_ptr<QuestionWait> weakWait = wait;
    wait->timer = mainQueue_.after(MainQueue::Seconds(kQuestionWaitSeconds), [weak, weakWait] {
        const auto self = weak.lock();
        const auto ended = weakWait.lock();
        if (!self || !ended) {
            return;
        }
        // Clears `pending_` only if it is still this wait. `shownQuestion_` is left set, so that a
        // late answer can be matched to its question.
        if ((*self)->pending_ == ended) {
            (*self)->pending_.reset();
        }
        resumeWait(ended, std::nullopt);
    });
    pending_ = wait;
    // Nothing after this point touches the panel, only the shared wait, so the coroutine can
    // finish even when the destructor was what resumed it.
    co_return co_await QuestionAwaiter{wait};
}

// Ends the open question in one of three ways: a waiting caller gets the answer or none; with no
// caller waiting, an answer is held for the next `ask` of the same text; a dismissal forgets the
// question, so asking it again shows it again.
void NativeStudioAIPanel::submitAnswer(std::optional<std::string> answer) {
    if (views_ != nullptr) {
        views_->closeQuestion();
    }
    if (pending_) {
        resumeWait(std::exchange(pending_, nullptr), std::move(answer));
        shownQuestion_.reset();
    } else if (answer) {
        heldAnswer_ = std::move(answer);
    } else {
        shownQuestion_.reset();
    }
    updateStatus();
}

void NativeStudioAIPanel::pickChoice(const std::string& choice) {
    if (views_ != nullptr) {
        const std::size_t bubble = views_->appendBubble(choice);
        views_->setBubbleDetail(bubble, "Answer sent");
    }
    submitAnswer(choice);
}

// ---- Placement

void NativeStudioAIPanel::applyStyle() {
    if (views_ == nullptr) {
        return;
    }
    // From here on, the placement follows the stored style and whether a dock host exists; what
    // the previous placement showed is hidden before the new one appears.
    const std::optional<std::string> stored = storedStyle();
    const AIPanelPlacement placement = aiPanelPlacement(stored, views_->hasDockHost());
    views_->setStyleCurrent(aiPanelCurrentStyle(stored));
    if (placement != AIPanelPlacement::docked) {
        views_->showDock(false);
    }
    switch (placement) {
    case AIPanelPlacement::floating:
        views_->showFloating();
        break;
    case AIPanelPlacement::corner:
        views_->hideFloating();
        if (!views_->hasOverlayHost()) {
            return;
        }
        views_->installLauncher();
        // Stays folded only if the card is folded and the person dismissed it; otherwise it opens.
        setExpanded(expanded_ || !dismissed_, true);
        break;
    case AIPanelPlacement::docked:
        views_->hideFloating();
        views_->removeLauncherAndCard();
        if (!views_->hasDockHost()) {
            return;
        }
        views_->installInDock();
        views_->showDock(true);
        break;
    }
    views_->scrollToEnd();
}

void NativeStudioAIPanel::setExpanded(bool expanded, bool animated) {
    expanded_ = expanded;
    if (views_ == nullptr) {
        return;
    }
    views_->setLauncherOpen(expanded);
    if (!views_->hasOverlayHost()) {
        return;
    }
    if (expanded) {
        views_->openCard(animated);
    } else {
        views_->foldCard(animated);
    }
}

void NativeStudioAIPanel::launcherClicked() {
    // Takes the old value of `expanded_`: folding an open card counts as dismissing it, so later
    // activity does not open it again, while opening it clears the mark.
    dismissed_ = expanded_;
    setExpanded(!expanded_, true);
}

void NativeStudioAIPanel::chooseStyle(AIPanelStyle style) {
    // Written first, because `applyStyle` reads the style back from the store.
    if (store && store->set) {
        store->set(std::string(aiPanelStyleText(style)));
    }
    dismissed_ = false;
    expanded_ = true;
    applyStyle();
}

void NativeStudioAIPanel::styleChosenInSettings() {
    dismissed_ = false;
    expanded_ = true;
    applyStyle();
}

// Chooses what to hide by the stored style; with none stored, or one that is not recognised, it
// hides the dock.
void NativeStudioAIPanel::hidePanel() {
    dismissed_ = true;
    if (views_ == nullptr) {
        return;
    }
    const std::optional<std::string> stored = storedStyle();
    const std::optional<AIPanelStyle> style = stored ? aiPanelStyle(*stored) : std::nullopt;
    if (style == AIPanelStyle::standard) {
        setExpanded(false, true);
    } else if (style == AIPanelStyle::floating) {
        views_->hideFloating();
    } else {
        views_->showDock(false);
    }
}

// Returns true only when it folded an open corner card; in every other case the key is left to the
// caller.
bool NativeStudioAIPanel::handleEscape() {
    const std::optional<std::string> stored = storedStyle();
    if (views_ == nullptr || !stored || aiPanelStyle(*stored) != AIPanelStyle::standard || !expanded_) {
        return false;
    }
    dismissed_ = true;
    setExpanded(false, true);
    views_->focusLauncher();
    return true;
}

void NativeStudioAIPanel::windowWillClose() {
    const std::optional<std::string> stored = storedStyle();
    if (!stored || aiPanelStyle(*stored) != AIPanelStyle::floating) {
        return;
    }
    dismissed_ = true;
    // Closing the window declines the open question, so a waiting caller gets none now and does
    // not sit out the 45 s.
    submitAnswer(std::nullopt);
}

} // namespace zav
