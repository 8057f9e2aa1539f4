/*
 * Draws one timeline row and turns pointer, wheel, menu and drop events on it into owner
 * callbacks. Geometry comes from mapping(), so painting, hit testing and drop times share one
 * conversion between x and seconds. A left press asks lanePress for a decision. That decision
 * either finishes at once or starts a gesture, which mouse moves advance through gestureStep and
 * the release ends with finished set to true. Gestures change the lane's own layer first, so the
 * row follows the pointer before the owner answers. Since a callback may delete the lane, code
 * that continues after one checks the result or a QPointer first.
 */
#include "studio/views/timeline/NativeStudioLane.h"

#include "controls/events/NativeInputOrigin.h"
#include "design/NativePalette.h"
#include "studio/viewcore/StudioBlockDrop.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/StudioGlyphs.h"
#include "studio/views/StudioHaptics.h"
#include "studio/views/StudioScrollFade.h"
#include "studio/views/StudioTileDrawing.h"
#include "studio/views/timeline/StudioTimelineDrawing.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zav {

// The name is read from item_, not from the parameter, because the initialiser list has already
// moved the parameter away. Mouse tracking makes Qt deliver moves with no button held, which the
// hover time and the cursor shapes depend on. The width may grow with the parent, while the height
// stays at the one sizeHint gives.
NativeStudioLane::NativeStudioLane(StudioLayer layer, QWidget* parent)
    : NativeStudioKeyControl(QAccessible::Button, parent)
    , item_(std::move(layer)) {
    setAccessibleName(QString::fromStdString(item_.sound.name));
    setAcceptDrops(true);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Defined here, where QMenu is a complete type: the header only forward-declares it, and
// destroying the unique_ptr member needs the full definition.
NativeStudioLane::~NativeStudioLane() = default;

// Every setter leaves an unchanged lane alone: a refresh of hundreds of lanes repaints only what changed.

void NativeStudioLane::setItem(StudioLayer item) {
    if (item_ == item) {
        return;
    }
    item_ = std::move(item);
    update();
}

void NativeStudioLane::setTotal(double seconds) {
    if (total_ == seconds) {
        return;
    }
    total_ = seconds;
    update();
}

void NativeStudioLane::setDuration(double seconds) {
    if (duration_ == seconds) {
        return;
    }
    duration_ = seconds;
    update();
}

void NativeStudioLane::setSelected(bool selected) {
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    update();
}

void NativeStudioLane::setAlsoSelected(bool alsoSelected) {
    if (alsoSelected_ == alsoSelected) {
        return;
    }
    alsoSelected_ = alsoSelected;
    update();
}

void NativeStudioLane::setDimmed(bool dimmed) {
    if (dimmed_ == dimmed) {
        return;
    }
    dimmed_ = dimmed;
    update();
}

void NativeStudioLane::setPeaks(std::vector<float> peaks) {
    if (peaks_ == peaks) {
        return;
    }
    peaks_ = std::move(peaks);
    update();
}

void NativeStudioLane::setDetailsOpen(bool open) {
    if (detailsOpen_ == open) {
        return;
    }
    detailsOpen_ = open;
    update();
}

void NativeStudioLane::setMarkers(std::vector<double> seconds) {
    if (markers_ == seconds) {
        return;
    }
    markers_ = std::move(seconds);
    update();
}

void NativeStudioLane::setAccessoryWidth(double width) {
    if (accessoryWidth_ == width) {
        return;
    }
    accessoryWidth_ = width;
    update();
}

void NativeStudioLane::setSpan(StudioTimelineSpan span) {
    if (span_ == span) {
        return;
    }
    span_ = span;
    update();
}

void NativeStudioLane::setSteps(int steps) {
    // Compares with the clamped value, so passing -3 to a lane already at 0 steps counts as
    // unchanged and causes no repaint.
    if (steps_ == std::max(steps, 0)) {
        return;
    }
    steps_ = std::max(steps, 0);
    update();
}

// Built anew on each call from the current width, total and span, so there is no cached geometry
// to invalidate after a resize or a setter.
StudioTimelineMapping NativeStudioLane::mapping() const {
    return StudioTimelineMapping(width(), total_, span_);
}

double NativeStudioLane::timeAt(double x) const {
    return mapping().timeAt(x);
}

// Reads the live offset and duration, which gestureStep rewrites, so the block being drawn and
// hit-tested is the one under the drag and not the one last set by the owner.
StudioRect NativeStudioLane::itemRect() const {
    return laneItemRect(mapping(), item_.offset, duration_, height());
}

// Collects what the snapping rules need except the start, which snapStart fills in itself and
// laneMoveStep works out from the drag. The previous target is passed along so that the rules can
// tell a newly reached target from one still being held.
StudioSnapInput NativeStudioLane::snapInput(bool bypass) const {
    StudioSnapInput input;
    input.bypass = bypass;
    input.targets = snapTargets_;
    input.frameDuration = frameDuration_;
    input.duration = duration_;
    input.pointsPerSecond = mapping().pointsPerSecond();
    input.previous = snappedTo_;
    return input;
}

// The target is stored on each call, also when there is none, because the next snapInput hands it
// back as the previous one. Whether to play the haptic was already decided in the snap; nothing is
// compared here.
void NativeStudioLane::adoptSnap(const StudioSnap& snap) {
    snappedTo_ = snap.snappedTo;
    if (snap.haptic) {
        StudioHaptics::performAlignment();
    }
}

// Not a pure query: it replaces snappedTo_, so the result of one call feeds the next one during a
// drag.
double NativeStudioLane::snapStart(bool bypass, double start) {
    StudioSnapInput input = snapInput(bypass);
    input.start = start;
    const StudioSnap snap = laneSnapStart(input);
    adoptSnap(snap);
    return snap.start;
}

void NativeStudioLane::performPress() {
    callTimelineCallback(this, onSelect_);
}

QString NativeStudioLane::accessibleValueText() const {
    return QString::fromStdString(laneAccessibilityValue(item_.offset, item_.muted));
}

QSize NativeStudioLane::sizeHint() const {
    return {0, static_cast<int>(kStudioLaneHeight)};
}

// --- Pointer

void NativeStudioLane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        NativeStudioKeyControl::mousePressEvent(event);
        return;
    }
    press(*event, 1);
}

// Qt sends this event in place of the second press of a double click, so the count of 2 has to be
// supplied here. The first click has already gone through mousePressEvent with a count of 1.
void NativeStudioLane::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        NativeStudioKeyControl::mouseDoubleClickEvent(event);
        return;
    }
    press(*event, 2);
}

// Gathers the pointer state, lets lanePress choose one action and carries it out. Selecting comes
// before the action, so the owner hears of the selection before a pattern change, a details toggle
// or the first step of a drag.
void NativeStudioLane::press(QMouseEvent& event, int clickCount) {
    event.accept();
    setFocus(Qt::MouseFocusReason);
    const QPointF point = event.position();
    StudioLanePressInput input;
    input.x = point.x();
    input.y = point.y();
    input.height = height();
    input.clickCount = clickCount;
    input.shift = event.modifiers().testFlag(Qt::ShiftModifier);
    input.control = event.modifiers().testFlag(Qt::ControlModifier);
    input.item = itemRect();
    // Without a pattern the size keeps its default, and lanePress sees a lane that has no step
    // cells.
    if (item_.pattern) {
        input.patternSize = item_.pattern->size();
    }
    input.steps = steps_;
    const StudioLanePress decision = lanePress(input);
    using Action = StudioLanePress::Action;
    // Extending the selection is the whole press: it neither selects this lane alone nor starts a
    // gesture.
    if (decision.action == Action::extendSelection) {
        callTimelineCallback(this, onExtendSelection_, decision.extendWithShift);
        return;
    }
    // A false result ends the press here, because onSelect_ may have rebuilt the timeline and the
    // code below still uses members.
    if (decision.selects && !callTimelineCallback(this, onSelect_)) {
        return;
    }
    switch (decision.action) {
    case Action::toggleDetails:
        callTimelineCallback(this, onToggleDetails_);
        return;
    // Relies on lanePress returning this action only when the layer has a pattern and an entry was
    // hit, as both optionals are read unchecked. Painting repeats a short pattern across the
    // steps, so with 16 entries and 32 steps flipping entry 3 changes cells 3 and 19.
    case Action::toggleStep: {
        std::vector<bool>& pattern = *item_.pattern;
        const std::size_t entry = *decision.patternEntry;
        pattern[entry] = !pattern[entry];
        update();
        callTimelineCallback(this, onPattern_, pattern);
        return;
    }
    case Action::trimLeft:
    case Action::trimRight:
    // Only records the start of the drag; the layer stays as it is until gestureStep runs.
    case Action::move:
        gesture_ = decision.action == Action::move       ? Gesture::move
                   : decision.action == Action::trimLeft ? Gesture::trimLeft
                                                         : Gesture::trimRight;
        pressX_ = point.x();
        // The snapshot is the base for each later step. Applying the full distance to it, and not
        // a small distance to the last result, keeps snapping and rounding from adding up during
        // the drag.
        pressed_ = item_;
        // Forgets the target of an earlier drag, so this one begins with no previous target.
        snappedTo_.reset();
        if (gesture_ == Gesture::move) {
            setCursor(Qt::ClosedHandCursor);
        }
        return;
    // Nothing is left to do for a press that at most selects. The extendSelection case has
    // returned above and is listed so that the switch names each action.
    case Action::none:
    case Action::extendSelection:
        return;
    }
}

// Applies the whole distance since the press to the snapshot: a press at x 300 with the pointer
// now at 340 gives 40, however many events came between. The callback comes last in both branches
// because it may delete the lane.
void NativeStudioLane::gestureStep(const QMouseEvent& event, bool finished) {
    const double dx = event.position().x() - pressX_;
    const StudioTimelineMapping map = mapping();
    if (gesture_ == Gesture::move) {
        // Holding Alt turns snapping off for this step only; the modifier is read again on each
        // event, so it can be pressed or let go in mid-drag.
        const StudioMoveStep step =
            laneMoveStep(pressed_.offset, dx, total_, snapInput(event.modifiers().testFlag(Qt::AltModifier)));
        adoptSnap(step.snap);
        item_.offset = step.offset;
        update();
        callTimelineCallback(this, onMove_, finished, item_.offset);
        return;
    }
    const StudioTrimStep step = laneTrimStep(
        pressed_, gesture_ == Gesture::trimLeft ? StudioLaneEdge::left : StudioLaneEdge::right, dx,
        map.pointsPerSecond());
    // The layer and the duration are taken from the same step, since itemRect places the block by
    // offset and duration together and a trim at the left edge can change both.
    item_ = step.layer;
    duration_ = step.duration;
    update();
    callTimelineCallback(this, onTrim_, finished, item_.clipIn, item_.clipOut, item_.offset);
}

void NativeStudioLane::mouseMoveEvent(QMouseEvent* event) {
    // While a gesture runs, hover reports and cursor changes are suspended. A move without the
    // left button changes nothing and leaves the gesture open until a release.
    if (gesture_ != Gesture::none) {
        if (event->buttons().testFlag(Qt::LeftButton)) {
            gestureStep(*event, false);
        }
        return;
    }
    const QPointF point = event->position();
    // Left of the track there is no time to report, so the owner gets an empty value and can
    // remove its hover line.
    const std::optional<double> time =
        point.x() >= StudioTimelineMapping::kTrackX ? std::optional<double>(timeAt(point.x())) : std::nullopt;
    if (!callTimelineCallback(this, onHover_, time)) {
        return;
    }
    updateCursor(point.x(), point.y());
}

void NativeStudioLane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || gesture_ == Gesture::none) {
        NativeStudioKeyControl::mouseReleaseEvent(event);
        return;
    }
    // Set before the final step, because onMove_ or onTrim_ may delete the lane, and resetting the
    // gesture afterwards would then write to freed memory. A plain click on the block also comes
    // through here, so the owner can receive a finished step with no distance covered.
    const QPointer<NativeStudioLane> alive(this);
    gestureStep(*event, true);
    if (alive.isNull()) {
        return;
    }
    gesture_ = Gesture::none;
    setCursor(Qt::ArrowCursor);
}

// The edges are tested before the body, as a grab zone may overlap the block and would otherwise
// show the move cursor. Pattern layers skip the edge test and show a pointing hand over their
// cells.
void NativeStudioLane::updateCursor(double x, double y) {
    const StudioRect item = itemRect();
    if (!item_.pattern && laneGrabEdge(item, x, y)) {
        setCursor(Qt::SizeHorCursor);
    } else if (item.contains(x, y)) {
        setCursor(item_.pattern ? Qt::PointingHandCursor : Qt::OpenHandCursor);
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

void NativeStudioLane::leaveEvent(QEvent* event) {
    // Reset before the hover callback, after which the lane may be gone.
    setCursor(Qt::ArrowCursor);
    if (!callTimelineCallback(this, onHover_, std::optional<double>())) {
        return;
    }
    NativeStudioKeyControl::leaveEvent(event);
}

void NativeStudioLane::wheelEvent(QWheelEvent* event) {
    offerTimelineScroll(*event, onScroll_, timeAt(event->position().x()));
}

void NativeStudioLane::contextMenuEvent(QContextMenuEvent* event) {
    // A menu request on an unselected lane selects it first, so the menu is built for the lane
    // under the pointer. A lane already in the selection, as main or additional one, leaves that
    // selection as it is.
    if (!selected_ && !alsoSelected_ && !callTimelineCallback(this, onSelect_)) {
        return;
    }
    presentTimelineMenu(*this, *event, menu_, onMenu_ ? onMenu_() : nullptr);
}

// --- Drops

void NativeStudioLane::dragEnterEvent(QDragEnterEvent* event) {
    // Handled as a move, so the drop line appears at once. Accepting here also matters because Qt
    // sends the later drag moves only to a widget that accepted the enter event.
    dragMoveEvent(event);
}

void NativeStudioLane::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptTimelineDrag(*event)) {
        // Kept as a time and not as an x, so the line stays at its place in the track if the width
        // or span changes during the drag.
        dropTime_ = timeAt(event->position().x());
        update();
    }
}

void NativeStudioLane::dragLeaveEvent(QDragLeaveEvent* event) {
    dropTime_.reset();
    update();
    event->accept();
}

void NativeStudioLane::dropEvent(QDropEvent* event) {
    // The time is worked out and the line cleared before delivery, since the drop callbacks may
    // delete the lane.
    const double time = studioDropTime(timeAt(event->position().x()));
    dropTime_.reset();
    update();
    deliverTimelineDrop(this, *event, time, onDropBlock_, onDropFiles_);
}

// --- Drawing

void NativeStudioLane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (scrollFade_) {
        scrollFade_->paint(*this, painter, [this](QPainter& layer) { paintLane(layer); });
    } else {
        paintLane(painter);
    }
}

// Paints from back to front: selection fill, rules, header, then the clipped track, with the focus
// ring over everything. Muted and dimmed lanes look alike, and the main selection takes precedence
// over the additional one.
void NativeStudioLane::paintLane(QPainter& painter) {
    const double w = width();
    const double h = height();
    const double middle = h / 2;
    const QColor colour = layerColour(item_.colour).resolve();
    const bool dim = item_.muted || dimmed_;
    const double alpha = dim ? 0.4 : 1;

    if (selected_) {
        painter.fillRect(rect(), NativePalette::selectionFill().resolve());
    } else if (alsoSelected_) {
        painter.fillRect(rect(), timelineFaded(NativePalette::selectionFill().resolve(), 0.55));
    }
    const QColor rule = studio_tokens::borderColour().resolve();
    painter.fillRect(QRectF(0, h - 1, w, 1), rule);
    painter.fillRect(QRectF(StudioTimelineMapping::kHeaderWidth, 0, 1, h), rule);

    drawTintedSymbol(painter, detailsOpen_ ? "chevron.down" : "chevron.right",
                     studio_tokens::mutedTextColour().resolve(), QRectF(12, halfPoint(middle - 5), 10, 10));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(timelineFaded(colour, dim ? 0.35 : 1));
    painter.drawEllipse(QRectF(28, middle - 4, 8, 8));
    painter.restore();

    const QFont font = studioFont(12, selected_ ? QFont::DemiBold : QFont::Normal);
    const QColor nameColour =
        dim ? studio_tokens::mutedTextColour().resolve() : studio_tokens::primaryTextColour().resolve();
    // The name shares its space with the accessory buttons: with none it gets 156 points, with 40
    // points of buttons 116, and from 156 points upwards the width is held at 0 and never turns
    // negative.
    const double nameWidth = std::max(164 - accessoryWidth_ - 8, 0.0);
    drawStudioText(painter, QString::fromStdString(item_.sound.name), font, nameColour, 44,
                   textTopForMiddle(font, middle), nameWidth);

    const StudioTimelineMapping map = mapping();
    painter.save();
    // Keeps the block, markers and drop line off the header when their x falls left of the track.
    // The restore below lifts the clip again, so the focus ring can run round the whole row.
    painter.setClipRect(QRectF(216, 0, map.trackWidth() + 8, h), Qt::IntersectClip);
    paintItem(painter, itemRect(), alpha);
    paintMarkers(painter);
    painter.restore();

    if (hasFocus() && keyboardFocusMode()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(NativePalette::focusRing().resolve(), 2));
        painter.setBrush(Qt::NoBrush);
        // The inset of 1 keeps the ring, which is 2 wide and centred on its path, inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        painter.restore();
    }
}

void NativeStudioLane::paintItem(QPainter& painter, const StudioRect& block, double alpha) {
    const QColor colour = layerColour(item_.colour).resolve();
    const QRectF box = timelineQRect(block);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    // The lane's alpha multiplies the block's own strength, so a muted lane fades in both states:
    // selected 0.4 × 0.88 = 0.352, unselected 0.4 × 0.16 = 0.064.
    painter.fillPath(shape, timelineFaded(colour, alpha * (selected_ ? 0.88 : 0.16)));
    painter.setPen(QPen(timelineFaded(colour, alpha * (selected_ ? 1 : 0.45)), 1));
    painter.setBrush(Qt::NoBrush);
    // Moving the path in by half the pen width keeps the outline inside the filled shape, and the
    // radius shrinks by the same half to stay parallel to it.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);

    // A selected block is filled strongly in the layer colour, so its content turns white to stand
    // out; otherwise the content uses the layer colour on a faint fill.
    const QColor content = selected_ ? timelineFaded(QColor(Qt::white), alpha * 0.9) : timelineFaded(colour, alpha * 0.85);
    if (item_.pattern) {
        // An empty pattern has no entry to read: no cells.
        const std::vector<bool>& pattern = *item_.pattern;
        if (!pattern.empty() && steps_ > 0) {
            const double cell = block.width / steps_;
            const QRectF clip = painter.clipBoundingRect();
            // Only cells near the clip are drawn, with one spare on each side, so a zoomed-in
            // pattern does not cost a pass over all its steps. With 32 cells 10 wide, a block at
            // 216 and a clip from 256 to 316, this gives cells 3 to 11.
            const int first = static_cast<int>(std::clamp(std::floor((clip.left() - block.x) / cell) - 1, 0.0, double(steps_ - 1)));
            const int last = static_cast<int>(std::clamp(std::ceil((clip.right() - block.x) / cell) + 1, 0.0, double(steps_ - 1)));
            painter.setPen(Qt::NoPen);
            for (int i = first; i <= last; ++i) {
                QColor cellColour = content;
                // The modulo repeats a pattern shorter than the step count. Cells that are off
                // stay visible but faint, with each fourth one stronger as a beat guide. setAlphaF
                // replaces the alpha already in the colour, so the lane's alpha is multiplied in
                // again.
                if (!pattern[static_cast<std::size_t>(i) % pattern.size()]) {
                    cellColour.setAlphaF(static_cast<float>(alpha * (i % 4 == 0 ? 0.28 : 0.16)));
                }
                painter.setBrush(cellColour);
                painter.drawRoundedRect(timelineQRect(laneStepCellRect(block, i, steps_)), 2.5, 2.5);
            }
        }
    } else if (!peaks_.empty()) {
        painter.save();
        // Intersecting keeps the track clip in force while also cutting the bars at the block's
        // rounded corners.
        painter.setClipPath(shape, Qt::IntersectClip);
        const StudioRect bars = block.insetBy(5, 4);
        drawPeakBars(painter, peaks_, content, true, 0, true, content, timelineQRect(bars));
        painter.restore();
    }

    QPainterPath fades;
    if (const std::optional<StudioCubic> in = fadeInCurve(block, item_.fadeIn, duration_)) {
        addTimelineCubic(fades, *in);
    }
    if (const std::optional<StudioCubic> out = fadeOutCurve(block, item_.fadeOut, duration_)) {
        QPainterPath outPath;
        addTimelineCubic(outPath, *out);
        fades.addPath(outPath);
    }
    if (!fades.isEmpty()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(content, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(fades);
    }
    painter.restore();
}

void NativeStudioLane::paintMarkers(QPainter& painter) {
    const StudioTimelineMapping map = mapping();
    const QColor accent = studio_tokens::accentColour().resolve();
    const QColor markerColour = timelineFaded(accent, 0.35);
    for (const double marker : markers_) {
        // Written as a negated comparison so that NaN is skipped too. With a total of 10, a marker
        // at 10 is drawn and one at 10.5 is not.
        if (!(marker <= total_)) {
            continue;
        }
        painter.fillRect(QRectF(timelineHalfPoint(map.xForTime(marker)) - 0.5, 0, 1, height()), markerColour);
    }
    if (dropTime_) {
        drawTimelineDropLine(painter, map.xForTime(*dropTime_), height());
    }
}

// The fade is not owned: the member is a QPointer, so one deleted elsewhere reads as null in
// paintEvent and the lane paints itself directly.
void NativeStudioLane::setScrollFade(StudioScrollFade* fade) {
    scrollFade_ = fade;
}

} // namespace zav
