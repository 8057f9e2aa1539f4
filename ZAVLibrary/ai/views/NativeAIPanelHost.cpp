/*
 * Shows one AI panel in three places, a floating window, a dock and a card above a corner
 * launcher, by moving a single content widget between them. Calls from the controller come in
 * through the view methods, and the widgets' callbacks go back to it. Stream entries wait in
 * pending_ until a zero timer, content() or bubble() runs flushStream, which makes their widgets.
 * A host must be lent through setDockHost or setOverlayHost before the matching install or open
 * call does anything; a guard placed in it takes the widgets out when it is destroyed.
 */
#include "ai/views/NativeAIPanelHost.h"

#include "ai/views/NativeAILauncher.h"
#include "ai/views/NativeAIPanelContent.h"
#include "ai/views/NativeAISmallViews.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "platform/StoredCallback.h"
#include "platform/UserDefaults.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zav {
namespace {

constexpr int kLauncherInset = 16;
constexpr int kCardGap = 12;
constexpr int kCardTopInset = 16;
constexpr char kGuardName[] = "zavAIPanelHostGuard";

// Sits in a lent host ahead of the panel's views: when the host goes, it takes them out before the host
// deletes its children; when the host resizes, it places the corner views again.
class HostGuard final : public QObject {
public:
    // The host becomes the parent and so owns the guard. Qt deletes children in list order, so the
    // guard has to be made before any panel view enters the host; guard() does this at the time of
    // the loan.
    HostGuard(QWidget& host, std::function<std::vector<QWidget*>()> views, std::function<void()> resized)
        : QObject(&host)
        , host_(&host)
        , views_(std::move(views))
        , resized_(std::move(resized)) {
        setObjectName(QLatin1String(kGuardName));
        host.installEventFilter(this);
    }
    ~HostGuard() override {
        // Only direct children of the host are taken out. Content that sits in the card has the
        // card as its parent, so it leaves along with the card. A view that was deleted earlier
        // comes back as null and is skipped.
        for (QWidget* view : views_()) {
            if (view != nullptr && view->parentWidget() == host_) {
                view->hide();
                view->setParent(nullptr);
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The host already has its new size when this event arrives, so the callback can read
        // width() and height() directly. Returning false lets the host handle the event as usual.
        if (watched == host_ && event->type() == QEvent::Resize && resized_) {
            resized_();
        }
        return false;
    }

private:
    QWidget* host_;
    std::function<std::vector<QWidget*>()> views_;
    std::function<void()> resized_;
};

qreal cardOpacity(QWidget& card) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card.graphicsEffect());
    return effect != nullptr ? effect->opacity() : 1.0;
}

// Makes the effect on first use and reuses it afterwards, because setting another effect would
// delete this one while an animation may still point to it. The opacity is set to 1 since Qt
// starts this effect at 0.7.
QGraphicsOpacityEffect& cardEffect(QWidget& card) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card.graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(&card);
        effect->setOpacity(1);
        card.setGraphicsEffect(effect);
    }
    return *effect;
}

// Takes the four integers that saveFrame writes. A missing key or a non-integer number such as
// 360.0 gives no frame at all rather than a partly filled one.
std::optional<QRect> frameFromJson(const std::optional<nlohmann::json>& value) {
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    for (const char* key : {"x", "y", "width", "height"}) {
        if (!value->contains(key) || !(*value)[key].is_number_integer()) {
            return std::nullopt;
        }
    }
    return QRect((*value)["x"].get<int>(), (*value)["y"].get<int>(), (*value)["width"].get<int>(),
                 (*value)["height"].get<int>());
}

} // namespace

// For a work area of 1920 by 1040 at 0,0 this gives x 1540 and y 40, which leaves 20 points
// between the 360-wide window and the right edge.
QRect firstAIPanelFrame(const QRect& workArea) {
    return QRect(workArea.x() + workArea.width() - 380, workArea.y() + 40, NativeAIPanelHost::kWindowWidth,
                 NativeAIPanelHost::kWindowHeight);
}

QRect firstAIPanelFrame(const QRect& workArea, const QRect& beneath, const std::vector<QRect>& controls) {
    constexpr int gap = 12;
    const QRect corner = firstAIPanelFrame(workArea);
    const int width = corner.width();
    // The height is capped before the clamp below, which needs its lower bound not to exceed its
    // upper one. With the cap, the highest allowed top is at least workArea.top().
    const int height = std::min(corner.height(), workArea.height());
    const int top = std::clamp(beneath.top(), workArea.top(), workArea.bottom() + 1 - height);
    // QRect::right() is the last column inside the rectangle, hence the + 1 below. With a work
    // area 1920 wide and a window covering columns 0 to 1199, 1199 + 12 + 360 = 1571 fits within
    // 1919, and the frame starts at 1212, leaving 12 free columns.
    if (beneath.right() + gap + width <= workArea.right()) {
        return QRect(beneath.right() + 1 + gap, top, width, height);
    }
    if (beneath.left() - gap - width >= workArea.left()) {
        return QRect(beneath.left() - gap - width, top, width, height);
    }
    const auto covered = [&controls](const QRect& frame) {
        return std::count_if(controls.begin(), controls.end(),
                             [&frame](const QRect& control) { return frame.intersects(control); });
    };
    QRect best(QPoint(std::min(corner.left(), workArea.right() + 1 - width), corner.top()), QSize(width, height));
    // Moves the corner spot up when the work area is short: at a height of 580 the top becomes 20
    // instead of 40, so the bottom edge stays inside.
    best.moveTop(std::min(best.top(), workArea.bottom() + 1 - height));
    auto fewest = covered(best);
    // Every spot on a 20-point grid, from the top-right corner leftwards and down.
    constexpr int step = 20;
    // The strict comparison keeps the earlier spot among equals, so the corner wins a tie, and the
    // search ends as soon as a spot covers nothing. For a 1920 by 1040 area it tries at most 79
    // columns by 25 rows, 1975 spots, each tested against the control frames.
    for (int y = workArea.top(); y + height <= workArea.bottom() + 1 && fewest > 0; y += step) {
        for (int x = workArea.right() + 1 - width; x >= workArea.left() && fewest > 0; x -= step) {
            const QRect frame(x, y, width, height);
            if (const auto count = covered(frame); count < fewest) {
                best = frame;
                fewest = count;
            }
        }
    }
    return best;
}

std::vector<QRect> controlFrames(const QWidget& window) {
    std::vector<QRect> frames;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // QScrollBar is a QAbstractSlider and would otherwise pass the slider test below, and
        // scroll areas take Tab focus by default. Skipping a scroll area does not skip the
        // controls inside it, because findChildren lists all descendants.
        if (!widget->isVisible() || widget->isWindow() || qobject_cast<const QAbstractScrollArea*>(widget) ||
            qobject_cast<const QScrollBar*>(widget)) {
            continue;
        }
        const bool control = qobject_cast<const QAbstractButton*>(widget) ||
                             qobject_cast<const QLineEdit*>(widget) ||
                             qobject_cast<const QAbstractSlider*>(widget) ||
                             (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        if (control) {
            frames.emplace_back(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        }
    }
    return frames;
}

// A partial overlap is enough: a 360-wide frame at x 1900 on a 1920-wide screen is kept with 20
// points showing, while one at x 3000 is refused if no other screen reaches it. The size limits
// are the same ones the floating window sets as its minimum.
std::optional<QRect> restoredAIPanelFrame(const std::optional<QRect>& saved, const std::vector<QRect>& screens) {
    if (!saved || saved->width() < NativeAIPanelHost::kWindowMinimumWidth ||
        saved->height() < NativeAIPanelHost::kWindowMinimumHeight) {
        return std::nullopt;
    }
    for (const QRect& screen : screens) {
        if (screen.intersects(*saved)) {
            return saved;
        }
    }
    return std::nullopt;
}

// The floating "Your AI" window: a tool window over the others that never takes the focus when shown;
// closing it tells the controller.
class NativeAIPanelHost::FloatingWindow final : public QWidget {
public:
    explicit FloatingWindow(NativeAIPanelHost& host)
        : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
        , host_(host) {
        setObjectName(QStringLiteral("studioAIPanelWindow"));
        setWindowTitle(QStringLiteral("Your AI"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setMinimumSize(kWindowMinimumWidth, kWindowMinimumHeight);
        resize(kWindowWidth, kWindowHeight);
        auto* fill = new QVBoxLayout(this);
        fill->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), NativePalette::windowBackground().resolve());
    }
    // The frame is saved before the controller hears of the closing. Closing merely hides the
    // window, as it is not set to delete itself on close, so window_ stays valid and showFloating
    // can use it again.
    void closeEvent(QCloseEvent* event) override {
        host_.saveFrame();
        QWidget::closeEvent(event);
        host_.controller_.windowWillClose();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        // Moves delivered while the window is hidden are not stored, so a frame that the code sets
        // before showing the window does not count as one the person chose. resizeEvent follows
        // the same rule.
        if (isVisible()) {
            host_.saveFrame();
        }
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (isVisible()) {
            host_.saveFrame();
        }
    }

private:
    NativeAIPanelHost& host_;
};

// self_ is a token for deferred callbacks: they hold it weakly and do nothing once the destructor
// has reset it. The content, launcher and card are made without a parent, so the destructor has to
// delete them wherever they are at that time.
NativeAIPanelHost::NativeAIPanelHost(NativeStudioAIPanel& controller, UserDefaults& defaults)
    : controller_(controller)
    , defaults_(defaults)
    , self_(std::make_shared<NativeAIPanelHost*>(this)) {
    content_ = new NativeAIPanelContent();
    launcher_ = new NativeAILauncher();
    card_ = new NativeSurface(NativeSurface::PaletteRole::fixed, aiLauncherFill(), 18, true, false);
    card_->setObjectName(QStringLiteral("studioAIPanelCard"));
    auto* cardFill = new QVBoxLayout(card_);
    cardFill->setContentsMargins(0, 0, 0, 0);
    card_->hide();
    beep = [] { QApplication::beep(); };

    // The callbacks capture the controller rather than this object, which relies on the controller
    // living longer than the host. setViews comes last, when the widgets it may reach are all in
    // place.
    NativeStudioAIPanel* panel = &controller_;
    content_->onSend = [panel](const std::string& text) { panel->sendMessage(text); };
    content_->onUndo = [panel] { panel->undoAIChanges(); };
    content_->onKeep = [panel] { panel->keepAIChanges(); };
    content_->onStyle = [panel](AIPanelStyle style) { panel->chooseStyle(style); };
    content_->onHide = [panel] { panel->hidePanel(); };
    content_->onEscape = [panel] { return panel->handleEscape(); };
    launcher_->onClick = [panel] { panel->launcherClicked(); };
    controller_.setViews(this);
}

NativeAIPanelHost::~NativeAIPanelHost() {
    // The token goes first, so that pending flushes and resize guards stop reaching this object,
    // and then the controller lets go of its views. The widgets may be nested, for example content
    // in the card, but the QPointers turn null when a parent takes a child with it, so nothing is
    // deleted twice.
    self_.reset();
    controller_.setViews(nullptr);
    delete content_;
    delete launcher_;
    delete card_;
    delete window_;
}

NativeAIPanelContent& NativeAIPanelHost::content() const {
    // Flushing first means the caller sees entries added in the current turn. For the same reason
    // the stream's state is mutable and flushStream is const.
    flushStream();
    return *content_;
}

NativeAILauncher& NativeAIPanelHost::launcher() const {
    return *launcher_;
}

NativeSurface& NativeAIPanelHost::card() const {
    return *card_;
}

NativeAIBubble* NativeAIPanelHost::bubble(std::size_t number) const {
    flushStream();
    const auto found = bubbles_.find(number);
    return found == bubbles_.end() ? nullptr : found->second.data();
}

// ---- Content

void NativeAIPanelHost::setName(const std::string& name, const std::string& initials) {
    content_->setName(QString::fromStdString(name), QString::fromStdString(initials));
}

void NativeAIPanelHost::setStatus(const std::string& text, AIPanelTone tone) {
    content_->setStatus(QString::fromStdString(text), tone);
}

void NativeAIPanelHost::setPulsing(bool pulsing) {
    content_->setPulsing(pulsing);
}

void NativeAIPanelHost::renderPlan(const std::vector<AIPlanStep>& plan) {
    content_->renderPlan(plan);
}

// The stream's entries are made at the end of the turn that added them, and only the newest 80 of a
// burst: a thousand activities in one turn make eighty views, not a thousand.
bool NativeAIPanelHost::hasGroup() const {
    if (currentPending_ != nullptr) {
        return true;
    }
    // This is the test flushStream uses for the shown group. Once kAIStreamEntries entries are
    // waiting, lines kept for that group are discarded at the flush, so it no longer counts as an
    // open one.
    return content_->group() != nullptr && pending_.size() < kAIStreamEntries;
}

// Beginning a group folds the one before it. With A on screen, beginning B and then C in one turn
// sets foldShownGroup_ for A and collapsed on B, and C stays open after the flush.
void NativeAIPanelHost::beginGroup(const std::string& title) {
    if (currentPending_ != nullptr) {
        currentPending_->collapsed = true;
    } else {
        foldShownGroup_ = true;
    }
    pending_.push_back({PendingEntry::Kind::group, title, {}, 0, {}, 0, false, {}});
    // The pointer stays valid while other entries are added at the back or removed from the front,
    // because a deque keeps references to its remaining elements. It has to be cleared when its
    // own entry goes, which trimPending and flushStream do.
    currentPending_ = &pending_.back();
    trimPending();
}

void NativeAIPanelHost::addLine(const std::string& text, bool ok) {
    // Cards and bubbles do not end a group: a line added after a card still goes to the group
    // begun before it. With neither a pending nor a shown group, the line is dropped.
    if (currentPending_ != nullptr) {
        keepLine(currentPending_->lines, currentPending_->dropped, text, ok);
    } else if (content_->group() != nullptr) {
        keepLine(shownGroupLines_, shownGroupDropped_, text, ok);
    }
    scheduleFlush();
}

void NativeAIPanelHost::keepLine(std::deque<std::pair<std::string, bool>>& lines, std::size_t& dropped,
                                 const std::string& text, bool ok) {
    lines.emplace_back(text, ok);
    // Keeps the newest kShownLines lines and counts the others. Three lines over the limit remove
    // the three oldest and raise dropped by 3; the flush passes that count to the group through
    // addHiddenLines.
    while (lines.size() > static_cast<std::size_t>(NativeAIActionGroup::kShownLines)) {
        lines.pop_front();
        ++dropped;
    }
}

void NativeAIPanelHost::appendSoundCard(const std::string& title, std::function<void()> play) {
    pending_.push_back({PendingEntry::Kind::card, title, std::move(play), 0, {}, 0, false, {}});
    trimPending();
}

std::size_t NativeAIPanelHost::appendBubble(const std::string& text) {
    // The number is given out before the widget exists and is not reused. It leads to a widget
    // after the flush, or to none if the entry was trimmed or has left the stream.
    const std::size_t number = nextBubble_++;
    pending_.push_back({PendingEntry::Kind::bubble, text, {}, number, {}, 0, false, {}});
    trimPending();
    return number;
}

void NativeAIPanelHost::trimPending() {
    while (pending_.size() > kAIStreamEntries) {
        // Without this the pointer would refer to a removed entry. Lines that follow can then only
        // reach the shown group's list, which the flush discards because pending_ is full.
        if (currentPending_ == &pending_.front()) {
            currentPending_ = nullptr;
        }
        pending_.pop_front();
    }
    scheduleFlush();
}

void NativeAIPanelHost::scheduleFlush() {
    // One timer serves all entries added before it fires. Using the content as the timer's context
    // cancels the call if that widget is deleted, and the weak token covers the end of this
    // object.
    if (flushScheduled_) {
        return;
    }
    flushScheduled_ = true;
    std::weak_ptr<NativeAIPanelHost*> weak = self_;
    QTimer::singleShot(0, content_.data(), [weak] {
        if (const auto self = weak.lock()) {
            (*self)->flushStream();
        }
    });
}

void NativeAIPanelHost::flushStream() const {
    flushScheduled_ = false;
    // The shown group is fetched and given its waiting lines before the loop below, because
    // beginGroup there makes content_->group() return a newer group.
    NativeAIActionGroup* shown = content_->group();
    const bool shownGroupStays = pending_.size() < kAIStreamEntries;
    if (shown != nullptr && shownGroupStays) {
        shown->addHiddenLines(shownGroupDropped_);
        for (const auto& [text, ok] : shownGroupLines_) {
            shown->addLine(QString::fromStdString(text), ok);
        }
    }
    if (shown != nullptr && foldShownGroup_ && !pending_.empty()) {
        shown->setCollapsed(true);
        shown->refreshHeader();
    }
    shownGroupLines_.clear();
    shownGroupDropped_ = 0;
    foldShownGroup_ = false;
    for (PendingEntry& entry : pending_) {
        switch (entry.kind) {
        case PendingEntry::Kind::group: {
            content_->beginGroup(QString::fromStdString(entry.title));
            NativeAIActionGroup* group = content_->group();
            group->addHiddenLines(entry.dropped);
            for (const auto& [text, ok] : entry.lines) {
                group->addLine(QString::fromStdString(text), ok);
            }
            if (entry.collapsed) {
                group->setCollapsed(true);
                group->refreshHeader();
            }
            break;
        }
        case PendingEntry::Kind::card:
            content_->appendToStream(
                new NativeAISoundCard(QString::fromStdString(entry.title), std::move(entry.play)));
            break;
        case PendingEntry::Kind::bubble: {
            auto* bubble = new NativeAIBubble(QString::fromStdString(entry.title));
            // The detail is set before the bubble joins the stream. bubbles_ holds it as a
            // QPointer, so the entry turns null when the stream deletes the widget and is erased
            // at the end of the flush.
            bubble->setDetail(QString::fromStdString(entry.detail));
            content_->appendToStream(bubble);
            bubbles_[entry.number] = bubble;
            break;
        }
        }
    }
    // currentPending_ points into pending_, so both are reset together. From here on the last
    // group made is the shown one, and later lines collect in shownGroupLines_ until the next
    // flush.
    pending_.clear();
    currentPending_ = nullptr;
    // Bubbles the stream let go of are forgotten.
    std::erase_if(bubbles_, [](const auto& kept) { return kept.second.isNull(); });
}

void NativeAIPanelHost::setBubbleDetail(std::size_t number, const std::string& detail) {
    // bubble() flushes first, so a bubble appended in this same turn already has a widget to take
    // the detail. A number whose bubble has left the stream has no effect.
    if (NativeAIBubble* shown = bubble(number)) {
        shown->setDetail(QString::fromStdString(detail));
        return;
    }
    for (PendingEntry& entry : pending_) {
        if (entry.kind == PendingEntry::Kind::bubble && entry.number == number) {
            entry.detail = detail;
        }
    }
}

void NativeAIPanelHost::showQuestion(const std::string& question, const std::vector<std::string>& choices,
                                     std::function<void(const std::string&)> pick) {
    content_->showQuestion(QString::fromStdString(question), choices, std::move(pick));
}

void NativeAIPanelHost::closeQuestion() {
    content_->closeQuestion();
}

bool NativeAIPanelHost::questionOpen() const {
    return content_->questionOpen();
}

void NativeAIPanelHost::scrollToEnd() {
    content_->scrollToEnd();
}

void NativeAIPanelHost::setStyleCurrent(AIPanelStyle style) {
    content_->setStyleCurrent(style);
}

void NativeAIPanelHost::setDecisionVisible(bool visible) {
    content_->setDecisionVisible(visible);
}

void NativeAIPanelHost::alert() {
    callStored(beep);
}

// ---- Launcher

void NativeAIPanelHost::setLauncherInitials(const std::string& initials) {
    launcher_->setInitials(QString::fromStdString(initials));
}

void NativeAIPanelHost::setLauncherWorking(bool working) {
    launcher_->setWorking(working);
}

void NativeAIPanelHost::setLauncherAttention(bool attention) {
    launcher_->setAttention(attention);
}

void NativeAIPanelHost::setLauncherOpen(bool open) {
    launcher_->setOpen(open);
}

void NativeAIPanelHost::focusLauncher() {
    if (launcher_->parentWidget() != nullptr) {
        launcher_->setFocus(Qt::OtherFocusReason);
    }
}

// ---- Hosts

void NativeAIPanelHost::guard(QWidget& host) {
    // One guard per host is enough, even when a widget is lent twice or serves as both dock and
    // overlay. A second one would place the card twice on each resize.
    if (host.findChild<HostGuard*>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    // Copies of the QPointers go into the guard, which belongs to the host and may outlive this
    // object. Deleted views then read as null, and the weak token stops the resize callback.
    const QPointer<QWidget> views[] = {content_.data(), launcher_.data(), card_.data()};
    std::weak_ptr<NativeAIPanelHost*> weak = self_;
    new HostGuard(
        host, [views] { return std::vector<QWidget*>{views[0].data(), views[1].data(), views[2].data()}; },
        [weak] {
            if (const auto self = weak.lock()) {
                (*self)->placeCard();
            }
        });
}

void NativeAIPanelHost::setDockHost(QWidget* host, std::function<void(bool)> showDock) {
    dockHost_ = host;
    showDock_ = std::move(showDock);
    if (host != nullptr) {
        guard(*host);
    }
}

void NativeAIPanelHost::setOverlayHost(QWidget* host) {
    // The launcher and card leave the old host at once but do not enter the new one here; that
    // waits for installLauncher and openCard. If the old host has been destroyed, overlayHost_ is
    // already null and its guard has removed them.
    if (overlayHost_ && overlayHost_ != host) {
        removeLauncherAndCard();
    }
    overlayHost_ = host;
    if (host != nullptr) {
        guard(*host);
    }
}

void NativeAIPanelHost::install(QWidget& host, QWidget& view) {
    if (view.parentWidget() == &host) {
        return;
    }
    // Changing the parent hides a widget in Qt, so the show() at the end is needed. A host without
    // a layout gets one with no margins; under a layout of another kind the view is a plain child
    // that this method does not size.
    view.setParent(&host);
    if (auto* fill = qobject_cast<QVBoxLayout*>(host.layout())) {
        fill->addWidget(&view);
    } else if (host.layout() == nullptr) {
        auto* made = new QVBoxLayout(&host);
        made->setContentsMargins(0, 0, 0, 0);
        made->addWidget(&view);
    }
    view.show();
}

void NativeAIPanelHost::showDock(bool shown) {
    // The hook belongs to the page that lent the dock: nothing to show once the dock is gone.
    if (showDock_ && dockHost_) {
        showDock_(shown);
    }
}

void NativeAIPanelHost::showFloating() {
    removeLauncherAndCard();
    // The window is made once, and its frame is chosen only then: the saved frame if it is usable,
    // else a spot beside or over the window in use, else the corner of the primary screen. Later
    // calls keep the geometry it has.
    if (!window_) {
        auto* made = new FloatingWindow(*this);
        window_ = made;
        std::vector<QRect> screens;
        for (QScreen* screen : QGuiApplication::screens()) {
            screens.push_back(screen->availableGeometry());
        }
        const auto saved = restoredAIPanelFrame(frameFromJson(defaults_.value(kFrameKey)), screens);
        if (saved) {
            made->setGeometry(*saved);
        } else if (QWidget* beneath = windowBeneath(); beneath != nullptr && beneath->screen() != nullptr) {
            made->setGeometry(firstAIPanelFrame(beneath->screen()->availableGeometry(), beneath->frameGeometry(),
                                                controlFrames(*beneath)));
        } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
            made->setGeometry(firstAIPanelFrame(primary->availableGeometry()));
        }
    }
    install(*window_, *content_);
    window_->show();
    window_->raise();
}

QWidget* NativeAIPanelHost::windowBeneath() const {
    // The window the person works in: the active one, else the one holding the Studio page's hosts,
    // else the largest window that shows.
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active != window_.data() && active->isVisible()) {
        return active;
    }
    for (const QPointer<QWidget>& host : {overlayHost_, dockHost_}) {
        if (host && host->window()->isVisible()) {
            return host->window();
        }
    }
    QWidget* largest = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Tooltips are top-level widgets too and are left out by class name. Size is compared by
        // area, so 1200 by 800 (960000) beats 900 by 900 (810000); a tie keeps the first found,
        // and null means that no window shows.
        if (top != window_.data() && top->isVisible() && !top->inherits("QTipLabel") &&
            (largest == nullptr || top->width() * top->height() > largest->width() * largest->height())) {
            largest = top;
        }
    }
    return largest;
}

void NativeAIPanelHost::hideFloating() {
    if (window_ && window_->isVisible()) {
        saveFrame();
        window_->hide();
    }
}

// Having no parent is what marks the launcher and card as removed, and the other methods test for
// it. Content inside the card stays there until install moves it elsewhere.
void NativeAIPanelHost::removeLauncherAndCard() {
    if (launcher_->parentWidget() != nullptr) {
        launcher_->hide();
        launcher_->setParent(nullptr);
    }
    if (card_->parentWidget() != nullptr) {
        card_->hide();
        card_->setParent(nullptr);
    }
}

void NativeAIPanelHost::installLauncher() {
    if (!overlayHost_ || launcher_->parentWidget() == overlayHost_) {
        return;
    }
    launcher_->setParent(overlayHost_);
    launcher_->show();
    launcher_->raise();
    // placeCard moves the launcher only when it is already a child of the overlay host, so it has
    // to come after setParent.
    placeCard();
}

void NativeAIPanelHost::installInDock() {
    if (dockHost_) {
        install(*dockHost_, *content_);
    }
}

void NativeAIPanelHost::placeCard() {
    QWidget* host = overlayHost_;
    if (host == nullptr) {
        return;
    }
    if (launcher_->parentWidget() == host) {
        launcher_->move(host->width() - kLauncherInset - NativeAILauncher::kSize,
                        host->height() - kLauncherInset - NativeAILauncher::kSize);
        launcher_->raise();
    }
    if (card_->parentWidget() == host) {
        // The card ends 12 points above the launcher and stays at least 16 below the host's top.
        // With the launcher at y 640, bottom is 628 and the full 560 fits, so the top is 68. At y
        // 400, bottom is 388 and the height shrinks to 372. At y 20 the result would be -8, which
        // max turns into 0.
        const int bottom = launcher_->y() - kCardGap;
        const int height = std::max(0, std::min(kWindowHeight, bottom - kCardTopInset));
        const int right = launcher_->x() + launcher_->width();
        card_->setGeometry(right - kWindowWidth, bottom - height, kWindowWidth, height);
    }
}

void NativeAIPanelHost::openCard(bool animated) {
    QWidget* host = overlayHost_;
    if (host == nullptr) {
        return;
    }
    // Clearing the flag makes the end handler of a fold still in progress return early, so it does
    // not hide the card that is being opened.
    cardFolding_ = false;
    if (card_->parentWidget() != host) {
        card_->setBorderColour(NativePalette::hairline());
        card_->setParent(host);
    }
    if (content_->parentWidget() != card_) {
        install(*card_, *content_);
    }
    placeCard();
    card_->show();
    card_->raise();
    // raise() has just put the card above its siblings, so the launcher is raised again to stay on
    // top.
    launcher_->raise();
    QGraphicsOpacityEffect& effect = cardEffect(*card_);
    const NativeMotionPolicy policy = NativeMotionPolicy::resolve(host, NativeMotionKind::reveal);
    if (!animated || policy.mode != NativeMotionPolicy::Mode::full) {
        // The opacity is set even without motion, because an interrupted fold may have left the
        // card partly transparent.
        effect.setOpacity(1);
        return;
    }
    // Read after placeCard, so this is the final place. A card that belongs at y 68 slides up from
    // 80 while it fades in. The group is a child of the card, so it cannot outlive the widget it
    // animates.
    const QRect frame = card_->geometry();
    auto* group = new QParallelAnimationGroup(card_);
    auto* fade = new QPropertyAnimation(&effect, "opacity", group);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(300);
    fade->setEasingCurve(motionCurve(false));
    auto* slide = new QPropertyAnimation(card_.data(), "geometry", group);
    slide->setStartValue(frame.translated(0, 12));
    slide->setEndValue(frame);
    slide->setDuration(300);
    slide->setEasingCurve(motionCurve(false));
    group->addAnimation(fade);
    group->addAnimation(slide);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void NativeAIPanelHost::foldCard(bool animated) {
    if (card_->parentWidget() == nullptr || card_->isHidden()) {
        return;
    }
    const NativeMotionPolicy policy = NativeMotionPolicy::resolve(card_, NativeMotionKind::exit);
    if (!animated || policy.mode != NativeMotionPolicy::Mode::full) {
        card_->hide();
        return;
    }
    cardFolding_ = true;
    const QRect frame = card_->geometry();
    QGraphicsOpacityEffect& effect = cardEffect(*card_);
    auto* group = new QParallelAnimationGroup(card_);
    auto* fade = new QPropertyAnimation(&effect, "opacity", group);
    // Starts from the present opacity rather than 1, so folding a card that is still fading in
    // does not make it flash.
    fade->setStartValue(cardOpacity(*card_));
    fade->setEndValue(0.0);
    fade->setDuration(160);
    fade->setEasingCurve(motionCurve(true));
    auto* slide = new QPropertyAnimation(card_.data(), "geometry", group);
    slide->setStartValue(frame);
    slide->setEndValue(frame.translated(0, 12));
    slide->setDuration(160);
    slide->setEasingCurve(motionCurve(true));
    group->addAnimation(fade);
    group->addAnimation(slide);
    QPointer<NativeSurface> card = card_;
    // The card is the connection's context, and the destructor deletes it, so the captured this is
    // not used after the host is gone.
    QObject::connect(group, &QAbstractAnimation::finished, card_.data(), [this, card, frame] {
        // Opened again while folding: the card stays.
        if (!card || !cardFolding_ || controller_.expanded()) {
            return;
        }
        // Geometry and opacity are put back only after hiding, so the person does not see the card
        // jump up the 12 points it slid, and the next opening finds it fully opaque.
        cardFolding_ = false;
        card->hide();
        card->setGeometry(frame);
        cardEffect(*card).setOpacity(1);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Stores geometry(), the area without the window's title bar, which is what setGeometry expects
// when the frame is restored. The keys and integer values must stay in step with frameFromJson, or
// the saved frame is ignored.
void NativeAIPanelHost::saveFrame() {
    if (window_) {
        const QRect frame = window_->geometry();
        defaults_.set(kFrameKey,
                      {{"x", frame.x()}, {"y", frame.y()}, {"width", frame.width()}, {"height", frame.height()}});
    }
}

} // namespace zav
