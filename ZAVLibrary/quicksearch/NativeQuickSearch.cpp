#include "quicksearch/NativeQuickSearch.h"

#include "controls/buttons/NativeSwitch.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/popups/NativeWindowMotion.h"
#include "delivery/views/EveryDesktop.h"
#include "design/SystemAccessibility.h"
#include "model/QuickSearchLog.h"
#include "model/SearchResultKind.h"
#include "platform/StoredCallback.h"
#include "platform/ThreadPool.h"
#include "quicksearch/NativeHotKey.h"
#include "quicksearch/NativeQuickDropChooser.h"
#include "quicksearch/NativeQuickSearchCard.h"
#include "quicksearch/NativeQuickSearchPanel.h"
#include "quicksearch/NativeQuickTable.h"
#include "quicksearch/QuickSearchClicks.h"
#include "quicksearch/QuickSearchMotion.h"
#include "quicksearch/QuickVoiceScopes.h"

#include <nlohmann/json.hpp>

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include <cmath>

namespace zav {
namespace {

using namespace QuickSearchLayout;

constexpr const char* kPlacementKey = "native:quick-placement";
constexpr int kHandBackFollowUpMs = 250;
// The hand-back after a drag follows up on the sending queue.
constexpr double kHandBackFollowUpSeconds = 0.25;
// An activation this long after the panel asked for one is taken as its answer.
constexpr auto kOwnActivationGrace = std::chrono::milliseconds(500);
// How long the "Shown:" line waits for the window system to give the panel the keyboard.
constexpr int kShownWaitMs = 300;
constexpr const char* kShortcutKey = "native:quick-search-shortcut";

// Forwards the panel's moves to the controller.
class MoveWatcher final : public QObject {
public:
    MoveWatcher(QObject* parent, std::function<void()> moved)
        : QObject(parent)
        , moved_(std::move(moved)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move) {
            moved_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> moved_;
};

} // namespace

NativeQuickSearch::NativeQuickSearch(QuickSearchModel model, std::unique_ptr<QuickSearchDesktop> desktop)
    : model_(std::move(model))
    , desktop_(std::move(desktop))
    , panel_(std::make_unique<NativeQuickSearchPanel>()) {
    auto* root = new NativeQuickRoot();
    card_ = new NativeQuickSearchCard();
    root->setContent(card_);
    halo_ = new NativeQuickHalo(*root, panel_.get());
    card_->setListHeight(0);

    QPointer<NativeQuickSearch> self(this);
    NativeQuickSearchList::Hooks listHooks;
    listHooks.updateHeight = [self](bool animated) {
        if (self) {
            self->updateHeight(animated);
        }
    };
    listHooks.updateNotice = [self] {
        if (self) {
            self->updateNotice();
        }
    };
    listHooks.close = [self](const std::string& reason) {
        if (self) {
            self->close(reason);
        }
    };
    listHooks.startDirectDrop = [self](std::vector<LibrarySnapshot::Item> sounds) {
        if (self) {
            self->startDirectDrop(std::move(sounds));
        }
    };
    listHooks.sendHint = [self] {
        if (self && self->sending_) {
            return self->sending_->sendHint();
        }
        // While the list is being built no editor is known yet.
        return QuickSearchSending::sendHint(QuickSearchSending::dropDestinations({}, std::nullopt));
    };
    listHooks.playbackStarted = [self] {
        if (self) {
            self->startedPlayback = true;
        }
    };
    listHooks.setHaloActive = [self](bool active) {
        if (self) {
            self->halo_->setActive(active);
        }
    };
    list_ = std::make_unique<NativeQuickSearchList>(model_, *card_, std::move(listHooks));

    NativeQuickSearchSending::Hooks sendHooks;
    sendHooks.log = [self](const std::string& text) {
        if (self) {
            self->writeShownLine();
        }
        log(text);
    };
    sendHooks.close = [self](const std::string& reason) {
        if (self) {
            self->close(reason);
        }
    };
    sendHooks.problemChanged = [self] {
        if (self) {
            self->updateNotice();
            self->updateHeight();
        }
    };
    sendHooks.setDragging = [self](bool dragging) {
        if (self) {
            self->isDragging = dragging;
        }
    };
    sendHooks.playbackStarted = [self] {
        if (self) {
            self->startedPlayback = true;
        }
    };
    sendHooks.afterDrag = [self] {
        if (self && self->desktop_->isApplicationActive() && self->previousApp_) {
            self->handBackAfterDrag();
        }
    };
    sendHooks.queue = [self]() -> MainQueue& { return self ? self->queueForSending() : menuQueue(); };
    sendHooks.copyExecutor = [self]() -> Executor& {
        return self && self->copyExecutor != nullptr
                   ? *self->copyExecutor
                   : ThreadPool::shared().executor(TaskPriority::userInitiated);
    };
    sending_ =
        std::make_unique<NativeQuickSearchSending>(sending, *list_, *card_, *panel_, std::move(sendHooks));

    panel_->onCancel = [self] {
        if (self && self->dropChooser()) {
            self->dismissDropChooser(true);
        } else if (self) {
            self->close("Escape");
        }
    };
    panel_->onResign = [self] {
        if (self && !self->handingBack_ && !self->hiding_) {
            self->recoverFocus();
        }
    };
    panel_->onCommandReturn = [self] {
        if (self && self->inVoiceScope()) {
            self->list_->handleVoiceCommand(QuickCommand::generateVoiceAndSend);
        } else if (self && !self->dropChooser()) {
            self->startDirectDrop(self->selectedItems());
        }
    };
    panel_->onDropChooserKey = [self](const QKeyEvent& event) {
        return self && self->handleChooserKey(event);
    };
    panel_->buttonsHeld = [self] { return self && self->desktop_->buttonHeld(); };
    halo_->onMarginClick = [self] {
        if (self) {
            self->close("clicked outside");
        }
    };
    card_->onDismissNotice = [self] {
        if (self) {
            self->dismissNotice();
        }
    };
    panel_->installEventFilter(new MoveWatcher(this, [self] {
        if (self) {
            self->trackMove();
        }
    }));
    sending_->installRowGestures();
    const int height = static_cast<int>(panelHeight(0, kEmptyHeight, 0));
    panel_->resize(static_cast<int>(kPanelWidth), height);
    halo_->setGeometry(panel_->rect());

    clicks_ = std::make_unique<NativeQuickSearchClicks>(*panel_);
    motion_ = std::make_unique<NativeQuickSearchMotion>(*panel_, *halo_);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [self](QWindow* window) {
        if (self && window != nullptr && window == self->panel_->windowHandle()) {
            self->writeShownLine();
        }
    });
    updateHeader();
}

NativeQuickSearch::~NativeQuickSearch() = default;

void NativeQuickSearch::log(const std::string& text) {
    QuickSearchLog::write(text);
}

bool NativeQuickSearch::isOpen() const {
    return panel_->isVisible() && panel_->windowOpacity() > 0.5;
}

UpFrame NativeQuickSearch::frame() const {
    const QRect geometry = panel_->geometry();
    return UpFrame::fromDown(geometry.x(), geometry.y(), geometry.width(), geometry.height(),
                             desktop_->desktopTop());
}

void NativeQuickSearch::setFrame(const UpFrame& frame) {
    settingFrame_ = true;
    panel_->setGeometry(static_cast<int>(std::lround(frame.x)),
                        static_cast<int>(std::lround(frame.downTop(desktop_->desktopTop()))),
                        static_cast<int>(std::lround(frame.width)),
                        static_cast<int>(std::lround(frame.height)));
    halo_->setGeometry(panel_->rect());
    if (cardAlone_) {
        applySurface();
    }
    settingFrame_ = false;
}

bool NativeQuickSearch::animates() const {
    return windowMotionEnabled() && desktop_->compositing();
}

bool NativeQuickSearch::isAnimating() const {
    return motion_->isRunning();
}

void NativeQuickSearch::orderOut() {
    // Under X11 the window system reports the loss of the keyboard while the panel hides.
    hiding_ = true;
    panel_->hide();
    hiding_ = false;
    panel_->setWindowOpacity(1);
    halo_->setCardDrop(0);
    halo_->setLit(false);
}

void NativeQuickSearch::applySurface() {
    // Without a compositor the transparent margin shows black: the window is cut to the card, which
    // is drawn solid, and the shadow has nowhere to fall.
    cardAlone_ = !desktop_->compositing();
    halo_->root().setSolid(cardAlone_);
    if (!cardAlone_) {
        panel_->clearMask();
        return;
    }
    QPainterPath card;
    card.addRoundedRect(QRectF(halo_->cardRect()), NativeQuickRoot::kRadius, NativeQuickRoot::kRadius);
    panel_->setMask(QRegion(card.toFillPolygon().toPolygon()));
}

void NativeQuickSearch::updateHeader() {
    nlohmann::json state = nlohmann::json::object();
    if (model_.stateValue) {
        for (const char* key : {kSearchResultKindKey, kShortcutKey}) {
            if (const nlohmann::json* value = model_.stateValue(key)) {
                state[key] = *value;
            }
        }
    }
    card_->searchKind().setSelectedSegment(prefersNameResults(state) ? 1 : 0);
    std::optional<NativeHotKey> hotKey = activeShortcut ? activeShortcut() : std::nullopt;
    if (!hotKey) {
        hotKey = NativeHotKey::fromState(state);
    }
    card_->shortcutChip().setText(QString::fromStdString(hotKey->desktopText()));
}

void NativeQuickSearch::setClickMonitor(std::unique_ptr<QuickSearchClickMonitor> monitor) {
    const bool installed = clicks_ && clicks_->isInstalled();
    if (clicks_) {
        clicks_->remove();
    }
    clicks_ = std::move(monitor);
    if (installed) {
        QPointer<NativeQuickSearch> self(this);
        clicks_->install([self](const ClickPress& press) {
            if (self) {
                self->handleClick(press);
            }
        });
    }
}

void NativeQuickSearch::handleClick(const ClickPress& press) {
    // A press in the panel outside the Direct Drop chooser dismisses the chooser and gives the keyboard back.
    if (NativeQuickDropChooser* dropChooser = sending_->dropChooser();
        press.source == ClickSource::panelWindow && dropChooser != nullptr) {
        const QRect chooser(dropChooser->mapToGlobal(QPoint(0, 0)), dropChooser->size());
        if (!chooser.contains(press.position)) {
            dismissDropChooser(true);
        }
        return;
    }
    const QRect card = halo_->cardRect();
    const bool overContent = QRect(halo_->mapToGlobal(card.topLeft()), card.size()).contains(press.position);
    if (const auto reason = clickCloseReason(press.source, panel_->isVisible(), isDragging, overContent)) {
        close(*reason);
    }
}

void NativeQuickSearch::writeShownLine() {
    if (!pendingShown_) {
        return;
    }
    const PendingShown pending = *pendingShown_;
    pendingShown_.reset();
    const QWidget& field = static_cast<QWidget&>(card_->field());
    const QWindow* window = panel_->windowHandle();
    const bool hasKeyboard =
        panel_->isActiveWindow() || (window != nullptr && QGuiApplication::focusWindow() == window);
    log(QuickSearchFocus::shownLine(pending.wasActive, desktop_->isApplicationActive(), false, hasKeyboard,
                                    field.hasFocus() || panel_->focusWidget() == &field));
}

void NativeQuickSearch::place(const UpFrame& screen) {
    const CardOrigin origin = defaultCardOrigin(readPlacement(model_.stateValue(kPlacementKey)), screen);
    placement_.placed(origin, screen);
    const double height = frame().height;
    const auto [x, y] = panelOrigin(origin, height);
    setFrame({x, y, kPanelWidth, height});
}

void NativeQuickSearch::trackMove() {
    placement_.track(frame(), desktop_->screenUnderPointer(), settingFrame_, desktop_->buttonHeld());
}

void NativeQuickSearch::updateHeight(bool animated) {
    if (heightMotion_) {
        heightMotion_->stop(); // the new height starts from where the frame is now
    }
    HeightInput input;
    input.rows = table().model()->rowCount();
    input.voiceBar = QuickVoiceScopes::voiceBarHeight(quickVoice().barShown());
    input.notice = card_->setNotice(noticeText_ ? std::optional<QString>(QString::fromStdString(*noticeText_))
                                                : std::nullopt);
    input.screen = placement_.screen;
    input.top = placement_.top;
    input.frame = frame();
    const HeightPlan plan = planHeight(input);
    card_->setListHeight(plan.list);
    if (plan.top) {
        placement_.top = plan.top;
    }
    if (!plan.changed) {
        return;
    }
    if (animated && panel_->isVisible() && animates() && !SystemAccessibility::shared().reduceMotion()) {
        animateFrame(frame(), plan.frame);
    } else {
        setFrame(plan.frame);
    }
}

bool NativeQuickSearch::heightAnimates() const {
    return heightMotion_ && heightMotion_->state() == QAbstractAnimation::Running;
}

void NativeQuickSearch::animateFrame(const UpFrame& from, const UpFrame& to) {
    auto* motion = new QVariantAnimation(this);
    motion->setDuration(200);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.25, 1), QPointF(1, 1));
    motion->setEasingCurve(curve);
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    connect(motion, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& value) {
        const double t = value.toDouble();
        setFrame({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, to.width,
                  from.height + (to.height - from.height) * t});
    });
    heightMotion_ = motion;
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

void NativeQuickSearch::updateNotice() {
    noticeText_ = QuickSearchFocus::noticeText(sending_->sendProblem(), quickVoice().voiceProblem(),
                                               inVoiceScope(), recovery_.keyboardFought());
}

void NativeQuickSearch::show() {
    const auto front = desktop_->frontmostApplication();
    const bool wasVisible = panel_->isVisible();
    if (!wasVisible) {
        previousApp_ = front && front->process != desktop_->ownProcess() ? front : std::nullopt;
        sending_->panelOpening(front && !front->identifier.empty() ? std::optional(front->identifier)
                                                                   : std::nullopt);
    }
    callStored(model_.setTransportSuspended, false);
    callStored(model_.warmUp);
    updateNotice();
    updateHeader();
    if (!wasVisible) {
        applySurface();
        if (const auto screen = desktop_->screenUnderPointer()) {
            place(*screen);
        }
    }
    card_->autoplaySwitch().setOn(isAutoplayOn());
    refresh(static_cast<QLineEdit&>(card_->field()).text().toStdString());
    updateHeight();
    const bool wasActive = desktop_->isApplicationActive();
    const bool animateIn = animates() && (!wasVisible || panel_->windowOpacity() < 1);
    if (!animateIn) {
        motion_->stop();
        panel_->setWindowOpacity(1);
        halo_->setCardDrop(0);
    } else if (!wasVisible) {
        panel_->setWindowOpacity(0);
    }
    if (!wasVisible) {
        // The window manager forgets the state of a window it unmapped: asked before every showing.
        placeOnEveryDesktop(*panel_);
    }
    panel_->show();
    activatePanel();
    QWidget& field = static_cast<QWidget&>(card_->field());
    field.setFocus(Qt::OtherFocusReason);
    card_->field().selectAll();
    halo_->setLit(true);
    updatePlaceholder();
    startTicker();
    if (animateIn) {
        motion_->animateIn();
    }
    QPointer<NativeQuickSearch> self(this);
    clicks_->install([self](const ClickPress& press) {
        if (self) {
            self->handleClick(press);
        }
    });
    // Under X11 the activation is answered later: the line says whether the panel holds the keyboard
    // once it does, or after a short wait.
    writeShownLine();
    pendingShown_ = PendingShown{wasActive, ++shownGeneration_};
    const QWindow* window = panel_->windowHandle();
    if (panel_->isActiveWindow() || (window != nullptr && QGuiApplication::focusWindow() == window)) {
        writeShownLine();
    } else {
        QTimer::singleShot(kShownWaitMs, this, [self, generation = shownGeneration_] {
            if (self && self->pendingShown_ && self->pendingShown_->generation == generation) {
                self->writeShownLine();
            }
        });
    }
}

void NativeQuickSearch::close(const std::string& reason) {
    const bool visible = panel_->isVisible();
    writeShownLine();
    if (visible) {
        log("Closed: " + reason);
    }
    if (dropChooser()) {
        dismissDropChooser(false);
    }
    if (sending_->clearProblem()) {
        updateNotice();
    }
    clicks_->remove();
    quickVoice().stopVoiceWork();
    if (startedPlayback && model_.isPlaying && model_.isPlaying() && model_.stopPlayback) {
        model_.stopPlayback();
    }
    startedPlayback = false;
    if (auto stored = placement_.takeStoredValue(); stored && model_.setStateValue) {
        model_.setStateValue(kPlacementKey, *stored);
    }
    if (model_.isPlaying && !model_.isPlaying() && !desktop_->otherWindowVisible() &&
        model_.setTransportSuspended) {
        model_.setTransportSuspended(true);
    }
    if (visible) {
        stopTicker();
        // A hidden application's windows are gone from the screen: nothing to watch fade.
        if (animates() && !panel_->isMinimized() &&
            QGuiApplication::applicationState() != Qt::ApplicationHidden) {
            QPointer<NativeQuickSearch> self(this);
            motion_->animateOut([self] {
                if (self && self->panel_->windowOpacity() < 0.01) {
                    self->orderOut();
                }
            });
        } else {
            motion_->stop();
            orderOut();
        }
    }
}

void NativeQuickSearch::toggleFromHotKey() {
    if (shortcutOverride && shortcutOverride()) {
        return;
    }
    writeShownLine();
    const bool open = isOpen();
    const auto front = desktop_->frontmostApplication();
    log(QuickSearchFocus::shortcutLine(front ? front->name : std::string(), open));
    if (open) {
        close("shortcut");
    } else {
        show();
    }
}

void NativeQuickSearch::recoverFocus() {
    if (!panel_->isVisible() || panel_->windowOpacity() <= 0.01) {
        return;
    }
    writeShownLine();
    const auto front = desktop_->frontmostApplication();
    QuickSearchFocus::KeyboardLoss loss;
    loss.now = QuickSearchFocus::Clock::now();
    loss.isSwitch = QuickSearchFocus::isSwitch(
        front ? std::optional<long long>(front->process) : std::nullopt, desktop_->ownProcess(),
        previousApp_ ? std::optional<long long>(previousApp_->process) : std::nullopt);
    loss.switchedTo = front ? front->name : std::string();
    loss.buttonHeld = desktop_->buttonHeld();
    const QuickSearchFocus::LossOutcome outcome = recovery_.keyboardLost(loss);
    switch (outcome.action) {
    case QuickSearchFocus::LossOutcome::Action::close:
        close(outcome.reason);
        return;
    case QuickSearchFocus::LossOutcome::Action::retake: {
        log(outcome.logLine);
        QPointer<NativeQuickSearch> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->panel_->isVisible() && !self->panel_->isActiveWindow()) {
                self->activatePanel();
            }
        });
        return;
    }
    case QuickSearchFocus::LossOutcome::Action::stopFighting:
        if (outcome.firstFight) {
            log(outcome.logLine);
            if (model_.failActivity) {
                const std::string sentence = "Another app kept taking the keyboard from quick search";
                model_.failActivity("interference", sentence, sentence);
            }
        }
        updateNotice();
        updateHeight();
        return;
    }
}

void NativeQuickSearch::handleAppActivation(std::optional<int> eventType, bool eventInPanel,
                                            bool pointerOverContent) {
    QuickSearchFocus::ActivationInput input;
    input.isDragging = isDragging;
    input.panelVisible = panel_->isVisible();
    input.alpha = panel_->windowOpacity();
    input.previousAppAlive = previousApp_ && desktop_->isRunning(previousApp_->process);
    input.eventInPanel = eventInPanel;
    input.pointerOverContent = pointerOverContent;
    switch (QuickSearchFocus::decideActivation(input)) {
    case QuickSearchFocus::Activation::waitForDrop:
        log("App activated during a drag; waiting for the drop");
        return;
    case QuickSearchFocus::Activation::ignore:
        return;
    case QuickSearchFocus::Activation::handBack:
        break;
    }
    writeShownLine();
    log(QuickSearchFocus::handBackLogLine(eventType, previousApp_->name));
    handingBack_ = true;
    desktop_->handBack(*previousApp_);
    QPointer<NativeQuickSearch> self(this);
    QTimer::singleShot(kHandBackFollowUpMs, this, [self] {
        if (self) {
            self->handBackFollowedUp();
        }
    });
}

void NativeQuickSearch::handBackFollowedUp() {
    handingBack_ = false;
    if (isOpen()) {
        activatePanel();
        static_cast<QWidget&>(card_->field()).setFocus(Qt::OtherFocusReason);
    }
}

void NativeQuickSearch::activatePanel() {
    ownActivation_ = QuickSearchFocus::Clock::now();
    panel_->raise();
    panel_->activateWindow();
}

void NativeQuickSearch::applicationActivated(std::optional<int> eventType) {
    if (handingBack_ ||
        (ownActivation_ && QuickSearchFocus::Clock::now() - *ownActivation_ < kOwnActivationGrace)) {
        return;
    }
    const QWindow* window = panel_->windowHandle();
    const bool eventInPanel = window && QGuiApplication::focusWindow() == window;
    const QRect card = halo_->cardRect();
    const bool pointerOverContent =
        panel_->isVisible() &&
        QRect(halo_->mapToGlobal(card.topLeft()), card.size()).contains(QCursor::pos());
    handleAppActivation(eventType, eventInPanel, pointerOverContent);
}

void NativeQuickSearch::dismissNotice() {
    if (sending_->sendProblem()) {
        sending_->clearProblem();
    } else if (inVoiceScope() && quickVoice().voiceProblem()) {
        quickVoice().dismissProblem();
    } else {
        recovery_.dismissAdvice();
    }
    updateNotice();
    updateHeight();
    static_cast<QWidget&>(card_->field()).setFocus(Qt::OtherFocusReason);
}

std::optional<NativeQuickSearch::DragPayload> NativeQuickSearch::dragPayload(int row) {
    return sending_->dragPayload(row);
}

void NativeQuickSearch::handBackAfterDrag() {
    if (!desktop_->isRunning(previousApp_->process)) {
        return;
    }
    handingBack_ = true;
    desktop_->handBack(*previousApp_);
    QPointer<NativeQuickSearch> self(this);
    queueForSending().after(MainQueue::Seconds(kHandBackFollowUpSeconds), [self] {
        if (self) {
            self->handBackFollowedUp();
        }
    });
}

MainQueue& NativeQuickSearch::queueForSending() const {
    return sendQueue != nullptr ? *sendQueue : menuQueue();
}

} // namespace zav
