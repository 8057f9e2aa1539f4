/*
 * Holds what the canvas shows and turns setter calls, resizes, wheel turns, pinches and Tab into
 * changes of it. A setter stores its value, drops cached pictures made from the old one where
 * needed, and asks for a repaint. Zooming and panning both end in setVisible, which cleans the
 * range and then calls the zoom callback. Positions are converted through a geometry built afresh
 * from the present size, range, length and start time, so none is kept across a change.
 */
#include "studio/views/canvas/NativeStudioCanvas.h"

#include "platform/StoredCallback.h"
#include "platform/ThreadPool.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioViewUtilities.h"

#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>

namespace zav {

namespace {

// One shared empty list stands for "no samples". It replaces a null pointer in the constructor and
// in setSamples, so samples() can dereference samples_ without a check.
const std::shared_ptr<const std::vector<float>>& noCanvasSamples() {
    static const auto none = std::make_shared<const std::vector<float>>();
    return none;
}

} // namespace

NativeStudioCanvas::NativeStudioCanvas(MainQueue& queue, QWidget* parent)
    : NativeStudioCanvas(queue, ThreadPool::shared().executor(TaskPriority::userInitiated), parent) {}

NativeStudioCanvas::NativeStudioCanvas(MainQueue& queue, Executor& background, QWidget* parent)
    : QWidget(parent)
    , queue_(queue)
    , background_(background)
    , life_(std::make_shared<NativeStudioCanvas*>(this))
    , tint_(studio_tokens::accentColour())
    , samples_(noCanvasSamples()) {
    setObjectName("studioCanvas");
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and hovering needs them
    // at other times too.
    setMouseTracking(true);
    setAcceptDrops(true);
    installAccessible();
    updateAccessibility();
}

NativeStudioCanvas::~NativeStudioCanvas() {
    // The key elements belong to Qt's accessibility cache, so destroying the canvas's members
    // would not remove them.
    dropAllPointElements();
}

QString NativeStudioCanvas::emptyTitle() {
    return QStringLiteral("Start with a block, your voice or a file");
}

QString NativeStudioCanvas::emptyLine() {
    return QStringLiteral("Drag a block or a sound file from the file manager here, or choose one:");
}

void NativeStudioCanvas::setSound(StudioSound sound) {
    sound_ = std::move(sound);
    redraw();
    updateAccessibility();
}

void NativeStudioCanvas::setTint(const DynamicColour& tint) {
    tint_ = tint;
    redraw();
}

void NativeStudioCanvas::setOthers(std::vector<Other> others) {
    others_ = std::move(others);
    // The columns and the picture were both made from the layers just replaced.
    otherColumns_.reset();
    othersPicture_.reset();
    redraw();
}

void NativeStudioCanvas::setSamples(std::vector<float> samples) {
    setSamples(std::make_shared<const std::vector<float>>(std::move(samples)));
}

void NativeStudioCanvas::setSamples(std::shared_ptr<const std::vector<float>> samples) {
    samples_ = samples ? std::move(samples) : noCanvasSamples();
    columns_.reset();
    unplayedPicture_.reset();
    playedPicture_.reset();
    redraw();
}

void NativeStudioCanvas::setShowsSpectrogram(bool shows) {
    if (shows != showsSpectrogram_) {
        showsSpectrogram_ = shows;
        redraw();
    }
}

void NativeStudioCanvas::setShowsBoth(bool shows) {
    if (shows != showsBoth_) {
        showsBoth_ = shows;
        redraw();
    }
}

void NativeStudioCanvas::setOverview(bool overview) {
    if (overview == overview_) {
        return;
    }
    overview_ = overview;
    // The overview shows no keys, so none may stay hovered or selected. The early return above
    // keeps the selection when the mode does not change.
    setHovered(std::nullopt);
    setSelected(std::nullopt);
    redraw();
}

void NativeStudioCanvas::setIsEmpty(bool empty) {
    isEmpty_ = empty;
    if (emptyActions_) {
        emptyActions_->setVisible(isEmpty_);
    }
    redraw();
}

void NativeStudioCanvas::setEmptyActions(QWidget* actions) {
    // Passing the widget already in place must not delete it. The pointer also clears itself when
    // the widget is destroyed elsewhere.
    if (emptyActions_ && emptyActions_ != actions) {
        // Hidden at once, because deleteLater only frees the widget after control returns to the
        // event loop.
        emptyActions_->hide();
        emptyActions_->deleteLater();
    }
    emptyActions_ = actions;
    if (actions != nullptr) {
        actions->setParent(this);
        placeEmptyActions();
        // Has to follow setParent, which hides the widget it moves.
        actions->setVisible(isEmpty_);
    }
}

void NativeStudioCanvas::placeEmptyActions() {
    if (!emptyActions_) {
        return;
    }
    const QSize size = emptyActions_->sizeHint().expandedTo(emptyActions_->minimumSize());
    // For a canvas of 400 by 300 and buttons 120 wide, left is 200 - 60 = 140 and top is 150 + 22
    // = 172.
    const int left = static_cast<int>(std::lround(width() / 2.0 - size.width() / 2.0));
    const int top = static_cast<int>(std::lround(height() / 2.0 + 22));
    emptyActions_->setGeometry(left, top, size.width(), size.height());
}

void NativeStudioCanvas::setDropHighlight(bool highlight) {
    dropHighlight_ = highlight;
    redraw();
}

void NativeStudioCanvas::setStartTime(double seconds) {
    startTime_ = seconds;
    redraw();
}

void NativeStudioCanvas::setUnits(const StudioTimeUnits& units) {
    units_ = units;
    redraw();
}

void NativeStudioCanvas::setCue(double seconds) {
    if (seconds != cue_) {
        cue_ = seconds;
        redraw();
    }
}

void NativeStudioCanvas::setVisible(StudioVisibleRange range) {
    visible_ = sanitizedVisibleRange(range);
    columns_.reset();
    unplayedPicture_.reset();
    playedPicture_.reset();
    redraw();
    // Comes last so that the callback reads the new range. It is called even when the range has
    // not changed.
    callStored(onZoom_);
}

void NativeStudioCanvas::setPlayhead(std::optional<double> fraction) {
    if (fraction == playhead_) {
        return;
    }
    // Keeps the old fraction while storing the new one: the old strip is repainted to erase the
    // line, the new one to draw it. Both are mapped with the same geometry, and an absent playhead
    // gives no position.
    const std::optional<double> old = std::exchange(playhead_, fraction);
    const StudioCanvasGeometry layout = geometry();
    const auto xOf = [&layout](std::optional<double> f) -> std::optional<double> {
        return f ? std::optional<double>(layout.xForFraction(*f)) : std::nullopt;
    };
    redrawPlayheadStrips(*this, xOf(old), xOf(fraction));
}

void NativeStudioCanvas::setMarkers(std::vector<double> seconds) {
    if (seconds == markers_) {
        return;
    }
    markers_ = std::move(seconds);
    redraw();
}

void NativeStudioCanvas::setClipIn(double fraction) {
    clipIn_ = fraction;
    redraw();
}

void NativeStudioCanvas::setClipOut(double fraction) {
    clipOut_ = fraction;
    redraw();
}

void NativeStudioCanvas::setCuts(std::vector<std::pair<double, double>> cuts) {
    cuts_ = std::move(cuts);
    redraw();
}

void NativeStudioCanvas::setSelection(std::optional<std::pair<double, double>> selection) {
    selection_ = selection;
    if (!selection_) {
        // The action buttons belong to the selection, so none can stay hovered once it is gone.
        hoveredAction_.reset();
    }
    redraw();
}

void NativeStudioCanvas::setSelected(std::optional<KeyRef> key) {
    if (key != selected_) {
        selected_ = key;
        redraw();
    }
}

void NativeStudioCanvas::setHovered(std::optional<KeyRef> key) {
    if (key != hovered_) {
        hovered_ = key;
        redraw();
    }
}

void NativeStudioCanvas::setDragging(std::optional<KeyRef> key) {
    if (key != dragging_) {
        dragging_ = key;
        redraw();
    }
}

StudioCanvasGeometry NativeStudioCanvas::geometry() const {
    return StudioCanvasGeometry({0, 0, double(width()), double(height())}, visible_, sound_.length,
                                startTime_);
}

void NativeStudioCanvas::zoom(double factor, std::optional<double> anchor) {
    // Without a result, as for a factor of 0, the range and the cached pictures stay and the zoom
    // callback is not called.
    if (const std::optional<StudioVisibleRange> range = zoomedVisibleRange(visible_, factor, anchor)) {
        setVisible(*range);
    }
}

void NativeStudioCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The buttons are placed from the middle of the canvas, which moves with its size.
    placeEmptyActions();
}

void NativeStudioCanvas::wheelEvent(QWheelEvent* event) {
    const StudioWheelDeltas deltas = studioWheelDeltas(*event);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // With Alt held, a purely sideways delta of 1 zooms by 1; with Control alone it counts as 0. A
    // vertical delta wins whenever there is one.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) {
        // Some window systems turn a wheel turned with Alt held into a horizontal scroll.
        const double delta = deltas.y != 0 ? deltas.y : (modifiers & Qt::AltModifier ? deltas.x : 0.0);
        // The anchor is the fraction under the pointer, so the zoom centres on what the user
        // points at.
        zoom(scrollZoomFactor(delta), geometry().fractionAtX(event->position().x()));
        // Accepted even if the zoom changed nothing, so a parent does not scroll while the
        // modifier is held.
        event->accept();
        return;
    }
    if (const auto range = pannedVisibleRange(visible_, deltas.x, deltas.y, geometry().plot().width)) {
        setVisible(*range);
        event->accept();
        return;
    }
    // With nothing to pan, the ignored event goes on to the parent widget, which may scroll
    // instead.
    event->ignore();
}

bool NativeStudioCanvas::event(QEvent* event) {
    // Tab is caught here because QWidget::event would use it to move the focus before
    // keyPressEvent sees it. In the overview there are no keys to step through, so Tab keeps that
    // usual meaning.
    if (event->type() == QEvent::KeyPress && !overview_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier; both go
            // backwards.
            tabBetweenKeys(key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier));
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // Other native gestures fall through to QWidget::event.
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoom(pinchZoomFactor(gesture->value()), geometry().fractionAtX(gesture->position().x()));
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace zav
