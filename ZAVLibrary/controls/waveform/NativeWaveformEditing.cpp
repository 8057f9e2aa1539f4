/*
 * Turns pointer input into changes of the selected region, seeks and haptic ticks. A press records
 * a snapshot (anchor, duration, region and the edge grabbed), each move works out the region
 * afresh from that snapshot and the pointer, and the release commits a drag or seeks for a plain
 * click, then resets the gesture. A drag, a clear and a select-all report in the same order:
 * editing began, region, committed. The menu commands run that whole sequence in one call.
 */
#include "controls/menus/NativeCommandMenu.h"
#include "controls/waveform/NativeWaveformPositionControl.h"
#include "controls/waveform/NativeWaveformView.h"
#include "platform/StoredCallback.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

// Pointer editing of the region: click to seek, drag to draw a region or move an edge, double-click to
// clear, the haptic ticks of a drag, and the context menu's three commands.
namespace zav {
namespace {

constexpr double kEdgeGrab = 7;          // points from an edge that grab it
constexpr double kMinimumLength = 0.001; // seconds, or the whole sound when shorter

double eventSeconds(const QInputEvent& event) {
    return static_cast<double>(event.timestamp()) / 1000.0;
}

// Sets a flag for the length of one event handler.
class FlagScope {
public:
    explicit FlagScope(bool& flag)
        : flag_(flag) {
        flag_ = true;
    }
    // Clears the flag on every way out of a handler, early returns included. It sets false and
    // does not restore the earlier value, so two scopes on one flag must not nest.
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

// The duration is passed in so that a drag can keep using the one recorded at the press, even if
// the peaks are replaced meanwhile.
double NativeWaveformView::pointerTime(double x, double duration) const {
    return waveformPointerFraction(x, width()) * duration;
}

void NativeWaveformView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pointerDown(*event, 1);
}

// Qt delivers the second press of a double-click here instead of to mousePressEvent, so the first
// click has already run its own press and release.
void NativeWaveformView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pointerDown(*event, 2);
}

void NativeWaveformView::pointerDown(QMouseEvent& event, int clickCount) {
    const FlagScope scope(inPointerEvent_);
    const double x = event.position().x();
    if (compact_) {
        event.ignore(); // rows and cards under it see the click too
        if (clickCount == 1 && peak_ != nullptr)
            callStored(onSeek_, pointerTime(x, peak_->d));
        return;
    }
    if (!isUsablePeak(peak_.get())) {
        event.ignore();
        return;
    }
    const double d = peak_->d;
    // Kept as a fraction of the sound, not in pixels; dragTo turns it back into seconds with the
    // recorded duration.
    anchor_ = waveformPointerFraction(x, width());
    pointerDuration_ = d;
    pointerRegion_ = region_;
    dragged_ = false;
    clearsOnDoubleClick_ = clickCount == 2;
    handle_ = Handle::newRegion;
    if (allowsRegionSelection_ && region_.has_value()) {
        // The grab distance as a fraction of the sound: with 200 points between the margins it is
        // 7 / 200 = 0.035. For a region of 2 to 4 s in a 10 s sound, a press at 0.42 is 0.02 from
        // the end and takes that edge. At equal distances the start wins.
        const double grab = kEdgeGrab / std::max(width() - 2 * kWaveformMargin, 1.0);
        const double toStart = std::abs(anchor_ - region_->lower / d);
        const double toEnd = std::abs(anchor_ - region_->upper / d);
        if (std::min(toStart, toEnd) <= grab)
            handle_ = toEnd < toStart ? Handle::end : Handle::start;
        // dragTo and the release go by pointerHandle_, which stays fixed for the gesture, while
        // handle_ is set again when focus moves.
        pointerHandle_ = handle_;
    } else {
        pointerHandle_ = Handle::newRegion;
    }

    double origin = anchor_ * d;
    if (handle_ == Handle::start && region_.has_value())
        origin = region_->lower;
    else if (handle_ == Handle::end && region_.has_value())
        origin = region_->upper;
    // A drag that starts at an end of the sound counts as having ticked there, so an edge already
    // at 0 does not tick until it has moved away and come back.
    hapticBoundary_ = origin <= 0 ? -1 : (origin >= d ? 1 : 0);
    // Without a peak playRegionHaptic returns at once, so a double-click gives no ticks.
    pointerHapticPeak_ = clearsOnDoubleClick_ ? nullptr : peak_;
    hapticLastX_ = origin / d * std::max(width() - 2 * kWaveformMargin, 1.0);
    hapticLastTime_.reset();

    // The control is chosen while the region still exists; a double-click clears it only
    // afterwards.
    focusControlAfterClick(handle_);
    if (clickCount == 2)
        clearRegion();
}

void NativeWaveformView::focusControlAfterClick(Handle handle) {
    const Part part = waveformPartOf(handle);
    for (const auto& control : controls_) {
        if (control != nullptr && control->part() == part && control->isAvailable() && !control->isHidden()) {
            control->setFocus(Qt::MouseFocusReason);
            break;
        }
    }
    // Set after setFocus, so these values stand whatever the focus change itself did to them.
    handle_ = waveformHandleOf(part);
    keyboardFocusPart_.reset(); // no ring after a click
    update();
}

void NativeWaveformView::mouseMoveEvent(QMouseEvent* event) {
    // A move event's button() is always NoButton, so the buttons held down are tested instead.
    if (!(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    const FlagScope scope(inPointerEvent_);
    dragTo(*event);
}

void NativeWaveformView::dragTo(const QMouseEvent& event) {
    const double d = pointerDuration_;
    // resetPointerState leaves the duration at 0, so a move outside a recorded gesture stops here.
    if (compact_ || clearsOnDoubleClick_ || !allowsRegionSelection_ || !std::isfinite(d) || !(d > 0))
        return;
    const double t = pointerTime(event.position().x(), d);
    const double m = std::min(d, kMinimumLength);
    WaveformRegion next;
    double moved = t;
    switch (pointerHandle_) {
    case Handle::start:
        if (!pointerRegion_.has_value())
            return;
        next.upper = pointerRegion_->upper;
        // The moving edge stops one minimum length short of the fixed one and cannot cross it:
        // with the end at 4 s, dragging the start to 5 s gives 3.999 s.
        next.lower = std::min(std::max(next.upper - m, 0.0), t);
        moved = next.lower;
        break;
    case Handle::end:
        if (!pointerRegion_.has_value())
            return;
        next.lower = pointerRegion_->lower;
        // Likewise from the other side: with the start at 2 s, dragging the end to 1 s gives 2.001
        // s.
        next.upper = std::max(std::min(next.lower + m, d), t);
        moved = next.upper;
        break;
    case Handle::newRegion: {
        const double a = anchor_ * d;
        // Coming back this close to the anchor later in a drag also returns, and the region last
        // drawn stays. Otherwise the ends are put in order: an anchor at 5 s dragged to 3 s gives
        // 3 to 5 s.
        if (std::abs(t - a) < m)
            return; // not yet moved far enough
        next = {std::min(t, a), std::max(t, a)};
        break;
    }
    }
    // Reported once per drag, and not before a move gets this far, so a press without a drag can
    // still become a seek at the release.
    if (!dragged_) {
        dragged_ = true;
        callStored(onRegionEditingBegan_);
    }
    // Compared before the assignment. onRegion_ runs on every move that gets here, while
    // regionChanged and the haptics need a real change.
    const bool changed = region_ != next;
    region_ = next;
    if (changed)
        regionChanged();
    callStored(onRegion_, next);
    if (changed)
        playRegionHaptic(moved, eventSeconds(event));
}

void NativeWaveformView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const FlagScope scope(inPointerEvent_);
    if (!clearsOnDoubleClick_) {
        if (dragged_) {
            // Applies the release position first, so that the committed region includes it.
            dragTo(*event);
            callStored(onRegionCommitted_);
        } else if (!compact_ && pointerHandle_ == Handle::newRegion && peak_ != nullptr && onSeek_) {
            // Only a click that grabbed no edge seeks. A compact view has already done so at the
            // press.
            callStored(onSeek_, pointerTime(event->position().x(), peak_->d));
        }
    }
    resetPointerState();
}

// The anchor and the grabbed handle are left as they are; the next press on a usable sound
// overwrites them.
void NativeWaveformView::resetPointerState() {
    pointerDuration_ = 0;
    pointerRegion_.reset();
    dragged_ = false;
    clearsOnDoubleClick_ = false;
    hapticBoundary_ = 0;
    pointerHapticPeak_.reset();
    hapticLastTime_.reset();
}

void NativeWaveformView::playRegionHaptic(double seconds, double eventTime) {
    if (pointerHapticPeak_ == nullptr || !std::isfinite(eventTime))
        return;
    const double d = pointerDuration_;
    const double usable = width() - 2 * kWaveformMargin;
    const double w = std::max(usable, 1.0);
    const auto tick = [&](WaveformHapticPattern pattern) {
        regionHaptic_(pattern);
        hapticLastX_ = seconds / d * w;
        hapticLastTime_ = eventTime;
    };
    if (seconds <= 0 || seconds >= d) {
        const int boundary = seconds <= 0 ? -1 : 1;
        // One tick per arrival at an end; holding the pointer there or pushing further gives no
        // more.
        if (boundary != hapticBoundary_) {
            tick(WaveformHapticPattern::alignment);
            hapticBoundary_ = boundary;
        }
        return;
    }
    // Three points in seconds: 0.15 s for a 10 s sound over 200 points, so the ends can tick again
    // once the edge is between 0.15 and 9.85 s. With less than one usable point the margin exceeds
    // the sound and they never do.
    const double margin = usable >= 1 ? d * 3 / usable : d * 3;
    if (seconds > margin && seconds < d - margin)
        hapticBoundary_ = 0;
    if (hapticBoundary_ != 0)
        return; // no ticks within 3 pt of the end that just fired
    const double f = std::clamp(seconds / d, 0.0, 1.0);
    const std::optional<int> level = waveformLevelAt(*pointerHapticPeak_, f, w);
    if (!level.has_value())
        return;
    const double loudness = *level / 100.0;
    // A level of 8 or less counts as silence and gives no tick.
    if (loudness <= 0.08)
        return;
    // The louder the sound, the closer the ticks: 4 points apart at level 100, 14 at level 50. The
    // distance is first measured from where the drag began.
    if (std::abs(w * f - hapticLastX_) < 4 + 20 * (1 - loudness))
        return;
    // The wait shortens with loudness too, from 0.38 s at level 50 to 0.16 s at level 100. The
    // first tick of a drag has no wait.
    if (hapticLastTime_.has_value() && eventTime - *hapticLastTime_ < 0.16 + 0.44 * (1 - loudness))
        return;
    tick(WaveformHapticPattern::generic);
}

// ---- Commands and the menu -------------------------------------------------------------------------

void NativeWaveformView::clearRegion() {
    // The callbacks run even when there was no region to clear; only regionChanged depends on
    // that.
    callStored(onRegionEditingBegan_);
    const bool had = region_.has_value();
    region_.reset();
    if (had)
        regionChanged();
    callStored(onRegion_, std::nullopt);
    callStored(onRegionCommitted_);
}

void NativeWaveformView::selectEntireSound() {
    if (!allowsRegionSelection_ || !isUsablePeak(peak_.get()))
        return;
    callStored(onRegionEditingBegan_);
    const WaveformRegion whole{0, peak_->d};
    // When the whole sound is already selected the view is left alone, but the owner still gets
    // the full sequence.
    if (region_ != whole) {
        region_ = whole;
        regionChanged();
    }
    callStored(onRegion_, whole);
    callStored(onRegionCommitted_);
}

void NativeWaveformView::copyRegionTimes() const {
    if (!region_.has_value())
        return;
    // A point decimal whatever the user's locale: the times are pasted into other programs.
    const QString text = QString::number(region_->lower, 'f', 3) + QChar(0x2013) +
                         QString::number(region_->upper, 'f', 3) + QStringLiteral(" s");
    QGuiApplication::clipboard()->setText(text);
}

std::unique_ptr<QMenu> NativeWaveformView::makeContextMenu() {
    if (compact_ || !allowsRegionSelection_)
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    // The caller owns the menu and may keep it longer than the view; its commands then do nothing.
    const QPointer<NativeWaveformView> view(this);
    menu->addAction(QStringLiteral("Select entire sound"), [view] {
        if (view != nullptr)
            view->selectEntireSound();
    });
    menu->addAction(QStringLiteral("Clear region"), [view] {
        if (view != nullptr)
            view->clearRegion();
    });
    menu->addAction(QStringLiteral("Copy region times"), [view] {
        if (view != nullptr)
            view->copyRegionTimes();
    });
    return menu;
}

void NativeWaveformView::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu = makeContextMenu();
    if (menu == nullptr) {
        // Ignored, the event goes on to the parent widget, which can show a menu of its own.
        event->ignore();
        return;
    }
    contextMenu_ = std::move(menu); // lives until the next menu or the view
    presentActionsMenu(*contextMenu_, *this, mapTo(window(), event->pos()), false,
                       NativeInputOrigin::pointer);
    event->accept();
}

} // namespace zav
