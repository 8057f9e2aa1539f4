/*
 * Turns a scroll area's geometry and scroll positions into a gradient mask and keeps it on the
 * viewport. Data runs one way: edgeFadeInput() reads the widgets into plain values, edgeFadeMask()
 * computes the mask from those values alone, and apply() converts its stops to viewport
 * coordinates for an opacity effect. Scroll bar signals and filtered events lead to update(),
 * which compares the new mask with the stored one, so unchanged geometry leaves the effect alone.
 * When nothing fades, the effect is disabled but stays installed.
 */
#include "controls/motion/EdgeFade.h"

#include "controls/motion/EdgeFadeEffect.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QLinearGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>

namespace zav {
namespace {

bool finiteSize(const QSizeF& size) {
    return std::isfinite(size.width()) && std::isfinite(size.height());
}

QColor black(double alpha) {
    QColor colour(Qt::black);
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

double clamp01(double value) {
    // NaN would pass through std::clamp unchanged, so a non-finite value becomes 0 here.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

const QHeaderView* tableHeaderOf(const QAbstractScrollArea& area) {
    if (const auto* table = qobject_cast<const QTableView*>(&area))
        return table->horizontalHeader();
    if (const auto* tree = qobject_cast<const QTreeView*>(&area))
        return tree->header();
    return nullptr;
}

} // namespace

std::optional<EdgeFadeMask> edgeFadeMask(const EdgeFadeInput& input) {
    // Written as !(x > 0) so that a NaN length is rejected too; x <= 0 would let it through.
    if (!(input.edgeFade > 0) || !input.hasDocument || !finiteSize(input.bounds) ||
        input.bounds.width() <= 0 || input.bounds.height() <= 0)
        return std::nullopt;

    EdgeFadeMask mask;
    if (input.above + input.below > 0.5)
        mask.axis = EdgeFadeAxis::vertical;
    else if (input.tableHeader)
        return std::nullopt; // tables with a visible header never fade sideways
    else if (input.before + input.after > 0.5)
        mask.axis = EdgeFadeAxis::horizontal;
    else
        return std::nullopt;
    const bool vertical = mask.axis == EdgeFadeAxis::vertical;
    // Each end is judged by itself: at value 0 in a range of 0 to 100, above is 0 and below is
    // 100, so just the tail fades.
    mask.headFades = (vertical ? input.above : input.before) > 0.5;
    mask.tailFades = (vertical ? input.below : input.after) > 0.5;

    const double d = vertical ? input.bounds.height() : input.bounds.width();
    const double c = vertical ? input.clip.height() : input.clip.width();
    // The cap holds two bands to 90% of the clip: a clip of 40 gives 18 each, while one of 400
    // gets the full 32 when edgeFade is 32.
    mask.band = std::min(0.45 * c, input.edgeFade);
    double header = 0;
    if (vertical && input.tableHeader && input.headerBottom.has_value()) {
        header = std::max(*input.headerBottom, input.topContentInset);
        // The header's edge is rounded up to a whole device pixel: 25 at scale 1.5 becomes 38 /
        // 1.5, about 25.33. Without a scale it goes up to the next half, 25.2 to 25.5.
        header = input.backingScale > 0 ? std::ceil(header * input.backingScale) / input.backingScale
                                        : std::ceil(2 * header) / 2;
    }
    // The fade starts at whichever is lower, header or clip top, so a header over the clip falls
    // into the opaque head.
    const double f = vertical ? std::max(header, input.clip.top()) : input.clip.left();
    const double g = vertical ? input.clip.bottom() : input.clip.right();
    const double w = input.bounds.width();
    const double ht = input.bounds.height();
    if (vertical) {
        mask.head = QRectF(0, 0, w, std::max(f, 0.0));
        mask.fade = QRectF(0, f, w, std::max(g - f, 0.0));
        mask.tail = QRectF(0, g, w, std::max(d - g, 0.0));
        mask.start = QPointF(0.5, 0);
        mask.end = QPointF(0.5, 1);
    } else {
        mask.head = QRectF(0, 0, std::max(f, 0.0), ht);
        mask.fade = QRectF(f, 0, std::max(g - f, 0.0), ht);
        mask.tail = QRectF(g, 0, std::max(d - g, 0.0), ht);
        mask.start = QPointF(0, 0.5);
        mask.end = QPointF(1, 0.5);
    }

    // The graded length divides the stop positions below; the floor of 1 prevents a division by
    // zero when the header covers the whole clip.
    const double o = std::max(g - f, 1.0);
    mask.hidden = std::min(0.1 * mask.band, 3.0);
    const double rest = mask.band - mask.hidden;
    static constexpr std::array<double, 5> steps{0, 0.25, 0.5, 0.75, 1};
    mask.stops.reserve(12);
    // This stop and the next share one alpha, so a fading end is fully transparent across the
    // whole `hidden` part before it shades.
    mask.stops.append({0.0, black(mask.headFades ? 0 : 1)});
    // Squaring t makes the content appear slowly at first. For a band of 32 over a length of 400,
    // hidden is 3 and rest 29: positions run from 3/400 = 0.0075 to 32/400 = 0.08, with alphas 0,
    // 0.0625, 0.25, 0.5625 and 1.
    for (double t : steps)
        mask.stops.append({clamp01((mask.hidden + rest * t) / o), black(mask.headFades ? t * t : 1)});
    // The tail mirrors the head, and t runs from 1 down to 0 so that positions keep rising: in the
    // same example from 0.92 to 0.9925.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        const double t = *step;
        mask.stops.append({clamp01((o - mask.hidden - rest * t) / o), black(mask.tailFades ? t * t : 1)});
    }
    mask.stops.append({1.0, black(mask.tailFades ? 0 : 1)});
    return mask;
}

EdgeFadeInput edgeFadeInput(const QAbstractScrollArea& area, double edgeFade) {
    EdgeFadeInput input;
    input.edgeFade = edgeFade;
    input.bounds = QSizeF(area.size());
    input.clip = QRectF(area.viewport()->geometry());
    // Other scroll areas, such as item views, keep the default of true.
    if (const auto* scroll = qobject_cast<const QScrollArea*>(&area))
        input.hasDocument = scroll->widget() != nullptr;
    const QScrollBar* vertical = area.verticalScrollBar();
    const QScrollBar* horizontal = area.horizontalScrollBar();
    input.above = vertical->value() - vertical->minimum();
    input.below = vertical->maximum() - vertical->value();
    input.before = horizontal->value() - horizontal->minimum();
    input.after = horizontal->maximum() - horizontal->value();
    if (const QHeaderView* header = tableHeaderOf(area); header != nullptr && !header->isHidden()) {
        input.tableHeader = true;
        // Mapped into the area's coordinates, the same ones `clip` uses, so edgeFadeMask() can
        // compare the two.
        if (header->parentWidget() != nullptr)
            input.headerBottom = header->mapTo(&area, QPoint(0, header->height())).y();
    }
    // The handle is null until the window has a native counterpart; the scale of 0 then selects
    // rounding to halves.
    const QWindow* handle = area.window()->windowHandle();
    input.backingScale = handle != nullptr ? handle->devicePixelRatio() : 0;
    return input;
}

void followEdgeFadeArea(QAbstractScrollArea& area, QObject& owner, const std::function<void()>& changed) {
    for (const QScrollBar* bar : {area.verticalScrollBar(), area.horizontalScrollBar()}) {
        QObject::connect(bar, &QScrollBar::valueChanged, &owner, changed);
        QObject::connect(bar, &QScrollBar::rangeChanged, &owner, changed);
    }
    area.installEventFilter(&owner);
    // The viewport can change size while the area does not, for instance when a scroll bar
    // appears, so it is watched as well.
    area.viewport()->installEventFilter(&owner);
}

bool changesEdgeFade(const QEvent& event) {
    switch (event.type()) {
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::Show:
        return true;
    default:
        return false;
    }
}

NativeEdgeFade::NativeEdgeFade(QAbstractScrollArea& area)
    : QObject(&area)
    , area_(area) {
    // No mask is computed yet; the first comes with a later signal, event or update() call.
    followEdgeFadeArea(area, *this, [this] { update(); });
}

void NativeEdgeFade::setEdgeFade(double length) {
    edgeFade_ = length;
    update();
}

void NativeEdgeFade::update() {
    std::optional<EdgeFadeMask> mask = edgeFadeMask(edgeFadeInput(area_, edgeFade_));
    // An equal mask is not enough: if the effect was deleted or disabled from outside, isMasking()
    // disagrees with the stored mask and it is applied again.
    if (mask == mask_ && (mask_.has_value() == isMasking()))
        return;
    mask_ = std::move(mask);
    apply();
}

bool NativeEdgeFade::isMasking() const {
    return effect_ != nullptr && effect_->isEnabled();
}

// The mask goes on the viewport, so its gradient is mapped from the scroll view's coordinates into the
// viewport's; the parts of the viewport outside the graded area stay opaque.
void NativeEdgeFade::apply() {
    if (!mask_.has_value()) {
        if (effect_ != nullptr)
            effect_->setEnabled(false);
        return;
    }
    QWidget* viewport = area_.viewport();
    // A widget holds one graphics effect and deletes it when another is set. If ours was replaced,
    // a new one is installed, which in turn deletes the replacement.
    if (effect_ == nullptr || viewport->graphicsEffect() != effect_) {
        auto* effect = new EdgeFadeEffect(*viewport); // owned by the viewport
        effect->setOpacity(1);                        // only the mask takes opacity away
        viewport->setGraphicsEffect(effect);
        effect_ = effect;
    }
    const bool vertical = mask_->axis == EdgeFadeAxis::vertical;
    const QRectF clip(viewport->geometry());
    const double origin = vertical ? clip.top() : clip.left();
    const double length = std::max(vertical ? clip.height() : clip.width(), 1.0);
    // Zero when the fade starts at the viewport's edge, positive when a header covers the first
    // part of it.
    const double from = (vertical ? mask_->fade.top() : mask_->fade.left()) - origin;
    const double span = vertical ? mask_->fade.height() : mask_->fade.width();
    constexpr double sharp = 1e-6;
    QGradientStops stops;
    if (from > 0) {
        stops.append({0.0, black(1)});
        // The opaque stretch stops a hair before the fade begins, so opacity jumps there instead
        // of shading: with from 24 and length 400 it ends just under 0.06.
        stops.append({clamp01(from / length - sharp), black(1)});
    }
    for (const QGradientStop& stop : mask_->stops)
        stops.append({clamp01((from + stop.first * span) / length), stop.second});
    if (from + span < length) {
        stops.append({clamp01((from + span) / length + sharp), black(1)});
        stops.append({1.0, black(1)});
    }
    QLinearGradient gradient(QPointF(0, 0), vertical ? QPointF(0, length) : QPointF(length, 0));
    gradient.setStops(stops);
    effect_->setOpacityMask(QBrush(gradient));
    // Needed for an existing effect too, since an earlier pass without a mask may have disabled
    // it.
    effect_->setEnabled(true);
}

bool NativeEdgeFade::eventFilter(QObject* watched, QEvent* event) {
    if (changesEdgeFade(*event))
        update();
    return QObject::eventFilter(watched, event);
}

} // namespace zav
