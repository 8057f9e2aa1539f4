/*
 * Animates a layout change by letting the widgets take their final geometry at once while what is
 * drawn catches up. `animateLayoutChange` records where the views of a subtree are drawn, runs the
 * change, lays out again and compares: a view that was hidden gets a growing mask, one that moved
 * gets a translation animation, one that was resized may get a drawn size that lags behind.
 * Running size morphs and masks are child objects of their view, found again through dynamic
 * properties, so a change in mid-flight goes on from what is on screen. Short of full motion the
 * container crossfades instead.
 */
#include "controls/motion/LayoutMorph.h"

#include "controls/motion/LayerAnimations.h"
#include "controls/motion/NativeLayer.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/NativeSurface.h"
#include "platform/StoredCallback.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegion>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace zav {

namespace {

const char* const kBoundsMorphProperty = "zavLayoutBoundsMorph";
const char* const kRevealProperty = "zavLayoutReveal";
const QString kRevealFadeKey = QStringLiteral("nativeLayoutRevealPath");

// Null when the property is unset or holds another type. The property keeps a plain pointer, so a
// helper has to clear it before it is deleted.
template <typename Helper>
Helper* helperOf(const QWidget& view, const char* property) {
    return dynamic_cast<Helper*>(view.property(property).template value<QObject*>());
}

// The drawn size of one view while it morphs from its old size to its new one.
class BoundsMorph final : public QObject {
public:
    // Puts itself in the view's property, replacing the pointer to an earlier morph, so the caller
    // ends a running one first.
    BoundsMorph(QWidget& view, QSizeF from, QSizeF to, const NativeMotionPolicy& policy)
        : QObject(&view)
        , view_(&view) {
        setObjectName(kMorphBoundsKey);
        view.setProperty(kBoundsMorphProperty, QVariant::fromValue(static_cast<QObject*>(this)));
        player_.setStartValue(from);
        player_.setEndValue(to);
        player_.setDuration(motionMilliseconds(policy.duration));
        player_.setEasingCurve(motionCurve(false)); // the morph always enters
        connect(&player_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            if (view_ == nullptr)
                return;
            view_->setProperty(kSurfacePresentedSizeProperty, value);
            view_->update();
        });
        connect(&player_, &QVariantAnimation::finished, this, [this] { end(); });
        // Set by hand so that the old size is in place before the first `valueChanged` arrives;
        // otherwise the view could paint once at its new size.
        view.setProperty(kSurfacePresentedSizeProperty, from);
        player_.start();
    }

    QSizeF presented() const { return player_.currentValue().toSizeF(); }

    // Stops the morph: the view draws at its own size again.
    void end() {
        player_.stop();
        if (view_ != nullptr) {
            // If a newer morph has taken the property, the presented size is that morph's and must
            // stay.
            if (view_->property(kBoundsMorphProperty).value<QObject*>() == this) {
                view_->setProperty(kBoundsMorphProperty, QVariant());
                view_->setProperty(kSurfacePresentedSizeProperty, QVariant());
            }
            view_->update();
        }
        // Deferred because `end` also runs inside the player's own `finished` signal, and the
        // player is a member of this object.
        deleteLater();
    }

private:
    QPointer<QWidget> view_; // the parent
    QVariantAnimation player_;
};

// The growing mask of a view that was just shown, removed after its duration.
class RevealMask final : public QObject {
public:
    RevealMask(QWidget& view, QRectF from, QRectF to, double duration, bool exiting, bool grows)
        : QObject(&view)
        , view_(&view) {
        setObjectName(kLayoutRevealName);
        view.setProperty(kRevealProperty, QVariant::fromValue(static_cast<QObject*>(this)));
        // Without growth both ends are `to`: the mask has its full size from the start and the
        // player only times its removal.
        player_.setStartValue(grows ? from : to);
        player_.setEndValue(to);
        player_.setDuration(motionMilliseconds(duration));
        player_.setEasingCurve(motionCurve(exiting));
        connect(&player_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { apply(value.toRectF()); });
        connect(&player_, &QVariantAnimation::finished, this, [this] { remove(); });
        // Masks the view before it can paint unclipped, and sets `applied_`, so that later steps
        // check who owns the mask.
        apply(grows ? from : to);
        player_.start();
    }

    QRectF presented() const { return current_; }

    // Whether the view's mask is still the one this reveal set (the view's own code may have set
    // another meanwhile, or none).
    bool ownsMask() const { return view_ != nullptr && view_->mask() == QRegion(current_.toAlignedRect()); }

    // Stops growing and goes away, leaving the mask to the reveal that follows.
    void abandon() {
        player_.stop();
        if (view_ != nullptr && view_->property(kRevealProperty).value<QObject*>() == this)
            view_->setProperty(kRevealProperty, QVariant());
        deleteLater();
    }

    // Takes the mask off the view, only while it is still this reveal's mask.
    void remove() {
        // Both conditions count: the property shows that no later reveal took over, the mask that
        // the view did not replace it. A foreign mask stays on.
        const bool owned = ownsMask();
        player_.stop();
        if (view_ != nullptr && view_->property(kRevealProperty).value<QObject*>() == this) {
            view_->setProperty(kRevealProperty, QVariant());
            if (owned)
                view_->clearMask();
        }
        deleteLater();
    }

private:
    void apply(const QRectF& rect) {
        if (view_ == nullptr)
            return;
        // The first call has no mask to compare with. Later ones compare after the same outward
        // rounding that set it: a height of 20.4 gives a mask of 21 pixels on both sides of the
        // test.
        if (applied_ && !ownsMask()) {
            abandon(); // the view took its mask back: leave it alone
            return;
        }
        applied_ = true;
        current_ = rect;
        view_->setMask(QRegion(rect.toAlignedRect()));
    }

    QPointer<QWidget> view_; // the parent
    QVariantAnimation player_;
    QRectF current_;
    bool applied_ = false;
};

// The pointers are guarded because the change that runs between recording and comparing may delete
// or reparent views.
struct Snapshot {
    QPointer<QWidget> view;
    QPointer<QWidget> parent;
    QRect frame;
    QPointF presentedPosition; // where the view was drawn, in its parent
    QSizeF presentedSize;
    bool wasHidden = false;
};

// The view's own hidden flag: hidden by a call, or never shown inside a parent that is shown. (Qt also
// counts a child of a window that was never shown as hidden; it is not, it only waits for its window.)
bool hiddenFlag(const QWidget& view) {
    if (!view.isHidden())
        return false;
    if (view.testAttribute(Qt::WA_WState_ExplicitShowHide))
        return true;
    const QWidget* parent = view.parentWidget();
    return parent != nullptr && !view.isWindow() && parent->isVisible();
}

// How far a running animation draws the view from its resting translation: shown at −3 with a
// model value of −8, the offset is 5. A resting translation gives 0, and a view without a layer
// does not get one just for being asked.
QPointF presentedOffset(const QWidget& view) {
    const NativeLayer* layer = NativeLayer::existing(view);
    if (layer == nullptr)
        return {};
    return {layer->presentationValue(LayerKeyPath::translationX) - layer->value(LayerKeyPath::translationX),
            layer->presentationValue(LayerKeyPath::translationY) - layer->value(LayerKeyPath::translationY)};
}

// A view inside a hidden ancestor counts as hidden too, up to and including its window.
bool hiddenNow(const QWidget& view) {
    for (const QWidget* widget = &view; widget != nullptr; widget = widget->parentWidget()) {
        if (hiddenFlag(*widget))
            return true;
        if (widget->isWindow())
            break;
    }
    return false;
}

// Morphs leave the layer's translation value untouched, so dropping their animations is enough to
// put the view at its final place.
void removeMorph(QWidget& view) {
    if (NativeLayer* layer = NativeLayer::existing(view)) {
        layer->removeAnimation(kMorphPositionXKey);
        layer->removeAnimation(kMorphPositionYKey);
    }
    if (auto* bounds = helperOf<BoundsMorph>(view, kBoundsMorphProperty))
        bounds->end();
    if (auto* reveal = helperOf<RevealMask>(view, kRevealProperty))
        reveal->remove();
}

// Lays out at once instead of waiting for Qt's posted layout requests, so that the geometry read
// next is the final one.
void applyChanges(QWidget& container, const std::function<void()>& changes) {
    callStored(changes);
    layOutSubtree(container);
}

void collect(QWidget& view, std::vector<QWidget*>& out) {
    out.push_back(&view);
    // These views are recorded themselves, but not their children: a hidden view is revealed as
    // one piece, and a control or scroll area moves as a whole.
    if (hiddenFlag(view) || isMotionControl(view) || qobject_cast<QAbstractScrollArea*>(&view))
        return;
    for (QObject* object : view.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child != nullptr && !child->isWindow())
            collect(*child, out);
    }
}

// Activating a layout does work only when it was invalidated, so the walk is cheap; the contents of
// scroll areas are laid out by their own views.
void activateLayouts(QWidget& view) {
    // Parent before children, since a layout sets the sizes that its children's own layouts then
    // have to fill.
    if (QLayout* layout = view.layout())
        layout->activate();
    if (qobject_cast<QAbstractScrollArea*>(&view) != nullptr)
        return;
    for (QObject* object : view.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child != nullptr && !child->isWindow())
            activateLayouts(*child);
    }
}

void morphPosition(NativeLayer& layer, LayerKeyPath axis, const QString& key, double offset,
                   const NativeMotionPolicy& policy) {
    if (offset == 0) {
        layer.removeAnimation(key);
        return;
    }
    // A view drawn at x 100 that now sits at 40 has an offset of 60: it starts 60 to the right of
    // its model translation and slides back to it. The model is not written, so nothing has to be
    // restored at the end.
    const double model = layer.value(axis);
    layer.addAnimation(key, {axis, model + offset, model, policy.duration, motionCurve(false)});
}

} // namespace

bool isMotionControl(const QWidget& view) {
    return qobject_cast<const QAbstractButton*>(&view) != nullptr ||
           qobject_cast<const QAbstractSlider*>(&view) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&view) != nullptr ||
           qobject_cast<const QComboBox*>(&view) != nullptr ||
           qobject_cast<const QLineEdit*>(&view) != nullptr;
}

std::vector<QWidget*> motionSubtree(QWidget& container) {
    std::vector<QWidget*> views;
    collect(container, views);
    return views;
}

void layOutSubtree(QWidget& container) {
    activateLayouts(container);
}

void animateLayoutChange(QWidget& container, const NativeMotionPolicy& policy,
                         const std::function<void()>& changes) {
    // Collected before the change, so views that the change creates are not animated by
    // themselves.
    const std::vector<QWidget*> subtree = motionSubtree(container);
    if (policy.mode != NativeMotionPolicy::Mode::full) {
        // Ends morphs left from an earlier full-motion change, which would otherwise go on moving
        // views during the crossfade.
        for (QWidget* view : subtree)
            removeMorph(*view);
        crossfadeLayoutChange(container, policy, changes);
        return;
    }

    // Settles layouts still pending from before, so that their effect is not mistaken for part of
    // this change.
    layOutSubtree(container);
    std::vector<Snapshot> snapshots;
    snapshots.reserve(subtree.size());
    for (QWidget* view : subtree) {
        Snapshot snapshot;
        snapshot.view = view;
        snapshot.parent = view->parentWidget();
        snapshot.frame = view->geometry();
        // A view halfway from 100 to 40 has position 40 and offset 30, so 70 is recorded and the
        // next morph starts there without a jump.
        snapshot.presentedPosition = QPointF(view->pos()) + presentedOffset(*view);
        const BoundsMorph* bounds = helperOf<BoundsMorph>(*view, kBoundsMorphProperty);
        snapshot.presentedSize = bounds != nullptr ? bounds->presented() : QSizeF(view->size());
        snapshot.wasHidden = hiddenFlag(*view);
        snapshots.push_back(snapshot);
    }

    applyChanges(container, changes);

    for (const Snapshot& snapshot : snapshots) {
        QWidget* view = snapshot.view.data();
        // Positions are relative to the parent, so those of a reparented view cannot be compared.
        // For the same reason a child that merely travels with its parent gets no animation of its
        // own.
        if (view == nullptr || hiddenNow(*view) || view->parentWidget() != snapshot.parent.data())
            continue;
        if (snapshot.wasHidden) {
            revealLayoutArea(*view, NativeMotionPolicy::Mode::full, policy.exiting, policy.duration);
            continue;
        }
        // An unchanged frame is skipped only when nothing is running; a view still morphing goes
        // on below, from its recorded place and size.
        if (view->geometry() == snapshot.frame && !hasLayoutMorph(*view))
            continue;

        NativeLayer& layer = NativeLayer::of(*view);
        const QPointF offset = snapshot.presentedPosition - QPointF(view->pos());
        morphPosition(layer, LayerKeyPath::translationX, kMorphPositionXKey, offset.x(), policy);
        morphPosition(layer, LayerKeyPath::translationY, kMorphPositionYKey, offset.y(), policy);

        BoundsMorph* running = helperOf<BoundsMorph>(*view, kBoundsMorphProperty);
        const QSizeF size(view->size());
        // Controls and fixed content slide to their new place but are drawn at their new size at
        // once.
        const bool morphsSize = snapshot.presentedSize != size && !isMotionControl(*view) &&
                                dynamic_cast<NativeMotionFixedContent*>(view) == nullptr;
        // Ended even when no new morph follows, and before one is made, as both use the same
        // properties. Its last size is already in the snapshot.
        if (running != nullptr)
            running->end();
        if (morphsSize)
            new BoundsMorph(*view, snapshot.presentedSize, size, policy); // owned by the view
    }
}

void crossfadeLayoutChange(QWidget& container, std::optional<NativeMotionPolicy> policy,
                           const std::function<void()>& changes) {
    layOutSubtree(container);
    const NativeMotionPolicy resolved =
        policy.value_or(NativeMotionPolicy::resolve(&container, NativeMotionKind::layout));
    // Added before the changes, because the transition starts from the rendering present now.
    applyFadeTransition(NativeLayer::of(container), resolved);
    applyChanges(container, changes);
}

void revealLayoutArea(QWidget& view, NativeMotionPolicy::Mode mode, bool exiting, double duration) {
    RevealMask* running = helperOf<RevealMask>(view, kRevealProperty);
    // A reveal that lost its mask gives up. If the view has a mask of its own, nothing more
    // happens; if it has none, a new reveal starts from the top.
    if (running != nullptr && !running->ownsMask()) {
        running->abandon(); // the view set a mask of its own (or none) over the reveal's
        running = nullptr;
        if (!view.mask().isEmpty())
            return;
    }
    if (running == nullptr && !view.mask().isEmpty())
        return; // a mask of the view's own
    const QRectF bounds(view.rect());
    if (bounds.isEmpty())
        return;
    // A 300×80 view opens from a 300×1 strip at its top edge; a reveal under way goes on from the
    // rectangle it had reached.
    const QRectF start =
        running != nullptr ? running->presented() : QRectF(bounds.left(), bounds.top(), bounds.width(), 1);
    // `abandon` leaves the old mask on, so the view stays clipped until the new reveal sets its
    // own.
    if (running != nullptr)
        running->abandon();
    NativeLayer& layer = NativeLayer::of(view);
    if (mode == NativeMotionPolicy::Mode::crossfade) {
        // Ends at the layer's own opacity rather than 1, so a view resting at 0.5 fades from 0 to
        // 0.5.
        animateLayerValue(layer, "opacity", 0, layer.value(LayerKeyPath::opacity),
                          {NativeMotionPolicy::Mode::crossfade, duration, exiting}, kRevealFadeKey);
    } else {
        layer.removeAnimation(kRevealFadeKey);
    }
    new RevealMask(view, start, bounds, duration, exiting,
                   mode == NativeMotionPolicy::Mode::full); // owned by the view
}

std::optional<QRectF> layoutRevealRect(const QWidget& view) {
    if (const RevealMask* reveal = helperOf<RevealMask>(view, kRevealProperty))
        return reveal->presented();
    return std::nullopt;
}

std::optional<QSizeF> morphPresentedSize(const QWidget& view) {
    if (const BoundsMorph* bounds = helperOf<BoundsMorph>(view, kBoundsMorphProperty))
        return bounds->presented();
    return std::nullopt;
}

// Counts size and position morphs only; a view that is merely being revealed gives false.
bool hasLayoutMorph(const QWidget& view) {
    if (helperOf<BoundsMorph>(view, kBoundsMorphProperty) != nullptr)
        return true;
    const NativeLayer* layer = NativeLayer::existing(view);
    return layer != nullptr &&
           (layer->hasAnimation(kMorphPositionXKey) || layer->hasAnimation(kMorphPositionYKey));
}

} // namespace zav
