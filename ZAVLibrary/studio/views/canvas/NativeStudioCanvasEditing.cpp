/*
 * Turns keyboard, mouse, menu and drag-and-drop input on the sound canvas into edits of the keys
 * in sound_ and into callbacks to the canvas's owner. A press hit-tests the handles, keys and
 * curves, then picks a tracking mode that later moves and the release follow until the mode is
 * cleared. Key edits change sound_ in place and go through storeEdit, while length and marker
 * changes are handed out as new values and leave the canvas's own copies alone. The change
 * callback's flag separates steps of a running drag (false) from finished edits (true). Keys are
 * addressed by line and index, so a stored reference goes stale when its line gains or loses a
 * key; several methods look the key up again before using it.
 */
#include "studio/views/canvas/NativeStudioCanvas.h"

#include "controls/menus/NativeCommandMenu.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"
#include "studio/viewcore/StudioBlockDrop.h"
#include "studio/views/StudioAccessible.h"
#include "studio/views/StudioHaptics.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

StudioCanvasPoint canvasPointOf(QPointF point) {
    return {point.x(), point.y()};
}

// Callers pass the result on as the free flag, which turns snapping off while the pointer is
// dragging.
bool altHeld(const QInputEvent& event) {
    return event.modifiers().testFlag(Qt::AltModifier);
}

// Remembers the target a drag snapped to; the alignment haptic plays once for each new target.
double alignedTo(std::optional<double>& remembered, double target) {
    // An empty optional compares unequal to a number, so the first snap plays the haptic. Staying
    // on 0.5 over many moves plays it once; going from 0.5 to 0.75 plays it again.
    if (remembered != target) {
        StudioHaptics::performAlignment();
    }
    remembered = target;
    return target;
}

bool isDeleteKey(int key) {
    return key == Qt::Key_Backspace || key == Qt::Key_Delete;
}

// Uses the explicit size because a string_view need not end in a null character.
QString canvasText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// --- Reports

void NativeStudioCanvas::storeEdit(bool final, bool report) {
    // The report comes last, so the receiver runs after the picture and the accessible elements
    // have caught up with sound_. Callers that still have to change the selection pass report as
    // false and call onChange_ themselves afterwards.
    redraw();
    updateAccessibility();
    dropPointElementsBeyondKeys();
    if (report && onChange_) {
        onChange_(sound_, final);
    }
}

// --- Keys

void NativeStudioCanvas::removeKey(Line line, int index) {
    // Works on the live vector inside sound_, so the erase below is already the edit. The index
    // must come from the current key list.
    std::vector<StudioKey>& keys = canvasLineKeys(sound_, line);
    if (!canvasKeyRemovable(keys.size(), index)) {
        StudioHaptics::beep();
        return;
    }
    keys.erase(keys.begin() + index);
    // Selection and hover may point at the erased key or at one whose index has shifted, so both
    // are cleared before the owner hears of the change. Reporting inside storeEdit would let the
    // callback run with the old references still set.
    storeEdit(true, false);
    setSelected(std::nullopt);
    setHovered(std::nullopt);
    callStored(onChange_, sound_, true);
}

void NativeStudioCanvas::removeSelected() {
    if (selected_) {
        removeKey(selected_->line, selected_->index);
    }
}

// Looks the ease up by its raw name and changes the selected key. An unknown name, no selection or
// a selection that no longer matches a key leaves the sound untouched and sends no report.
void NativeStudioCanvas::setEase(const QString& name) {
    const std::optional<StudioKey::Ease> ease = StudioKey::easeFromRawValue(name.toStdString());
    if (!selected_ || !ease || canvasKeyAt(sound_, *selected_) == nullptr) {
        return;
    }
    canvasLineKeys(sound_, selected_->line)[static_cast<std::size_t>(selected_->index)].ease = *ease;
    storeEdit(true);
}

// Applies to the selected key, or to the keys of both lines when nothing is selected. A selection
// that no longer matches a key ends the call instead of falling through to the whole sound.
void NativeStudioCanvas::applyEase(StudioKey::Ease ease) {
    const StudioSound before = sound_;
    if (selected_) {
        if (canvasKeyAt(sound_, *selected_) == nullptr) {
            return;
        }
        canvasLineKeys(sound_, selected_->line)[static_cast<std::size_t>(selected_->index)].ease = ease;
    } else {
        for (StudioKey& key : sound_.pitchKeys) {
            key.ease = ease;
        }
        for (StudioKey& key : sound_.loudKeys) {
            key.ease = ease;
        }
    }
    // Picking the ease that is already in place changes nothing, so the copy taken at the start
    // keeps such a choice from being reported as an edit.
    if (sound_ == before) {
        return;
    }
    storeEdit(true);
}

// Moves a key up or down by one value step; the arrow keys come through here.
void NativeStudioCanvas::nudgeValue(Line line, int index, bool up) {
    const KeyRef ref{line, index};
    if (canvasKeyAt(sound_, ref) == nullptr) {
        return;
    }
    StudioKey& key = canvasLineKeys(sound_, line)[static_cast<std::size_t>(index)];
    const double step = canvasValueStep(sound_, line);
    const double moved = key.v + (up ? step : -step);
    // Values stay within 0 to 1: with a step of 0.05, a key at 0.98 nudged up reaches 1.03 and is
    // stored as 1. A result that is not finite keeps the old value, since clamp would let NaN
    // through.
    key.v = std::isfinite(moved) ? std::clamp(moved, 0.0, 1.0) : key.v;
    // The key is selected before the owner is told, and the accessible value change is posted
    // last, once the new value is stored and reported.
    setSelected(ref);
    storeEdit(true, false);
    callStored(onChange_, sound_, true);
    postValueChanged(ref);
}

// Returns the nearby snap target, or the value as given when free is set or no target is close.
// The unsnapped value is not clamped here, so the caller has to pass one already in range. The
// plot height goes into the search for a target.
double NativeStudioCanvas::snapValue(Line line, bool free, double value) {
    const std::optional<double> snapped =
        free ? std::nullopt : canvasValueSnap(canvasValueStep(sound_, line), value, geometry().plot().height);
    if (!snapped) {
        // Forgetting the target when the drag leaves it lets the haptic play again if the pointer
        // comes back to the same value.
        snappedValue_.reset();
        return value;
    }
    return std::clamp(alignedTo(snappedValue_, *snapped), 0.0, 1.0);
}

double NativeStudioCanvas::snapTime(bool free, double fraction) {
    const StudioCanvasGeometry layout = geometry();
    // Grid steps and markers are both candidates, expressed as fractions of the layout like the
    // input. The result is such a fraction too, so key drags still have to scale it to the time
    // range of their line.
    const std::optional<double> snapped =
        free ? std::nullopt
             : canvasTimeSnap(fraction, canvasGridStepFraction(units_, layout),
                              canvasMarkerFractions(markers_, layout), canvasTimeSnapTolerance(layout));
    if (!snapped) {
        snappedTime_.reset();
        return fraction;
    }
    return alignedTo(snappedTime_, *snapped);
}

// Runs for each move and for the release of a key drag. It sets the value from the height of the
// pointer, and for inner keys also the time and the pending removal.
void NativeStudioCanvas::dragKeyStep(KeyRef ref, bool free, bool released, QPointF point) {
    if (canvasKeyAt(sound_, ref) == nullptr) {
        return;
    }
    const StudioCanvasGeometry layout = geometry();
    const StudioCanvasRect plot = layout.plot();
    std::vector<StudioKey>& keys = canvasLineKeys(sound_, ref.line);
    const auto i = static_cast<std::size_t>(ref.index);
    // Whether a key may be removed also decides whether it may move in time: keys that fail the
    // test keep their t and change in value only.
    const bool inner = canvasKeyRemovable(keys.size(), ref.index);
    // Recomputed at each step, so pulling a key away and bringing it back before the release
    // cancels the removal.
    removing_ = inner && canvasKeyPulledAway(plot, point.y());
    // Screen y grows downwards, so the value is measured up from the bottom edge. With maxY 200
    // and height 100, a pointer at y 150 gives 0.5.
    const double raw = (plot.maxY() - point.y()) / plot.height;
    keys[i].v = snapValue(ref.line, free, std::isfinite(raw) ? std::clamp(raw, 0.0, 1.0) : keys[i].v);
    if (inner) {
        // Loudness times are scaled by the repeat count, pitch times are not. With a count of 4, a
        // pointer at fraction 0.25 asks for t = 1 on the loudness line and t = 0.25 on the pitch
        // line.
        const double g = ref.line == Line::loud ? loudnessRepeatCount(sound_.repeats) : 1;
        const double at = layout.fractionAtX(point.x());
        const double f = snapTime(free, std::isfinite(at) ? std::clamp(at, 0.0, 1.0) : 0.0);
        // The wanted time goes through canvasInnerKeyTime together with the key list and the
        // current time, instead of being stored directly, because the key sits between neighbours
        // in an ordered line.
        keys[i].t = canvasInnerKeyTime(keys, ref.index, g * f, keys[i].t);
    }
    // A release that will remove the key is not reported as final here. mouseReleaseEvent calls
    // removeKey right after, and that sends the final report, so the owner gets one finished edit
    // for the gesture and not two.
    storeEdit(released && !removing_);
}

// A double click removes the key and leaves tracking_ at none, which press has set, so moves that
// follow it do not drag anything. A single press starts a key drag.
void NativeStudioCanvas::pressKey(KeyRef ref, bool doubleClick) {
    setSelected(ref);
    if (doubleClick) {
        removeKey(ref.line, ref.index);
        return;
    }
    setDragging(ref);
    tracking_ = Tracking::key;
    setCursor(Qt::ClosedHandCursor);
}

// Adds a key to the curve at the pressed x and hands the same press over to a key drag. Nothing
// happens when no key can be added there.
void NativeStudioCanvas::pressCurve(Line line, QPointF point) {
    const std::optional<StudioCanvasNewKey> added =
        canvasKeyToAdd(sound_, line, geometry().fractionAtX(point.x()));
    if (!added) {
        return;
    }
    std::vector<StudioKey>& keys = canvasLineKeys(sound_, line);
    keys.insert(keys.begin() + added->index, added->key);
    // The insert shifts later indices, so the new key is selected before the owner is told. The
    // report is not final because the drag that follows still places the key, and its release
    // sends the final one.
    storeEdit(false, false);
    const KeyRef ref{line, added->index};
    setSelected(ref);
    callStored(onChange_, sound_, false);
    // The same gesture goes on to place the new key.
    pressKey(ref, false);
}

// Returns true when the key press is used up, and false to let QWidget handle it. A time selection
// comes before a selected key, so Delete with both present cuts the span and leaves the key.
bool NativeStudioCanvas::handleKeyDown(const QKeyEvent& event) {
    const int key = event.key();
    if (selection_ && isDeleteKey(key)) {
        // The span is copied first because clearing the selection empties the optional it lives
        // in.
        const std::pair<double, double> cut = *selection_;
        setSelection(std::nullopt);
        callStored(onCut_, cut.first, cut.second);
        return true;
    }
    if (!selected_ || canvasKeyAt(sound_, *selected_) == nullptr) {
        return false;
    }
    const KeyRef ref = *selected_;
    if (isDeleteKey(key)) {
        removeKey(ref.line, ref.index);
        return true;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        std::vector<StudioKey>& keys = canvasLineKeys(sound_, ref.line);
        // A key that may not move in time still uses up the left and right arrows, so they do not
        // reach the default handling.
        if (canvasKeyRemovable(keys.size(), ref.index)) {
            const double g = ref.line == Line::loud ? loudnessRepeatCount(sound_.repeats) : 1;
            // One press moves by one grid step, scaled to the time range of the line: with a grid
            // step of 0.05 and a repeat count of 4, a loudness key moves by 0.2.
            const double step = g * canvasGridStepFraction(units_, geometry());
            StudioKey& moved = keys[static_cast<std::size_t>(ref.index)];
            moved.t = canvasInnerKeyTime(keys, ref.index, moved.t + (key == Qt::Key_Left ? -step : step), moved.t);
            storeEdit(true);
        }
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        nudgeValue(ref.line, ref.index, key == Qt::Key_Up);
        return true;
    }
    return false;
}

void NativeStudioCanvas::keyPressEvent(QKeyEvent* event) {
    if (handleKeyDown(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Walks the selection through the keys in focus order. When there is no further key, the selection
// is dropped and focus goes on to the neighbouring widget in the same direction, so Tab does not
// get stuck in the canvas.
bool NativeStudioCanvas::tabBetweenKeys(bool backwards) {
    const std::optional<KeyRef> target = canvasTabTarget(canvasFocusOrder(sound_), selected_, backwards);
    if (!target) {
        setSelected(std::nullopt);
        return focusNextPrevChild(!backwards);
    }
    setSelected(*target);
    // The point elements are refreshed before the lookup so that the target can be found. If it
    // has none, the focus event is posted for the canvas itself.
    refreshPointElements();
    if (QAccessibleInterface* element = pointElement(*target)) {
        QAccessibleEvent focused(element, QAccessible::Focus);
        postStudioAccessibleEvent(focused);
    } else {
        QAccessibleEvent focused(this, QAccessible::Focus);
        postStudioAccessibleEvent(focused);
    }
    return true;
}

// --- Pointer

std::array<StudioCanvasRect, 3> NativeStudioCanvas::selectionActionRects(double start, double end) const {
    // The buttons are as wide as their titles, so this font has to match the one they are drawn
    // with. Press and hover both take their rectangles from here and thus agree on where a button
    // is.
    const QFontMetricsF metrics(systemFont(11, QFont::DemiBold));
    std::array<double, 3> widths{};
    for (std::size_t i = 0; i < widths.size(); ++i) {
        widths[i] = metrics.horizontalAdvance(canvasText(kStudioSelectionActionTitles[i]));
    }
    return canvasSelectionActionRects(geometry(), start, end, widths);
}

void NativeStudioCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press(*event, false);
}

void NativeStudioCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    press(*event, true);
}

// Collects what lies under the pointer into a context, lets canvasPressTarget choose among the
// hits, and starts the matching action or tracking mode. Both single and double clicks of the left
// button arrive here.
void NativeStudioCanvas::press(QMouseEvent& event, bool doubleClick) {
    event.accept();
    setFocus(Qt::MouseFocusReason);
    // Clears the mode of any earlier gesture first, so the branches that return without setting
    // one leave later moves to hover.
    tracking_ = Tracking::none;
    const QPointF at = event.position();
    const StudioCanvasPoint point = canvasPointOf(at);
    const StudioCanvasGeometry layout = geometry();

    StudioCanvasPressContext context;
    context.empty = isEmpty_;
    context.overview = overview_;
    context.shift = event.modifiers().testFlag(Qt::ShiftModifier);
    std::optional<StudioSelectionAction> action;
    if (selection_) {
        const auto rects = selectionActionRects(selection_->first, selection_->second);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            if (canvasRectContains(rects[i], point)) {
                // The order of the rectangles must follow the order of StudioSelectionAction,
                // because the index is cast straight to the enum.
                action = static_cast<StudioSelectionAction>(i);
            }
        }
    }
    context.onAction = action.has_value();
    const std::optional<StudioCanvasRect> length = canvasLengthHandleRect(layout, clipOut_);
    // Handles are hit in a rectangle grown around them. Hover uses the same margins, so the resize
    // cursor appears where a press takes hold.
    context.onLength = length && canvasRectContains(grownCanvasRect(*length, 4, 6), point);
    const auto clips = canvasClipHandleRects(layout, clipIn_, clipOut_);
    context.onClipIn = canvasRectContains(grownCanvasRect(clips[0], 3, 3), point);
    context.onClipOut = canvasRectContains(grownCanvasRect(clips[1], 3, 3), point);
    // A key wins over the curve it sits on: the line is tested only when no key was hit. In the
    // overview neither is tested, so keys cannot be edited there.
    const std::optional<KeyRef> key = overview_ ? std::nullopt : canvasKeyHit(sound_, layout, point);
    const std::optional<Line> line = overview_ || key ? std::nullopt : canvasLineHit(sound_, layout, point);
    context.onKey = key.has_value();
    context.onCurve = line.has_value();

    switch (canvasPressTarget(layout, point, context)) {
    case StudioCanvasPress::nothing:
        return;
    case StudioCanvasPress::cue:
        tracking_ = Tracking::cue;
        stepCue(altHeld(event), at.x(), true);
        return;
    case StudioCanvasPress::action: {
        // An action is found only while a selection exists, so the dereference relies on this case
        // being chosen just when onAction was set. The span is copied before it is cleared and
        // then goes to the callback for the chosen button.
        const std::pair<double, double> span = *selection_;
        setSelection(std::nullopt);
        const auto& report = *action == StudioSelectionAction::keep     ? onCrop_
                             : *action == StudioSelectionAction::remove ? onCut_
                                                                        : onSplit_;
        callStored(report, span.first, span.second);
        return;
    }
    case StudioCanvasPress::length:
        tracking_ = Tracking::length;
        // The starting length is kept so that the whole drag is measured from it, even if the
        // owner passes changed lengths back meanwhile.
        lengthAtPress_ = sound_.length;
        setCursor(Qt::SizeHorCursor);
        return;
    case StudioCanvasPress::clipIn:
        tracking_ = Tracking::clipIn;
        return;
    case StudioCanvasPress::clipOut:
        tracking_ = Tracking::clipOut;
        return;
    case StudioCanvasPress::selection:
        break;
    case StudioCanvasPress::key:
        // Fresh snap memory makes the first target of this drag play its haptic, even if the last
        // drag ended on the same one.
        snappedTime_.reset();
        snappedValue_.reset();
        pressKey(*key, doubleClick);
        return;
    case StudioCanvasPress::curve:
        snappedTime_.reset();
        snappedValue_.reset();
        pressCurve(*line, at);
        return;
    case StudioCanvasPress::deselect:
        setSelected(std::nullopt);
        // Outside the plot a press clears key and time selection and ends there. Inside it, the
        // press goes on to start a new time selection.
        if (!canvasRectContains(layout.plot(), point)) {
            setSelection(std::nullopt);
            redraw();
            return;
        }
        break;
    }
    // A time selection: it shows only once the pointer has moved 4 points from the press.
    tracking_ = Tracking::selection;
    // The anchor is a fraction from 0 to 1. Any earlier selection goes at once, so a click without
    // a drag simply clears it.
    const double fraction = layout.fractionAtX(at.x());
    selectionAnchor_ = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    selectionLive_ = false;
    setSelection(std::nullopt);
}

// The cue follows the pointer at every step, but the owner hears of it only on the press and the
// release. With a start time of 2, a layout length of 8 and a fraction of 0.25, the cue lands on
// 4.
void NativeStudioCanvas::stepCue(bool free, double x, bool report) {
    const StudioCanvasGeometry layout = geometry();
    const double at = layout.fractionAtX(x);
    const double fraction = snapTime(free, std::isfinite(at) ? std::clamp(at, 0.0, 1.0) : 0.0);
    setCue(startTime_ + fraction * layout.length());
    if (report && onCue_) {
        onCue_(cue_);
    }
}

// Performs one step of the gesture that press began. Positions outside the layout are clamped to
// its ends, so a drag may leave the widget and still reach fraction 0 or 1.
void NativeStudioCanvas::track(const QMouseEvent& event, bool released) {
    const QPointF at = event.position();
    const bool free = altHeld(event);
    const StudioCanvasGeometry layout = geometry();
    const double raw = layout.fractionAtX(at.x());
    const double clamped = std::isfinite(raw) ? std::clamp(raw, 0.0, 1.0) : 0.0;
    switch (tracking_) {
    case Tracking::none:
        return;
    case Tracking::key:
        if (dragging_) {
            dragKeyStep(*dragging_, free, released, at);
        }
        return;
    case Tracking::selection:
        // Dividing by the visible width turns a fraction into points on screen at the current
        // zoom. With a plot 600 wide and a visible width of 0.5, a move of 0.004 is 4.8 points and
        // starts the selection. Once live it stays live, so the drag can shrink back below 4
        // points. The small minimum avoids dividing by zero.
        if (!selectionLive_ &&
            std::abs(clamped - selectionAnchor_) * layout.plot().width / std::max(visible_.width(), 0.000001) > 4) {
            selectionLive_ = true;
        }
        if (selectionLive_) {
            // Dragging left of the anchor swaps the two ends, so the stored pair runs from low to
            // high.
            setSelection(std::pair(std::min(selectionAnchor_, clamped), std::max(selectionAnchor_, clamped)));
        }
        return;
    case Tracking::clipIn:
    case Tracking::clipOut: {
        // The dragged handle stops 0.01 short of the other one, so they cannot meet or cross: with
        // clipOut_ at 0.5, pulling clipIn_ to 0.6 stores 0.49.
        const double fraction = snapTime(free, clamped);
        if (tracking_ == Tracking::clipIn) {
            setClipIn(std::min(fraction, clipOut_ - 0.01));
        } else {
            setClipOut(std::max(fraction, clipIn_ + 0.01));
        }
        callStored(onClip_, released, clipIn_, clipOut_);
        return;
    }
    case Tracking::cue:
        stepCue(free, at.x(), released);
        return;
    case Tracking::length: {
        // Works on a copy: sound_ keeps its length here, and the owner decides what to do with the
        // resized sound it receives.
        StudioSound resized = sound_;
        resized.length = canvasDraggedLength(lengthAtPress_, at.x(), layout.plot(), units_, free);
        callStored(onChange_, resized, released);
        return;
    }
    }
}

void NativeStudioCanvas::mouseMoveEvent(QMouseEvent* event) {
    // Checks the button as well as the mode, so a move with the left button up counts as hovering
    // even if a gesture was never closed by a release.
    if (tracking_ != Tracking::none && event->buttons().testFlag(Qt::LeftButton)) {
        track(*event, false);
        return;
    }
    hover(event->position());
}

void NativeStudioCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || tracking_ == Tracking::none) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The mode is remembered because track needs tracking_ still set for the last step, while the
    // cleanup below runs after it has been cleared.
    const Tracking ended = tracking_;
    track(*event, true);
    tracking_ = Tracking::none;
    switch (ended) {
    case Tracking::key:
        // The key is removed after the last drag step, and the reference is copied and dragging_
        // cleared before the erase, so no drag reference is left pointing at an index that now
        // belongs to another key.
        if (removing_ && dragging_) {
            removing_ = false;
            const KeyRef gone = *dragging_;
            setDragging(std::nullopt);
            removeKey(gone.line, gone.index);
        }
        setDragging(std::nullopt);
        snappedTime_.reset();
        snappedValue_.reset();
        setCursor(Qt::OpenHandCursor);
        redraw();
        break;
    case Tracking::clipIn:
    case Tracking::clipOut:
    case Tracking::cue:
        snappedTime_.reset();
        break;
    case Tracking::length:
        setCursor(Qt::ArrowCursor);
        break;
    case Tracking::selection:
    case Tracking::none:
        break;
    }
}

// Reports the time under the pointer and picks cursor, tooltip and highlight. Selection buttons
// come first, then the length handle, clip handles, keys, curves and the ruler; the first match
// wins.
void NativeStudioCanvas::hover(QPointF at) {
    const StudioCanvasGeometry layout = geometry();
    const StudioCanvasRect plot = layout.plot();
    const StudioCanvasPoint point = canvasPointOf(at);
    if (onHover_) {
        // Only x counts, so a time is reported at any height between the plot's left and right
        // edges. An empty canvas or a position beyond them reports no time.
        const bool outside = isEmpty_ || at.x() < plot.minX() || at.x() > plot.maxX();
        onHover_(outside ? std::nullopt : std::optional<double>(layout.timeAtX(at.x())));
    }
    const StudioCanvasRect ruler = layout.ruler();
    const bool inRuler = canvasRectContains(ruler, point);
    if (overview_) {
        setToolTip({});
        setCursor(inRuler || canvasRectContains(plot, point) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    if (selection_) {
        const auto rects = selectionActionRects(selection_->first, selection_->second);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            if (canvasRectContains(rects[i], point)) {
                const auto action = static_cast<StudioSelectionAction>(i);
                if (hoveredAction_ != action) {
                    hoveredAction_ = action;
                    redraw();
                }
                setToolTip({});
                setCursor(Qt::PointingHandCursor);
                return;
            }
        }
    }
    // Redraws only when a highlighted button has just been left, not on every move.
    if (hoveredAction_) {
        hoveredAction_.reset();
        redraw();
    }
    const std::optional<KeyRef> key = isEmpty_ ? std::nullopt : canvasKeyHit(sound_, layout, point);
    setHovered(key);

    StudioCanvasHoverPlace place = StudioCanvasHoverPlace::none;
    const std::optional<StudioCanvasRect> length = canvasLengthHandleRect(layout, clipOut_);
    const auto clips = canvasClipHandleRects(layout, clipIn_, clipOut_);
    const std::optional<Line> line = key || isEmpty_ ? std::nullopt : canvasLineHit(sound_, layout, point);
    if (isEmpty_) {
        place = StudioCanvasHoverPlace::none;
    } else if (length && canvasRectContains(grownCanvasRect(*length, 4, 6), point)) {
        place = StudioCanvasHoverPlace::lengthHandle;
    } else if (canvasRectContains(grownCanvasRect(clips[0], 3, 3), point) ||
               canvasRectContains(grownCanvasRect(clips[1], 3, 3), point)) {
        place = StudioCanvasHoverPlace::clipHandle;
    } else if (key) {
        place = key->line == Line::loud ? StudioCanvasHoverPlace::loudKey : StudioCanvasHoverPlace::pitchKey;
    } else if (line) {
        place = *line == Line::loud ? StudioCanvasHoverPlace::loudCurve : StudioCanvasHoverPlace::pitchCurve;
    } else if (inRuler) {
        place = StudioCanvasHoverPlace::ruler;
    }
    setToolTip(canvasText(canvasHoverTip(place)));
    switch (place) {
    case StudioCanvasHoverPlace::lengthHandle:
    case StudioCanvasHoverPlace::clipHandle:
        setCursor(Qt::SizeHorCursor);
        break;
    case StudioCanvasHoverPlace::loudKey:
    case StudioCanvasHoverPlace::pitchKey:
        setCursor(Qt::OpenHandCursor);
        break;
    case StudioCanvasHoverPlace::loudCurve:
    case StudioCanvasHoverPlace::pitchCurve:
        setCursor(Qt::CrossCursor);
        break;
    case StudioCanvasHoverPlace::ruler:
        setCursor(Qt::PointingHandCursor);
        break;
    case StudioCanvasHoverPlace::none:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void NativeStudioCanvas::leaveEvent(QEvent* event) {
    setHovered(std::nullopt);
    setCursor(Qt::ArrowCursor);
    // An empty value tells the owner that no time is under the pointer any more, the same as
    // hovering outside the plot.
    callStored(onHover_, std::nullopt);
    QWidget::leaveEvent(event);
}

void NativeStudioCanvas::focusInEvent(QFocusEvent* event) {
    // Focus by Tab or Shift+Tab sets the flag; a click or a focus change from code does not.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    redraw();
    QWidget::focusInEvent(event);
}

void NativeStudioCanvas::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    redraw();
    QWidget::focusOutEvent(event);
}

// --- Menus

QMenu* NativeStudioCanvas::keyMenu(KeyRef ref) {
    // The items act on the selection and not on ref, so the key has to be selected before any of
    // them can run.
    setSelected(ref);
    menu_ = std::make_unique<QMenu>();
    const StudioKey& key = *canvasKeyAt(sound_, ref);
    // The guarded pointer turns empty when the canvas is destroyed, so an item triggered after
    // that does nothing.
    const QPointer<NativeStudioCanvas> canvas(this);
    for (const StudioKey::Ease ease : {StudioKey::Ease::smooth, StudioKey::Ease::linear, StudioKey::Ease::hold}) {
        const QString name = canvasText(rawValue(ease));
        QString title = name;
        // Only the shown title is capitalised. The item keeps the raw name, because setEase looks
        // the ease up by exactly that text.
        title[0] = title[0].toUpper();
        auto* item = new NativeStudioMenuItem(
            title,
            [canvas, name] {
                if (canvas) {
                    canvas->setEase(name);
                }
            },
            menu_.get());
        item->setData(name);
        item->setCheckable(true);
        item->setChecked(key.ease == ease);
        menu_->addAction(item);
    }
    menu_->addSeparator();
    auto* remove = new NativeStudioMenuItem(
        QStringLiteral("Remove Key"),
        [canvas] {
            if (canvas) {
                canvas->removeSelected();
            }
        },
        menu_.get());
    remove->setEnabled(canvasKeyRemovable(canvasLineKeys(sound_, ref.line).size(), ref.index));
    menu_->addAction(remove);
    return menu_.get();
}

QMenu* NativeStudioCanvas::markerMenu(double x) {
    menu_ = std::make_unique<QMenu>();
    const StudioMarkerMenuChoice choice = canvasMarkerMenuChoice(markers_, geometry(), x);
    const QPointer<NativeStudioCanvas> canvas(this);
    // Each item reports a new list; the page stores it and hands the markers back.
    const auto reporting = [canvas](std::function<std::vector<double>(const std::vector<double>&)> change) {
        return [canvas, change = std::move(change)] {
            if (canvas && canvas->onMarkers_) {
                // The list is read when the item is chosen, not when the menu is built, so marker
                // changes made while the menu is open are kept.
                canvas->onMarkers_(change(canvas->markers_));
            }
        };
    };
    if (choice.remove) {
        const double time = *choice.remove;
        menu_->addAction(new NativeStudioMenuItem(
            QStringLiteral("Remove Marker"),
            reporting([time](const std::vector<double>& markers) { return markersWithout(markers, time); }),
            menu_.get()));
    } else {
        const double time = choice.add;
        menu_->addAction(new NativeStudioMenuItem(
            QStringLiteral("Add Marker Here"),
            reporting([time](const std::vector<double>& markers) { return markersWith(markers, time); }),
            menu_.get()));
    }
    menu_->addSeparator();
    auto* clear = new NativeStudioMenuItem(
        QStringLiteral("Remove All Markers"), reporting([](const std::vector<double>&) { return std::vector<double>(); }),
        menu_.get());
    clear->setEnabled(!markers_.empty());
    menu_->addAction(clear);
    return menu_.get();
}

// The ruler gives the marker menu, a key gives its own menu, and anything else gets the menu the
// owner fills in. Returns null when there is nothing to show.
QMenu* NativeStudioCanvas::menuForPoint(QPointF at) {
    const StudioCanvasGeometry layout = geometry();
    const StudioCanvasPoint point = canvasPointOf(at);
    if (!isEmpty_ && canvasRectContains(layout.ruler(), point)) {
        return markerMenu(at.x());
    }
    if (!overview_) {
        if (const std::optional<KeyRef> key = canvasKeyHit(sound_, layout, point)) {
            return keyMenu(*key);
        }
    }
    // The previous menu is dropped first, so a null result leaves no old menu in place. The new
    // one becomes the canvas's own only if the owner added at least one item.
    menu_.reset();
    if (!onPreviewMenu_) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>();
    onPreviewMenu_(*menu);
    if (menu->actions().isEmpty()) {
        return nullptr;
    }
    menu_ = std::move(menu);
    return menu_.get();
}

void NativeStudioCanvas::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = menuForPoint(event->pos());
    if (menu == nullptr) {
        // Ignoring the event lets Qt offer it to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    QWidget* top = window();
    presentActionsMenu(*menu, *this, top != nullptr ? mapTo(top, event->pos()) : event->pos(), false,
                       event->reason() == QContextMenuEvent::Mouse ? NativeInputOrigin::pointer
                                                                   : NativeInputOrigin::keyboard);
}

// --- Drops

QList<QUrl> NativeStudioCanvas::droppedMediaURLs(const QMimeData& data) {
    QList<QUrl> media;
    const QMimeDatabase types;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        if (isStudioMediaExtension(QFileInfo(path).suffix().toStdString())) {
            media.push_back(url);
            continue;
        }
        // Matches by file name only, so no file is opened while a drag is passing over the canvas.
        const QMimeType type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault() &&
            (type.name().startsWith(QLatin1String("audio/")) || type.name().startsWith(QLatin1String("video/")))) {
            media.push_back(url);
        }
    }
    return media;
}

void NativeStudioCanvas::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data == nullptr || (!data->hasFormat(kStudioBlockMimeType) && droppedMediaURLs(*data).isEmpty())) {
        event->ignore();
        return;
    }
    // The highlight also records that this drag was accepted; dragMoveEvent relies on it instead
    // of examining the data again.
    setDropHighlight(true);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void NativeStudioCanvas::dragMoveEvent(QDragMoveEvent* event) {
    if (!dropHighlight_) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void NativeStudioCanvas::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropHighlight(false);
    QWidget::dragLeaveEvent(event);
}

void NativeStudioCanvas::dropEvent(QDropEvent* event) {
    // The highlight goes first, so it disappears even when the drop is refused.
    setDropHighlight(false);
    const QMimeData* data = event->mimeData();
    const double time = canvasDropTime(isEmpty_, geometry(), event->position().x());
    // A block wins over files when the data carries both. Either way the event is accepted before
    // the owner's callback runs.
    if (data != nullptr && data->hasFormat(kStudioBlockMimeType)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        callStored(onDropBlock_, QString::fromUtf8(data->data(kStudioBlockMimeType)), time);
        return;
    }
    const QList<QUrl> files = data != nullptr ? droppedMediaURLs(*data) : QList<QUrl>();
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    callStored(onDropFiles_, files, time);
}

} // namespace zav
