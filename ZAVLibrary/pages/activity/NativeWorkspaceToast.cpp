/*
 * Keeps a stack of message cards, newest first, and drives their layout, countdown and removal.
 * show inserts a card, lays out the stack and starts a repeating tick; the tick wears down the
 * front card and passes it to dismiss, which also serves the close button and withdraw.
 * layoutCards is the one place that computes slots_, and both the animation targets and the
 * pointer mask come from it. Delayed work runs on the queue and holds a weak reference to alive_,
 * so it checks that the layer still exists before touching it.
 */
#include "pages/activity/NativeWorkspaceToast.h"

#include "controls/motion/NativeMotionPolicy.h"
#include "design/SystemAccessibility.h"
#include "pages/activity/NativeToastCard.h"

#include <QAccessible>
#include <QApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QRegion>

#include <algorithm>

namespace zav {

NativeWorkspaceToast::NativeWorkspaceToast(MainQueue& queue, QWidget* parent) : QWidget(parent), queue_(queue) {
    setObjectName(QStringLiteral("workspaceToast"));
    setAccessibleName(QStringLiteral("Messages"));
    setAttribute(Qt::WA_TranslucentBackground);
    QWidget::hide();
}

NativeWorkspaceToast::~NativeWorkspaceToast() {
    // The handles stop what is still scheduled. A callback sent with post has no handle, so there
    // the expired alive_ token is the only guard.
    stopTick();
    collapseTask_.cancel();
    hideTask_.cancel();
}

// Before the layer has been given a size, cards are measured at 360 instead of 0.
int NativeWorkspaceToast::cardWidth() const { return width() > 0 ? width() : kDefaultWidth; }

// A null card is allowed and clears entries whose widget is already gone. That also lets the
// trimming loop in show make progress when the last entry is null.
void NativeWorkspaceToast::removeCardNow(NativeToastCard* card) {
    cards_.erase(std::remove(cards_.begin(), cards_.end(), card), cards_.end());
    if (card) {
        card->hide();
        card->deleteLater();
    }
}

void NativeWorkspaceToast::show(const NativeActivityCenter::Notice& notice) {
    const auto same = [&](const auto& match) {
        return std::find_if(cards_.begin(), cards_.end(), [&](const QPointer<NativeToastCard>& card) {
            return card && match(card->notice());
        });
    };
    // A notice already on screen keeps its card and its remaining time. One with a new id but the
    // same message replaces the old card instead, so the text appears once, in front and with a
    // fresh countdown.
    if (same([&](const auto& shown) { return shown.id == notice.id; }) != cards_.end()) {
        return;
    }
    if (const auto repeated = same([&](const auto& shown) { return shown.message == notice.message; });
        repeated != cards_.end()) {
        removeCardNow(*repeated);
    }
    if (cards_.empty()) {
        // Taken only when the first card appears, so dismissing the last one can hand the keyboard
        // focus back to where it was before the stack.
        returnFocus_ = window() ? window()->focusWidget() : nullptr;
    }
    auto* card = new NativeToastCard(notice, this);
    QPointer<NativeWorkspaceToast> self(this);
    QPointer<NativeToastCard> weakCard(card);
    card->onClose = [self, weakCard] {
        if (self && weakCard) {
            self->dismiss(weakCard);
        }
    };
    card->onHover = [self](bool inside) {
        if (self) {
            self->hoverChanged(inside);
        }
    };
    cards_.insert(cards_.begin(), card);
    // A fourth card pushes out the oldest, at the back, without an exit animation.
    while (cards_.size() > static_cast<std::size_t>(kMaximumCards)) {
        removeCardNow(cards_.back());
    }
    hideTask_.cancel();
    // Qualified because show in this class takes a notice and hides the QWidget function of that
    // name.
    QWidget::show();
    const int width = cardWidth();
    // The move animation sets only an end value, so it starts from this geometry: the card slides
    // down 10 into its slot at 0. It has to be set before layoutCards.
    card->setGeometry(0, -10, width, card->fittingHeight(width));
    card->setContentOpacity(1);
    card->show();
    layoutCards(true);
    const QString message = QString::fromStdString(notice.message);
    if (announce) {
        announce(message);
    } else if (QAccessible::isActive()) {
        QAccessibleEvent event(card, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
    startTick();
}

void NativeWorkspaceToast::layoutCards(bool animated) {
    // Entries of deleted cards go first, so the dereferences below are valid and slots_ keeps the
    // same indices as cards_.
    cards_.erase(std::remove(cards_.begin(), cards_.end(), nullptr), cards_.end());
    const int width = cardWidth();
    const int frontHeight = cards_.empty() ? 0 : cards_.front()->fittingHeight(width);
    slots_.clear();
    int y = 0;
    for (std::size_t index = 0; index < cards_.size(); ++index) {
        NativeToastCard& card = *cards_[index];
        if (index == 0 || expanded_) {
            const int height = card.fittingHeight(width);
            slots_.emplace_back(0, y, width, height);
            card.setContentOpacity(1);
            y += height + 8;
        } else {
            const int step = static_cast<int>(index);
            // With a width of 360 and a front card 60 high, the second card gets (10, 8, 340, 60)
            // and the third (20, 16, 320, 60). Each plate thus shows 8 below the one before it,
            // whatever its own text height.
            slots_.emplace_back(10 * step, 8 * step, width - 20 * step, frontHeight);
            card.setContentOpacity(0);
        }
    }
    // Raised from back to front, so the newest card ends on top.
    for (auto card = cards_.rbegin(); card != cards_.rend(); ++card) {
        (*card)->raise();
    }
    // An earlier group still running would go on writing old positions over the new ones.
    if (animation_) {
        animation_->stop();
        animation_.reset();
    }
    const NativeMotionPolicy policy = NativeMotionPolicy::resolve(this, NativeMotionKind::layout);
    if (animated && policy.mode == NativeMotionPolicy::Mode::full) {
        animation_ = std::make_unique<QParallelAnimationGroup>();
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1, 1));
        for (std::size_t index = 0; index < cards_.size(); ++index) {
            auto* move = new QPropertyAnimation(cards_[index], "geometry");
            move->setDuration(expanded_ ? 300 : 160);
            move->setEasingCurve(curve);
            move->setEndValue(slots_[index]);
            animation_->addAnimation(move);
        }
        animation_->start();
    } else {
        for (std::size_t index = 0; index < cards_.size(); ++index) {
            cards_[index]->setGeometry(slots_[index]);
        }
    }
    // The mask follows the final slots, not the moving cards, so the clickable area changes at
    // once while the animation runs.
    updateMask();
}

void NativeWorkspaceToast::updateMask() {
    // Only the cards take the pointer: clicks around and between them reach the workspace below.
    QRegion region;
    for (const QRect& slot : slots_) {
        region += slot;
    }
    // Qt treats an empty mask as no mask, which would let the whole layer take the pointer; a
    // single pixel avoids that.
    if (region.isEmpty()) {
        region = QRegion(0, 0, 1, 1);
    }
    setMask(region);
}

bool NativeWorkspaceToast::countdownPaused() const {
    const QWidget* top = window();
    // Focus on the layer or in a card holds the countdown, so a card does not vanish while its
    // close button is in keyboard use.
    if (QWidget* focus = top ? top->focusWidget() : nullptr; focus && (focus == this || isAncestorOf(focus))) {
        return true;
    }
    // A screen reader, not any accessibility client on the bus: those run on many desktops all the time.
    const bool reading =
        screenReaderRunning ? screenReaderRunning() : SystemAccessibility::shared().screenReaderRunning();
    return hovering_ > 0 || !top || !top->isActiveWindow() || reading;
}

void NativeWorkspaceToast::tick() {
    cards_.erase(std::remove(cards_.begin(), cards_.end(), nullptr), cards_.end());
    if (cards_.empty() || countdownPaused()) {
        return;
    }
    NativeToastCard* front = cards_.front();
    // Only time that is not paused counts: a front card with 5 s left goes after 20 such ticks.
    // The timer itself keeps running during a pause.
    front->setRemaining(front->remaining() - kTick);
    if (front->remaining() <= 0) {
        dismiss(front);
    }
}

void NativeWorkspaceToast::dismiss(NativeToastCard* card) {
    const auto found = std::find(cards_.begin(), cards_.end(), card);
    // A card that is already leaving is no longer in cards_, so a second click on its close button
    // does nothing.
    if (!card || found == cards_.end()) {
        return;
    }
    const bool wasFront = found == cards_.begin();
    QWidget* top = window();
    if (QWidget* focus = top ? top->focusWidget() : nullptr; focus && card->isAncestorOf(focus)) {
        // With other cards left the focus is dropped, not passed on, since focus inside a card
        // would hold the countdown. Only the last card returns it to the widget remembered in
        // show.
        if (cards_.size() > 1) {
            focus->clearFocus();
        } else if (returnFocus_) {
            returnFocus_->setFocus(Qt::OtherFocusReason);
        } else {
            focus->clearFocus();
        }
    }
    cards_.erase(found);
    // The next card comes forward with at least 3 s: one with 1.5 s left gets 3, one with 4 s
    // keeps 4.
    if (wasFront && !cards_.empty() && cards_.front()->remaining() < 3) {
        cards_.front()->setRemaining(3);
    }
    const NativeMotionPolicy policy = NativeMotionPolicy::resolve(this, NativeMotionKind::exit);
    if (policy.mode == NativeMotionPolicy::Mode::full) {
        // The card has already left cards_, so a new layout does not disturb its exit. The
        // animation belongs to the card and deletes it at the end.
        auto* lift = new QPropertyAnimation(card, "geometry", card);
        lift->setDuration(motionMilliseconds(policy.duration));
        lift->setEasingCurve(motionCurve(true));
        lift->setEndValue(card->geometry().translated(0, -8));
        QPointer<NativeToastCard> gone(card);
        QObject::connect(lift, &QPropertyAnimation::finished, card, [gone] {
            if (gone) {
                gone->hide();
                gone->deleteLater();
            }
        });
        lift->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        card->hide();
        card->deleteLater();
    }
    if (!cards_.empty()) {
        layoutCards(true);
        return;
    }
    // The last card can disappear under the pointer, so the hover count starts from zero for the
    // next notice.
    hovering_ = 0;
    expanded_ = false;
    stopTick();
    std::weak_ptr<int> alive = alive_;
    // The check for cards matters when a new notice arrives between scheduling and running; the
    // layer then stays visible.
    const auto hideNow = [this, alive] {
        if (alive.lock() && cards_.empty()) {
            QWidget::hide();
        }
    };
    if (policy.mode == NativeMotionPolicy::Mode::immediate) {
        queue_.post(hideNow);
    } else {
        // Hiding the layer hides its children too, so it waits until the exit animation has had
        // its time.
        hideTask_ = queue_.after(MainQueue::Seconds(policy.duration), hideNow);
    }
}

void NativeWorkspaceToast::withdraw(const std::string& noticeID) {
    const auto found = std::find_if(cards_.begin(), cards_.end(), [&](const QPointer<NativeToastCard>& card) {
        return card && card->notice().id == noticeID;
    });
    if (found != cards_.end()) {
        dismiss(*found);
    }
}

void NativeWorkspaceToast::hoverChanged(bool inside) {
    // Clamped at 0 because a departing card can still report a leave after dismiss has reset the
    // count.
    hovering_ = std::max(0, hovering_ + (inside ? 1 : -1));
    collapseTask_.cancel();
    if (hovering_ > 0) {
        if (!expanded_ && cards_.size() >= 2) {
            expanded_ = true;
            layoutCards(true);
        }
        return;
    }
    std::weak_ptr<int> alive = alive_;
    // The delay bridges the gap of 8 between spread cards: entering the next one cancels this task
    // before the column collapses.
    collapseTask_ = queue_.after(MainQueue::Seconds(0.15), [this, alive] {
        if (alive.lock() && hovering_ == 0 && expanded_) {
            expanded_ = false;
            layoutCards(true);
        }
    });
}

void NativeWorkspaceToast::removeAll() {
    stopTick();
    collapseTask_.cancel();
    // The group is stopped before its target cards are handed over for deletion.
    if (animation_) {
        animation_->stop();
        animation_.reset();
    }
    for (const auto& card : cards_) {
        if (card) {
            card->hide();
            card->deleteLater();
        }
    }
    cards_.clear();
    slots_.clear();
    hovering_ = 0;
    expanded_ = false;
    QWidget::hide();
}

void NativeWorkspaceToast::startTick() {
    // A running timer is kept, so a further notice does not restart the current quarter second. An
    // empty handle, as stopTick leaves it, has to count as cancelled here.
    if (!timer_.isCancelled()) {
        return;
    }
    std::weak_ptr<int> alive = alive_;
    timer_ = queue_.every(MainQueue::Seconds(kTick), [this, alive] {
        if (alive.lock()) {
            tick();
        }
    });
}

void NativeWorkspaceToast::stopTick() {
    timer_.cancel();
    timer_ = {};
}

void NativeWorkspaceToast::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Slots depend on the width alone, so a change of height moves nothing. The cards are placed
    // without animation to keep up with a window being resized.
    if (!cards_.empty() && !expanded_ && cards_.front() && std::abs(cards_.front()->width() - width()) > 0) {
        layoutCards(false);
    }
}

bool NativeWorkspaceToast::event(QEvent* event) {
    // Taken out of its window: nothing stays behind to count down.
    if (event->type() == QEvent::ParentChange && !parentWidget()) {
        removeAll();
    }
    return QWidget::event(event);
}

} // namespace zav
