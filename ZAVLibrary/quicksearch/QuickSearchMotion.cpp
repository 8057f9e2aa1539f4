/*
 * Runs the window's fade and the card's drop as one animation group, so that a new motion can take
 * over from a half-finished one. animateIn() and animateOut() both call start(), which stops the
 * old group and builds the next; they then connect its end and start it. running_ names the
 * current group, and the end handlers compare against it before acting.
 */
#include "quicksearch/QuickSearchMotion.h"

#include "controls/motion/NativeMotionPolicy.h"
#include "design/SystemAccessibility.h"
#include "platform/StoredCallback.h"
#include "quicksearch/NativeQuickSearchPanel.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>
#include <utility>

namespace zav {

namespace QuickSearchMotion {

// A card time of 0 makes start() build no card animation and keeps animateIn() from lowering the
// card first.
Motion opening(bool reduceMotion) {
    return reduceMotion ? Motion{0.1, 0} : Motion{0.18, 0.25};
}

Motion closing(bool reduceMotion) {
    return reduceMotion ? Motion{0.1, 0} : Motion{0.15, 0.15};
}

} // namespace QuickSearchMotion

namespace {

int milliseconds(double seconds) {
    return static_cast<int>(std::lround(seconds * 1000));
}

} // namespace

// The halo is held by reference and written at each step of the card, so it must outlive a running
// motion.
NativeQuickSearchMotion::NativeQuickSearchMotion(QWidget& panel, NativeQuickHalo& halo)
    : panel_(panel)
    , halo_(halo) {}

NativeQuickSearchMotion::~NativeQuickSearchMotion() {
    stop();
}

bool NativeQuickSearchMotion::isRunning() const {
    return running_ != nullptr;
}

void NativeQuickSearchMotion::stop() {
    if (running_) {
        QParallelAnimationGroup* group = running_;
        // Cleared before stopping, so that an end handler triggered by stop() no longer finds its
        // group current and does nothing.
        running_ = nullptr;
        group->stop();
        group->deleteLater();
    }
}

QParallelAnimationGroup* NativeQuickSearchMotion::start(double opacity, double fadeSeconds, double drop,
                                                        double cardSeconds, bool exiting) {
    stop();
    auto* group = new QParallelAnimationGroup(this);
    // No start value is set, so Qt takes the window's opacity at the start; a reversed fade goes
    // on without a jump.
    auto* fade = new QPropertyAnimation(&panel_, "windowOpacity", group);
    fade->setEndValue(opacity);
    fade->setDuration(milliseconds(fadeSeconds));
    fade->setEasingCurve(motionCurve(exiting));
    group->addAnimation(fade);
    if (cardSeconds > 0) {
        auto* card = new QVariantAnimation(group);
        card->setStartValue(halo_.cardDrop());
        card->setEndValue(drop);
        card->setDuration(milliseconds(cardSeconds));
        // Opening settles on the entry curve; closing sinks easing in.
        card->setEasingCurve(motionCurve(exiting));
        connect(card, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { halo_.setCardDrop(value.toDouble()); });
        group->addAnimation(card);
    } else {
        // Without card motion the card goes straight to its place, even when a stopped motion left
        // it partly lowered.
        halo_.setCardDrop(0);
    }
    running_ = group;
    return group;
}

void NativeQuickSearchMotion::animateIn() {
    const bool reduceMotion = SystemAccessibility::shared().reduceMotion();
    const QuickSearchMotion::Motion motion = QuickSearchMotion::opening(reduceMotion);
    // Must come before start(), which reads the drop as the card's start value. A close still
    // running keeps its partial drop.
    if (motion.card > 0 && !isRunning() && halo_.cardDrop() == 0) {
        halo_.setCardDrop(QuickSearchMotion::kCardDrop);
    }
    QParallelAnimationGroup* group = start(1.0, motion.fade, 0, motion.card, false);
    connect(group, &QAbstractAnimation::finished, this, [this, group] {
        if (running_ == group) {
            running_ = nullptr;
            group->deleteLater();
        }
    });
    group->start();
}

// The callback is dropped with its group when stop(), an opening or another close replaces this
// one.
void NativeQuickSearchMotion::animateOut(std::function<void()> finished) {
    const bool reduceMotion = SystemAccessibility::shared().reduceMotion();
    const QuickSearchMotion::Motion motion = QuickSearchMotion::closing(reduceMotion);
    QParallelAnimationGroup* group = start(0.0, motion.fade, QuickSearchMotion::kCardDrop, motion.card, true);
    connect(group, &QAbstractAnimation::finished, this, [this, group, finished = std::move(finished)] {
        if (running_ != group) {
            return;
        }
        // Cleared before the callback, which therefore sees no motion running and may begin a new
        // one; nothing here is touched after it.
        running_ = nullptr;
        group->deleteLater();
        callStored(finished);
    });
    group->start();
}

} // namespace zav
