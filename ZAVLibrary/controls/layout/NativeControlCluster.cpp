/*
 * Builds a bar of grouped controls once, in the constructor, and from then on keeps two things
 * current: the bar's fill and the place of the selection highlight. Selection callbacks from the
 * buttons, their moves and resizes, the cluster's own layout passes and appearance changes all end
 * in `updateSelection`, which looks up the active button afresh each time. It compares the result
 * with the last placed rectangle to decide between doing nothing, jumping, sliding and
 * crossfading. The highlight keeps its target apart from what is on screen, so a new slide can
 * start in the middle of an old one.
 */
#include "controls/layout/NativeControlCluster.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeStackView.h"
#include "controls/motion/LayerAnimations.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace zav {
namespace {

constexpr int kControlHeight = 28;
constexpr double kSlideSeconds = 0.22;

// Two separate colour objects count as the same when they resolve alike in both light and dark; a
// match in only one of them is not enough.
bool sameColour(const DynamicColour& one, const DynamicColour& other) {
    if (one.isSameObject(other))
        return true;
    for (bool dark : {false, true}) {
        const Appearance appearance{dark, false};
        if (one.resolve(appearance) != other.resolve(appearance))
            return false;
    }
    return true;
}

} // namespace

bool takesClusterControlHeight(const QWidget& view) {
    const bool control = qobject_cast<const QAbstractButton*>(&view) != nullptr ||
                         qobject_cast<const QAbstractSlider*>(&view) != nullptr ||
                         qobject_cast<const QLineEdit*>(&view) != nullptr ||
                         qobject_cast<const QAbstractSpinBox*>(&view) != nullptr ||
                         qobject_cast<const QComboBox*>(&view) != nullptr;
    // `setFixedHeight` makes minimum and maximum equal, so equality marks a height chosen
    // elsewhere: a button fixed at 20 stays at 20, while one left at the defaults gets 28.
    const bool fixedHeight = view.minimumHeight() == view.maximumHeight();
    return control && !fixedHeight;
}

// ---------------------------------------------------------------------------------------------------------

NativeSelectionHighlight::NativeSelectionHighlight(QWidget* parent)
    : QWidget(parent) {
    // The highlight spans the whole bar, so it must let the mouse through to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

NativeSelectionHighlight::~NativeSelectionHighlight() = default;

void NativeSelectionHighlight::setColours(const QColor& fill, std::optional<QColor> stroke) {
    fill_ = fill;
    stroke_ = std::move(stroke);
    update();
}

void NativeSelectionHighlight::setShown(bool shown) {
    shown_ = shown;
    update();
}

// Target and screen rectangle become equal here, so a caller that wants to slide from the old
// place must read `presentedRect` first.
void NativeSelectionHighlight::setRect(const QRectF& rect) {
    if (morph_)
        morph_->stop();
    morph_.reset();
    rect_ = rect;
    presented_ = rect;
    update();
}

// The slide ends at `rect_`, so the target has to be set with `setRect` before this call. A slide
// already running is stopped and replaced.
void NativeSelectionHighlight::slideFrom(const QRectF& from, double seconds) {
    if (morph_)
        morph_->stop();
    morph_ = std::make_unique<QVariantAnimation>();
    morph_->setObjectName(QStringLiteral("nativeSegmentMorph"));
    morph_->setStartValue(from);
    morph_->setEndValue(rect_);
    // Qt takes whole milliseconds: 0.22 seconds becomes 220.
    morph_->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    morph_->setEasingCurve(motionCurve(false));
    // Shows the starting place until the first value arrives; `setRect` has already put the screen
    // rectangle on the target, where it would otherwise flash.
    presented_ = from;
    connect(morph_.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        presented_ = value.toRectF();
        update();
    });
    // Lands exactly on the target, whatever the last interpolated value was.
    connect(morph_.get(), &QVariantAnimation::finished, this, [this] {
        presented_ = rect_;
        update();
    });
    morph_->start();
    update();
}

bool NativeSelectionHighlight::isSliding() const {
    return morph_ && morph_->state() == QAbstractAnimation::Running;
}

void NativeSelectionHighlight::paintEvent(QPaintEvent*) {
    if (!shown_ || presented_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = continuousCornerPath(presented_, 8);
    painter.fillPath(path, fill_);
    if (stroke_)
        painter.strokePath(path, QPen(*stroke_, 1));
}

// ---------------------------------------------------------------------------------------------------------

NativeControlCluster::NativeControlCluster(const std::vector<std::vector<QWidget*>>& groups,
                                           NativeButton* primary, bool selects, bool sizesToTitles,
                                           QWidget* parent)
    : QWidget(parent)
    , selects_(selects) {
    // This fill is only a starting value: `updateBarFill` chooses again once the cluster gets a
    // parent or is shown.
    auto* bar = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::wellFillOnSurface(), 12,
                                  true, true);
    bar->setBorderColour(NativePalette::cardBorder());
    row_ = new NativeStackView(Qt::Horizontal); // owned by the bar
    row_->setSpacing(4);
    row_->setEdgeInsets(QMargins(4, 4, 4, 4));
    row_->setStackAlignment(StackAlignment::center);

    // A divider stands only between two wells that hold something, so empty groups leave no trace.
    bool anyBefore = false;
    for (const std::vector<QWidget*>& group : groups) {
        NativeToolbarDivider* divider = nullptr;
        // Every group adds a well, even an empty one, so the indexes of `wells_` match those of
        // `groups`; each group after the first also gets a divider, which may be hidden below.
        if (!wells_.empty()) {
            divider = new NativeToolbarDivider; // owned by the row
            row_->addArrangedView(*divider);
        }
        auto* well = new NativeStackView(Qt::Horizontal); // owned by the row
        well->setSpacing(4);
        well->setStackAlignment(StackAlignment::center);
        for (QWidget* view : group) {
            if (view == nullptr)
                continue;
            // Only a `NativeButton` can become a selection button; pop-ups and other views in the
            // group never carry the highlight.
            if (auto* button = qobject_cast<NativeButton*>(view)) {
                button->setTreatment(ButtonTreatment::cluster);
                if (selects)
                    selectionButtons_.emplace_back(button);
            } else if (auto* popup = qobject_cast<NativePopup*>(view)) {
                popup->setEmbedded(true);
            }
            if (takesClusterControlHeight(*view))
                view->setFixedHeight(kControlHeight);
            well->addArrangedView(*view);
        }
        const bool empty = well->arrangedViews().isEmpty();
        if (empty)
            well->hide();
        // With the groups {}, {A}, {}, {B}, the second divider-to-be has nothing before it and the
        // empty group's has nothing after it, so both hide; only the one in front of B shows,
        // between A and B.
        if (divider != nullptr && (empty || !anyBefore))
            divider->hide();
        anyBefore = anyBefore || !empty;
        wells_.push_back(well);
        row_->addArrangedView(*well);
    }
    if (primary != nullptr) {
        primary->setTreatment(ButtonTreatment::primary);
        primary->setFixedHeight(kControlHeight);
        row_->addArrangedView(*primary);
    }
    pinToEdges(*row_, *bar, 0);
    pinToEdges(*bar, *this, 0);
    bar_ = bar;

    if (!selects)
        return;
    auto* highlight = new NativeSelectionHighlight; // owned by the bar
    pinToEdges(*highlight, *bar, 0);
    highlight->lower(); // above the bar's own fill, below every control
    highlight_ = highlight;
    // The callbacks are stored in the buttons, which may outlive the cluster, so they hold a
    // guarded pointer instead of a plain one.
    QPointer<NativeControlCluster> guarded(this);
    for (const QPointer<NativeButton>& button : selectionButtons_) {
        if (sizesToTitles) {
            const QFont semibold =
                systemFont(button->font().pixelSize() > 0 ? button->font().pixelSize() : 13, QFont::DemiBold);
            const qreal title = QFontMetricsF(semibold).horizontalAdvance(button->title());
            // The title is rounded up before the room around it is added: 60.3 wide gives 61 + 28
            // = 89, or 61 + 48 = 109 with an image.
            button->setMinimumWidth(static_cast<int>(std::ceil(title)) + (button->image() ? 48 : 28));
        }
        button->setClusterSelectionDidChange([guarded] {
            if (NativeControlCluster* cluster = guarded.data())
                cluster->updateSelection();
        });
        button->installEventFilter(this);
    }
}

// A button may have moved to another parent and live on, so its event filter and callback are
// taken back; one already deleted reads as null and is skipped.
NativeControlCluster::~NativeControlCluster() {
    for (const QPointer<NativeButton>& button : selectionButtons_) {
        if (NativeButton* alive = button.data()) {
            alive->removeEventFilter(this);
            alive->setClusterSelectionDidChange({});
        }
    }
}

void NativeControlCluster::updateBarFill() {
    NativeSurface* bar = bar_.data();
    if (bar == nullptr)
        return;
    const Appearance appearance = NativePalette::currentAppearance();
    const NativeSurface* opaque = nullptr;
    // Only the nearest ancestor surface with more than half opacity counts, in the current
    // appearance: one at alpha 0.3 is looked through, one at 0.8 ends the search even if its fill
    // is not `surfaceFill`. With none found the bar takes `wellFill`.
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        const auto* surface = qobject_cast<const NativeSurface*>(ancestor);
        if (surface != nullptr && surface->fillColour().resolve(appearance).alphaF() > 0.5) {
            opaque = surface;
            break;
        }
    }
    const bool onSurface =
        opaque != nullptr && sameColour(opaque->fillColour(), NativePalette::surfaceFill());
    bar->setFillColour(onSurface ? NativePalette::wellFillOnSurface() : NativePalette::wellFill());
    bar->update();
}

void NativeControlCluster::updateSelection(std::optional<NativeMotionPolicy> policy) {
    NativeSelectionHighlight* highlight = highlight_.data();
    NativeSurface* bar = bar_.data();
    if (highlight == nullptr || bar == nullptr)
        return;
    NativeButton* active = nullptr;
    for (const QPointer<NativeButton>& button : selectionButtons_) {
        if (button && button->active()) {
            active = button.data();
            break;
        }
    }
    if (active == nullptr)
        return; // the highlight stays where it was
    // The highlight is pinned to the bar without insets, so a rectangle in the bar's coordinates
    // is also right in the highlight's own.
    const QRectF rect(QPointF(active->mapTo(bar, QPoint(0, 0))), QSizeF(active->size()));
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return; // laid out later; the button's next move or resize calls back
    const NativeMotionPolicy resolved =
        policy.value_or(NativeMotionPolicy::resolve(this, NativeMotionKind::feedback));

    const Appearance appearance = NativePalette::currentAppearance();
    const bool accents = active->look().accentsSelection;
    const QColor fill = accents ? NativePalette::accent().resolve(appearance)
                                : NativePalette::segmentFill().resolve(appearance);
    std::optional<QColor> stroke;
    if (accents)
        stroke = withAlpha(NativePalette::accentOutline().resolve(appearance), 0.55);
    // Colours are set before the early return below, so a button whose look changed in place is
    // recoloured even though nothing moves.
    highlight->setColours(fill, stroke);
    highlight->setShown(true);

    const bool full = resolved.mode == NativeMotionPolicy::Mode::full;
    // A repeated call for the same place leaves a running slide alone. The other modes go on, so
    // an immediate pass ends the slide through `setRect` even when the rectangle is unchanged.
    if (selectionRect_ && *selectionRect_ == rect && full)
        return;
    const bool hadPrevious = selectionRect_.has_value();
    selectionRect_ = rect;
    // Read before `setRect` overwrites it. If a slide from x 0 to 100 has reached 40 when the
    // target becomes 200, the new slide runs from 40 to 200.
    const QRectF onScreen = highlight->presentedRect();
    const double duration = !hadPrevious ? 0 : full ? kSlideSeconds : resolved.duration;
    NativeMotionPolicy fade; // immediate: removes a running crossfade
    if (resolved.mode == NativeMotionPolicy::Mode::crossfade && hadPrevious)
        fade = {NativeMotionPolicy::Mode::crossfade, duration, false};
    applyFadeTransition(NativeLayer::of(*highlight), fade);
    highlight->setRect(rect);
    // The first placement has no previous rectangle and so stays a jump.
    if (full && hadPrevious && !onScreen.isEmpty())
        highlight->slideFrom(onScreen, kSlideSeconds);
}

void NativeControlCluster::layoutNow() {
    // Top-down, so every view has its final frame before the highlight is placed.
    const auto activate = [](QWidget& view, const auto& self) -> void {
        if (QLayout* layout = view.layout())
            layout->activate();
        // Child windows are left out because they are not placed by this cluster's layouts.
        for (QObject* child : view.children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow())
                self(*widget, self);
    };
    activate(*this, activate);
    // Activating the layouts may already have placed the highlight through the buttons' move
    // events; this last pass uses the final frames.
    layoutPass();
}

void NativeControlCluster::layoutPass() {
    // A pass that changed the cluster's size is a resize: the highlight jumps.
    std::optional<NativeMotionPolicy> policy;
    // `lastLayoutSize_` starts as the invalid size -1 × -1, so the first pass counts as a resize
    // too and does not animate.
    if (size() != lastLayoutSize_)
        policy = NativeMotionPolicy{};
    lastLayoutSize_ = size();
    updateSelection(policy);
}

bool NativeControlCluster::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        updateBarFill();
        // The default policy is the immediate one, so new colours appear without a slide or a
        // crossfade.
        updateSelection(NativeMotionPolicy{});
    } else if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        updateBarFill();
    }
    return QWidget::event(event);
}

bool NativeControlCluster::eventFilter(QObject* watched, QEvent* event) {
    // This is also how a placement that `updateSelection` gave up for a button without a size gets
    // done later. The event itself is passed on, so the button still handles it.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && selects_)
        layoutPass();
    return QWidget::eventFilter(watched, event);
}

void NativeControlCluster::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPass();
}

} // namespace zav
