/*
 * Builds a dropdown as a child of the window's content view, with a card inside it and a shadow as
 * its sibling. `make` converts screen coordinates and constructs it, `reveal` lays it out and
 * starts the entry motion, and `dismiss` blocks input and leads to `removeNow`. The outline is
 * held as two end shapes plus an optional running animation; `presentedAperture` combines them,
 * and both the card's effect and the shadow draw from that result. Each change of outline passes
 * through `applyAperture`, whose signal repaints the shadow.
 */
#include "controls/popups/NativeDropdownSurface.h"

#include "controls/events/NativeHoverTracker.h"
#include "controls/layout/LayoutKit.h"
#include "controls/menus/NativeChoiceRow.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/motion/LayerAnimations.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsEffect>
#include <QLayout>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace zav {
namespace {

// Draws the card through its aperture: the card's rendering kept only inside the outline, with
// smooth edges.
class ApertureEffect final : public QGraphicsEffect {
public:
    void setPath(const QPainterPath& path) {
        path_ = path;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull())
            return;
        QPixmap clipped(source.size());
        // The copy takes the source's pixel ratio before a painter opens on it, so logical
        // coordinates mean the same in both pixmaps on a high-density screen.
        clipped.setDevicePixelRatio(source.devicePixelRatio());
        clipped.fill(Qt::transparent);
        {
            QPainter mask(&clipped);
            mask.drawPixmap(0, 0, source);
            mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            mask.setRenderHint(QPainter::Antialiasing);
            // The path is in the card's coordinates while the pixmap begins at `offset`. With an
            // offset of (2, 3), the path's point (2, 3) must land on the pixmap's (0, 0).
            mask.fillPath(path_.translated(-offset), Qt::black);
        }
        painter->drawPixmap(offset, clipped);
    }

private:
    QPainterPath path_;
};

// What assistive technology sees of a dropdown: a group under the menu's label, gone once dismissed.
class DropdownAccessible final : public QAccessibleWidget {
public:
    explicit DropdownAccessible(NativeDropdownSurface& dropdown)
        : QAccessibleWidget(&dropdown, QAccessible::Grouping) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (dropdown().isDismissed())
            state.invisible = true;
        return state;
    }

    // Must agree with `child`: both test the same flag, so no index is offered for which `child`
    // then refuses an answer because of the dismissal.
    int childCount() const override { return dropdown().isDismissed() ? 0 : QAccessibleWidget::childCount(); }

    QAccessibleInterface* child(int index) const override {
        return dropdown().isDismissed() ? nullptr : QAccessibleWidget::child(index);
    }

private:
    NativeDropdownSurface& dropdown() const { return *static_cast<NativeDropdownSurface*>(widget()); }
};

// Qt offers each installed factory the object's class names; a null answer lets other factories or
// Qt's defaults handle the object.
QAccessibleInterface* dropdownAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("zav::NativeDropdownSurface"))
        return nullptr;
    auto* dropdown = qobject_cast<NativeDropdownSurface*>(object);
    return dropdown != nullptr ? new DropdownAccessible(*dropdown) : nullptr;
}

// Lays out `view` and everything inside it at once, outer layouts first.
void layOutNow(QWidget& view) {
    // The parent's layout sets the children's sizes, so it has to run before theirs. Child windows
    // are skipped because their geometry is not governed by this view.
    if (QLayout* layout = view.layout())
        layout->activate();
    for (QWidget* child : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            layOutNow(*child);
    }
}

// Re-checks hover on the next turn of the main loop.
void queueHoverRevalidation(bool resumeUnderPointer) {
    // The application is the context object and only a bool is captured, so the call still works
    // if the dropdown is deleted before it runs.
    QMetaObject::invokeMethod(
        qApp, [resumeUnderPointer] { NativeHoverTracker::revalidateHovered(resumeUnderPointer); },
        Qt::QueuedConnection);
}

} // namespace

DropdownShadowStyle dropdownShadowStyle(bool dialog, bool dark) {
    if (dialog)
        return {dark ? 0.45 : 0.2, 28, 10};
    return {dark ? 0.3 : 0.12, 12, 4};
}

// Goes from screen space to Qt's global space and then to the content view's own. The top left is
// rounded to whole pixels while the size may stay fractional; the constructor then widens to whole
// pixels, so (10, 20) with size 200.5 x 100 becomes 201 x 100.
NativeDropdownSurface* NativeDropdownSurface::make(QWidget& window, std::optional<ScreenPoint> originInScreen,
                                                   const ScreenRect& frame) {
    QWidget& content = *menuContentView(window);
    const QRectF global = globalFromScreenRect(frame);
    const QPoint topLeft = content.mapFromGlobal(global.topLeft().toPoint());
    const QRectF geometry(QPointF(topLeft), global.size());
    return new NativeDropdownSurface(content, originInScreen, geometry); // owned by the content view
}

NativeDropdownSurface::NativeDropdownSurface(QWidget& content, std::optional<ScreenPoint> origin,
                                             const QRectF& geometry)
    : NativeSurface(PaletteRole::fixed, NativePalette::clear(), 0, false, false, &content)
    , origin_(origin) {
    // A function-local static installs the factory once per process, however many dropdowns are
    // built.
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&dropdownAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
    setObjectName(kDropdownIdentifier);
    setMouseTracking(true);
    setGeometry(geometry.toAlignedRect());
    card_ = new NativeSurface(PaletteRole::fixed, NativePalette::elevatedFill(), 16, false, true);
    card_->setBorderColour(NativePalette::hairline());
    pinToEdges(*card_, *this, 0);
    // Both ends start as the full outline, so a dropdown revealed without animation already shows
    // its whole card.
    target_ = fullAperture(QRectF(rect()));
    from_ = target_;

    auto* shadow = new NativeDropdownShadow(*this); // owned by the content view, deleted with this
    shadow_ = shadow;
    // The shadow is the context of both connections, so they end with it and the captured pointer
    // is not used after its deletion.
    connect(&NativeLayer::of(*this), &NativeLayer::presentationChanged, shadow,
            [shadow] { shadow->update(); });
    connect(this, &NativeDropdownSurface::apertureChanged, shadow, [shadow] { shadow->update(); });
    shadow->show();
    // Raised after the shadow is shown, which puts the body on top of the content view; `follow`
    // then places the shadow directly beneath it.
    raise();
    show();
    if (layout() != nullptr)
        layout()->activate();
    shadow->follow();
    updateShadow();
}

// Cancels a removal still waiting on the menu queue. The content view may already have deleted the
// shadow as its own child; the guarded pointer is then null and the delete does nothing.
NativeDropdownSurface::~NativeDropdownSurface() {
    if (removal_)
        removal_->cancel();
    delete shadow_.data();
}

void NativeDropdownSurface::setIdentifier(const QString& identifier) {
    setObjectName(identifier);
    updateShadow();
}

DropdownShadowStyle NativeDropdownSurface::shadowStyle() const {
    return dropdownShadowStyle(isDialog(), NativePalette::currentAppearance().dark);
}

void NativeDropdownSurface::updateShadow() {
    if (NativeDropdownShadow* shadow = shadow_.data())
        shadow->follow();
}

ScreenRect NativeDropdownSurface::screenFrame() const {
    if (window() == nullptr || parentWidget() == nullptr)
        return {};
    return screenRectOf(*this);
}

bool NativeDropdownSurface::containsEvent(const QWidget* target, QPointF global) const {
    // The target only has to share the window; the position decides whether the event is on the
    // body, even if it was sent to a widget elsewhere in that window.
    if (dismissed_ || target == nullptr || target->window() != window())
        return false;
    return QRectF(rect()).contains(mapFromGlobal(global));
}

ApertureShape NativeDropdownSurface::apertureShape(bool collapsed) const {
    const QRectF bounds(rect());
    if (!collapsed)
        return fullAperture(bounds);
    std::optional<QPointF> origin;
    // The origin is kept in screen space and mapped on each call, so the collapsed shape follows
    // from where the body is now. Without an origin the helper receives none.
    if (origin_ && window() != nullptr)
        origin = mapFromGlobal(globalFromScreenPoint(*origin_));
    return collapsedAperture(bounds, origin, isDialog());
}

bool NativeDropdownSurface::isApertureAnimating() const {
    // A finished animation can linger until its deferred deletion, so the running state is tested
    // as well as the pointer.
    return !aperture_.isNull() && aperture_->state() == QAbstractAnimation::Running;
}

ApertureShape NativeDropdownSurface::presentedAperture() const {
    if (!isApertureAnimating())
        return target_;
    // The animation runs from 0 to 1 and its value already includes the easing, so it serves
    // directly as the blend between the two ends.
    return interpolateAperture(from_, target_, aperture_->currentValue().toDouble());
}

void NativeDropdownSurface::applyAperture() {
    const ApertureShape shown = presentedAperture();
    if (!isApertureAnimating() && shown == fullAperture(QRectF(rect()))) {
        // At rest the card's own rounded drawing is the outline: no clipping, nothing to redraw.
        if (card_->graphicsEffect() != nullptr)
            card_->setGraphicsEffect(nullptr);
    } else {
        // The effect class has no Q_OBJECT macro, so qobject_cast cannot identify it. An existing
        // effect is reused from step to step.
        auto* effect = dynamic_cast<ApertureEffect*>(card_->graphicsEffect());
        if (effect == nullptr) {
            effect = new ApertureEffect; // owned by the card
            card_->setGraphicsEffect(effect);
        }
        effect->setPath(continuousCornerPath(shown.rect, shown.radius));
    }
    // Sent from both branches, because the shadow must repaint for the final resting outline as
    // well as for the steps before it.
    emit apertureChanged();
}

void NativeDropdownSurface::animateAperture(bool reveal, const NativeMotionPolicy& policy) {
    // Picks the two ends from what was shown before. A first reveal goes from collapsed to full. A
    // full-motion dismissal halfway through that reveal starts at the halfway outline, so nothing
    // jumps, and ends collapsed. With a crossfade the end is full and no animation is made, so the
    // outline settles at once while only the opacity changes.
    const ApertureShape full = apertureShape(false);
    const ApertureShape collapsed = apertureShape(true);
    ApertureShape start = collapsed;
    ApertureShape end = full;
    if (!(reveal && !apertureShown_)) {
        start = apertureShown_ ? presentedAperture() : collapsed;
        end = (!reveal && policy.mode == NativeMotionPolicy::Mode::full) ? collapsed : full;
    }
    apertureShown_ = true;
    if (QVariantAnimation* running = aperture_.data()) {
        // Disconnected before stopping, so no late signal from the old animation can apply an
        // outline over the new ends. The start shape was read above, while that animation still
        // ran.
        running->disconnect(this);
        running->stop();
        running->deleteLater();
    }
    from_ = start;
    target_ = end;
    if (policy.mode == NativeMotionPolicy::Mode::full && policy.duration > 0) {
        auto* animation = new QVariantAnimation(this);
        animation->setObjectName(kApertureAnimationKey);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(static_cast<int>(std::lround(policy.duration * 1000)));
        animation->setEasingCurve(motionCurve(policy.exiting));
        connect(animation, &QVariantAnimation::valueChanged, this, [this] { applyAperture(); });
        // By now the animation has stopped, so `applyAperture` reads the target itself. After a
        // reveal that is the full outline, and the effect is taken off the card.
        connect(animation, &QVariantAnimation::finished, this, [this, animation] {
            animation->deleteLater();
            applyAperture();
        });
        // Stored before the start, because the value handler asks `isApertureAnimating`, which
        // looks at this pointer.
        aperture_ = animation;
        animation->start();
    }
    // Draws the first step at once, or the end state when no animation was made.
    applyAperture();
}

void NativeDropdownSurface::reveal(QWidget* focus, bool animated, std::optional<NativeMotionPolicy> policy) {
    // Sizes must be settled before the outline's ends are computed and before a control inside
    // takes the focus.
    layOutNow(*this);
    if (animated) {
        // Resolved once and shared, so the fade and the outline run in the same mode and for the
        // same time.
        const NativeMotionPolicy resolved =
            policy.value_or(NativeMotionPolicy::resolve(this, NativeMotionKind::reveal));
        animateReveal(*this, false, resolved, 0);
        animateAperture(true, resolved);
    }
    if (focus != nullptr)
        focus->setFocus(Qt::PopupFocusReason);
    queueHoverRevalidation(false);
}

void NativeDropdownSurface::dismiss(std::optional<NativeMotionPolicy> policy) {
    if (dismissed_)
        return;
    // Set before the accessibility event goes out, so a client that queries the dropdown in
    // response already finds it invisible and without children. It also makes a second call return
    // early.
    dismissed_ = true;
    // From now on the pointer reaches whatever lies underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QAccessibleEvent hidden(this, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hidden);
    queueHoverRevalidation(true);
    disableChoiceSelection(*this);
    const NativeMotionPolicy resolved =
        policy.value_or(NativeMotionPolicy::resolve(this, NativeMotionKind::exit));
    if (resolved.mode == NativeMotionPolicy::Mode::immediate) {
        removeNow();
        return;
    }
    animateAperture(false, resolved);
    animateAlpha(*this, resolved, 0);
    // The window may be destroyed during the exit motion, so the timer holds a guarded pointer. An
    // exit of 0.15 s queues the removal for 0.15 s later, and a crossfade for 0.1 s.
    QPointer<NativeDropdownSurface> guarded(this);
    removal_ = menuQueue().after(MainQueue::Seconds(resolved.duration), [guarded] {
        if (NativeDropdownSurface* dropdown = guarded.data())
            dropdown->removeNow();
    });
}

// Reached directly for immediate motion or from the menu queue's timer. Deletion is deferred
// because this may run inside one of the dropdown's own handlers, where deleting at once would
// leave the caller on a destroyed object.
void NativeDropdownSurface::removeNow() {
    removal_.reset();
    if (NativeDropdownShadow* shadow = shadow_.data())
        shadow->hide();
    hide();
    deleteLater();
}

bool NativeDropdownSurface::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
        // Controls the body now covers never see the pointer leave them.
        if (!dismissed_)
            NativeHoverTracker::revalidateHovered(false);
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        // The shadow is a sibling and not a child, so Qt does not move, show or hide it along with
        // the body.
        updateShadow();
        break;
    default:
        if (event->type() == NativePalette::appearanceChangeEvent())
            updateShadow();
        break;
    }
    return NativeSurface::event(event);
}

void NativeDropdownSurface::resizeEvent(QResizeEvent* event) {
    NativeSurface::resizeEvent(event);
    // A new size ends a running outline motion at the full outline.
    const ApertureShape full = fullAperture(QRectF(rect()));
    // A changed size makes `target_` stale, and the shadow would go on painting the old outline: a
    // body widened from 300 to 320 would keep a shadow shape 300 wide. During an exit this also
    // returns the outline to full, while the fade and the queued removal carry on.
    if (target_.rect.size() != full.rect.size() || isApertureAnimating()) {
        if (QVariantAnimation* running = aperture_.data()) {
            running->disconnect(this);
            running->stop();
            running->deleteLater();
        }
        from_ = full;
        target_ = full;
        applyAperture();
    }
    updateShadow();
}

// Parented to the dropdown's own parent, since `stackUnder` works only between siblings.
NativeDropdownShadow::NativeDropdownShadow(NativeDropdownSurface& dropdown)
    : QWidget(dropdown.parentWidget())
    , dropdown_(&dropdown) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    auto* effect = new QGraphicsDropShadowEffect; // owned by this view
    setGraphicsEffect(effect);
}

// Copies geometry, visibility, stacking and style together, so any one event that calls it repairs
// them all. The style is read afresh because it depends on both the identifier and the appearance.
void NativeDropdownShadow::follow() {
    NativeDropdownSurface* dropdown = dropdown_.data();
    if (dropdown == nullptr)
        return;
    setGeometry(dropdown->geometry());
    setVisible(dropdown->isVisible());
    stackUnder(dropdown);
    if (auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
        const DropdownShadowStyle style = dropdown->shadowStyle();
        effect->setBlurRadius(style.radius);
        effect->setOffset(0, style.offsetY);
        effect->setColor(withAlpha(NativePalette::shadow().resolve(), style.opacity));
    }
    update();
}

void NativeDropdownShadow::paintEvent(QPaintEvent*) {
    NativeDropdownSurface* dropdown = dropdown_.data();
    if (dropdown == nullptr)
        return;
    const NativeLayer* layer = NativeLayer::existing(*dropdown);
    // Uses the opacity on screen in the middle of a fade, not its final value, and counts as fully
    // opaque when there is no layer.
    const double opacity = layer != nullptr ? layer->presentationValue(LayerKeyPath::opacity) : 1.0;
    const ApertureShape shown = dropdown->presentedAperture();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
    // The drop shadow effect derives its blur from the pixels painted here, so the outline and
    // opacity used for this fill shape and fade the shadow too.
    painter.fillPath(continuousCornerPath(shown.rect, shown.radius), NativePalette::elevatedFill().resolve());
}

void disableChoiceSelection(QWidget& view) {
    // `findChildren` searches all descendants but leaves out the view itself, which is why the
    // view is tested separately.
    if (auto* row = qobject_cast<NativeChoiceRow*>(&view))
        row->setAcceptsSelection(false);
    for (NativeChoiceRow* row : view.findChildren<NativeChoiceRow*>())
        row->setAcceptsSelection(false);
}

bool cycleDialogFocus(bool finished, const QWidget* dropdown,
                      const std::vector<QPointer<QWidget>>& focusOrder, QWidget* view, bool backward) {
    if (finished || view == nullptr || dropdown == nullptr)
        return false;
    if (view != dropdown && !dropdown->isAncestorOf(view))
        return false;
    const int count = static_cast<int>(focusOrder.size());
    if (count == 0)
        return false;
    // Stays 0 when the view is not in the list: going forward then picks entry 1, and going
    // backward picks the last.
    int index = 0;
    for (int position = 0; position < count; ++position) {
        if (focusOrder[static_cast<std::size_t>(position)].data() == view) {
            index = position;
            break;
        }
    }
    // Adding the count keeps the remainder from going negative. With three entries, back from 0
    // gives (-1 + 3) % 3 = 2, and forward from 2 gives (3 + 3) % 3 = 0. With a single entry the
    // view is its own successor.
    const int next = ((backward ? index - 1 : index + 1) + count) % count;
    QWidget* target = focusOrder[static_cast<std::size_t>(next)].data();
    // An entry whose widget has been deleted ends the attempt; the search does not move on to the
    // one after it.
    if (target == nullptr)
        return false;
    target->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // `setFocus` can be refused, for example by a disabled widget, so the answer comes from the
    // window. Its `focusWidget` is remembered even while the window is inactive.
    return target->window() != nullptr && target->window()->focusWidget() == target;
}

} // namespace zav
