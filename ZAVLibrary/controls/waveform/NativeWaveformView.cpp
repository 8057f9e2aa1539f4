/*
 * Holds the state of a waveform view, paints it, and keeps the playhead moving between position
 * updates. A new peak, accent or compact mode raises playbackRevision_ and runs layoutWaveform; a
 * new region goes through regionChanged, a new position straight to updatePlayedRegion. That
 * method works out the playhead and the played span, then shows them at once or starts a short
 * animation towards a predicted point. Both ways end in showPlayback, which stores what is on
 * screen and repaints the strip that changed. Painting reads those shown values and reuses cached
 * pictures of the bars.
 */
#include "controls/waveform/NativeWaveformView.h"

#include "controls/motion/NativeLoadingView.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "controls/waveform/NativeWaveformPositionControl.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

// The view's state, its observers, drawing, the loading cover and the playback display. Pointer editing
// and the menu are in NativeWaveformEditing.cpp, the position controls and keys in
// NativeWaveformPositionControl.cpp.
namespace zav {
namespace {

// The same span twice: in seconds for predicting the position, in milliseconds for the animation
// that runs there. If they differed, the playhead would move at a speed other than the measured
// one.
constexpr double kAheadSeconds = 0.12;
constexpr int kAheadMilliseconds = 120;

// A region the view can hold: NaN bounds make none, an upside-down one is turned the right way up.
std::optional<WaveformRegion> orderedRegion(std::optional<WaveformRegion> region) {
    // NaN has no order, so the swap below could not sort it. Infinite bounds do pass;
    // isPartAvailable keeps those from being edited. A region of 5 to 2 comes out as 2 to 5.
    if (!region.has_value() || std::isnan(region->lower) || std::isnan(region->upper))
        return std::nullopt;
    if (region->lower > region->upper)
        std::swap(region->lower, region->upper);
    return region;
}

bool samePosition(double a, double b) {
    // NaN is not equal to itself, so without the second test setting NaN twice would look like a
    // move each time.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// The playhead has no handle of its own and shares newRegion. waveformHandleOf does the reverse,
// so a part turned into a handle and back is unchanged; the keyboard code depends on that.
NativeWaveformPart waveformPartOf(NativeWaveformView::Handle handle) {
    switch (handle) {
    case NativeWaveformView::Handle::start:
        return NativeWaveformPart::start;
    case NativeWaveformView::Handle::end:
        return NativeWaveformPart::end;
    case NativeWaveformView::Handle::newRegion:
        break;
    }
    return NativeWaveformPart::position;
}

NativeWaveformView::Handle waveformHandleOf(NativeWaveformPart part) {
    switch (part) {
    case NativeWaveformPart::start:
        return NativeWaveformView::Handle::start;
    case NativeWaveformPart::end:
        return NativeWaveformView::Handle::end;
    case NativeWaveformPart::position:
        break;
    }
    return NativeWaveformView::Handle::newRegion;
}

NativeWaveformView::NativeWaveformView(MainQueue& queue, QWidget* parent)
    : QWidget(parent)
    , queue_(queue) {
    setFocusPolicy(Qt::NoFocus); // keyboard focus goes to the position controls
    setAttribute(Qt::WA_NoSystemBackground);
    installWaveformAccessibility();
}

NativeWaveformView::~NativeWaveformView() {
    // The animation is a child object and would otherwise live until the QObject base is
    // destroyed, after the members its callback writes to are gone.
    stopAheadAnimation();
}

// ---- Observers -----------------------------------------------------------------------------------

void NativeWaveformView::setPreparing(bool preparing) {
    // There is no equality check, so even a first call with false creates the loading view and
    // gives it a state.
    isPreparing_ = preparing;
    updateLoadingState();
}

void NativeWaveformView::setPeak(std::optional<PeakSnapshot> peak) {
    // Peaks are compared by content, so handing over an equal snapshot keeps the cached bars and a
    // running animation.
    const bool same = peak.has_value() ? (peak_ != nullptr && *peak_ == *peak) : peak_ == nullptr;
    if (same)
        return;
    peak_ = peak.has_value() ? std::make_shared<const PeakSnapshot>(std::move(*peak)) : nullptr;
    pointerHapticPeak_.reset();
    dropBars();
    // Without a new revision layoutPlayback would return early, as the size has not changed, and
    // the playhead would stay where the old peak put it.
    ++playbackRevision_;
    update();
    layoutWaveform();
}

void NativeWaveformView::setEmptyMessage(std::optional<QString> message) {
    if (message == emptyMessage_)
        return;
    emptyMessage_ = std::move(message);
    update();
}

void NativeWaveformView::setAllowsRegionSelection(bool allows) {
    if (allows == allowsRegionSelection_)
        return;
    allowsRegionSelection_ = allows;
    updatePositionControls();
}

void NativeWaveformView::setPlaysBackward(bool backward) {
    if (backward == playsBackward_)
        return;
    playsBackward_ = backward;
    // Passing false drops the measured rate, which belongs to the old direction, and places the
    // playhead at once.
    updatePlayedRegion(false);
}

void NativeWaveformView::setAnimatesPlayback(bool animates) {
    const bool was = animatesPlayback_;
    animatesPlayback_ = animates;
    // Switching off must end a running prediction and put the playhead back on the true position.
    // Switching on needs nothing now, since the next setPosition picks it up.
    if (was && !animates)
        updatePlayedRegion(false);
}

void NativeWaveformView::setPosition(double seconds) {
    const double old = position_;
    position_ = seconds;
    // The position is stored before this return, so a compact view has the right one when it
    // becomes full size again. A repeated position leaves a running animation alone.
    if (compact_ || samePosition(old, seconds))
        return;
    const double step = seconds - old;
    bool continuing = false;
    // A step counts as playback if it is at most 0.2 seconds and goes the way of play. Forwards,
    // 3.00 to 3.05 continues, while 3.00 to 2.95 and 3.00 to 4.00 are jumps.
    if (animatesPlayback_ && std::abs(step) <= 0.2) // a NaN step is a jump
        continuing = playsBackward_ ? step <= 0 : step >= 0;
    updatePlayedRegion(continuing);
}

void NativeWaveformView::setRegion(std::optional<WaveformRegion> region) {
    region = orderedRegion(region);
    // Compared after ordering, so 5 to 2 counts as the 2 to 5 already held.
    if (region == region_)
        return;
    region_ = region;
    regionChanged();
}

void NativeWaveformView::setAccent(std::optional<DynamicColour> accent) {
    const bool same = accent.has_value() ? (accent_.has_value() && accent_->isSameObject(*accent)) : !accent_;
    if (same)
        return;
    accent_ = std::move(accent);
    // Cached pictures are looked up by ink, so the bars need not be dropped here as they are for a
    // new peak or compact mode. The raised revision makes layoutPlayback run in full.
    ++playbackRevision_;
    update();
    layoutWaveform();
}

void NativeWaveformView::setCompact(bool compact) {
    if (compact == compact_)
        return;
    compact_ = compact;
    // Compact mode goes into building the bars but is not part of the cache's size check, so the
    // old path would otherwise be reused.
    dropBars();
    ++playbackRevision_;
    update();
    layoutWaveform();
}

void NativeWaveformView::setOnSeek(std::function<void(double)> callback) {
    onSeek_ = std::move(callback);
    // Availability depends on whether the callback is set, so setting or clearing it can create,
    // show or hide controls.
    updatePositionControls();
}

void NativeWaveformView::setOnRegion(std::function<void(std::optional<WaveformRegion>)> callback) {
    onRegion_ = std::move(callback);
    updatePositionControls();
}

// Shared by setRegion and the keyboard path. The edge controls sit at the region's bounds and the
// played span is limited by them, so both are worked out again after region_ has been stored.
void NativeWaveformView::regionChanged() {
    update();
    updatePositionControls();
    updatePlayedRegion(false);
}

// ---- Mapping, bars, loading and layout -------------------------------------------------------------

double NativeWaveformView::xForTime(double seconds) const {
    return waveformXForTime(seconds, peak_.get(), width());
}

void NativeWaveformView::dropBars() {
    cachedBars_.reset();
    barsPictures_.clear();
}

QPainterPath NativeWaveformView::barsPath(const QRectF& rect) {
    // The size is the one thing checked here. Whatever else changes the shape of the bars has to
    // call dropBars.
    if (cachedBars_.has_value() && cachedSize_ == QSizeF(size()))
        return *cachedBars_;
    if (peak_ == nullptr)
        return {};
    WaveformBars bars = buildWaveformBars(*peak_, rect, compact_);
    ++barsBuilt_;
    // An empty result is not cached, so the next call builds again.
    if (bars.barCount < 1)
        return {};
    cachedBars_ = bars.path;
    cachedSize_ = size();
    cachedLineWidth_ = bars.lineWidth;
    return bars.path;
}

const PixelPicture& NativeWaveformView::barsPicture(const QRectF& rect, const QColor& ink,
                                                    const QTransform& device) {
    // Fetched before the lookup because it also refreshes cachedLineWidth_, which the layers below
    // need.
    const QPainterPath path = barsPath(rect);
    const QSizeF shown = size();
    for (const BarsPicture& kept : barsPictures_) {
        if (kept.ink == ink.rgba64() && kept.size == shown && kept.picture.fits(device)) {
            return kept.picture;
        }
    }
    // The path holds each bar as a move and a line; the bars of a channel share its middle line.
    std::vector<std::vector<PeakBar>> bars;
    std::vector<double> middles;
    for (int i = 0; i + 1 < path.elementCount(); i += 2) {
        const QPointF top = path.elementAt(i);
        const QPointF bottom = path.elementAt(i + 1);
        // A bar from y 10 to y 30 has its middle at 20 and is stored as a half height of 10.
        const double middle = (top.y() + bottom.y()) / 2;
        // A new group starts whenever the middle differs from the one before, so the path has to
        // list the bars of one channel together.
        if (middles.empty() || middles.back() != middle) {
            middles.push_back(middle);
            bars.emplace_back();
        }
        bars.back().push_back({top.x(), (bottom.y() - top.y()) / 2});
    }
    std::vector<PeakBarLayer> layers;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        layers.push_back({bars[i], middles[i], cachedLineWidth_, PeakBarCap::round, ink});
    }
    // Two pictures are enough for one paint, the plain bars and the played ones in the full ink;
    // the oldest goes first. The returned reference points into this vector, so it must be used
    // before the next call, which may erase or move entries.
    if (barsPictures_.size() >= 2) {
        barsPictures_.erase(barsPictures_.begin());
    }
    barsPictures_.push_back({ink.rgba64(), shown, PixelPicture::ofBars(layers, rect, device)});
    return barsPictures_.back().picture;
}

NativeLoadingView* NativeWaveformView::loadingView() const {
    return loadingView_;
}

void NativeWaveformView::updateLoadingState() {
    if (loadingView_ == nullptr) {
        loadingView_ = new NativeLoadingView(NativeLoadingView::Style::waveform, queue_, this);
        loadingView_->setObjectName(QStringLiteral("waveformLoading"));
    }
    using State = NativeLoadingView::State;
    // Preparing wins over the other states. The second argument says whether a peak is already
    // there from before.
    if (isPreparing_)
        loadingView_->setState(State::loading(QStringLiteral("Preparing waveform"), peak_ != nullptr), 0.18);
    else if (peak_ != nullptr)
        loadingView_->setState(State::ready(QStringLiteral("Waveform ready")), 0.18);
    else
        loadingView_->setState(State::empty(), 0.18);
    layoutWaveform();
}

void NativeWaveformView::layoutWaveform() {
    // The order matters for stacking: updatePositionControls may create new children, which Qt
    // puts on top, so the loading view is raised after that.
    layoutPlayback();
    updatePositionControls();
    if (isPreparing_ && loadingView_ != nullptr) {
        loadingView_->setGeometry(rect());
        loadingView_->raise();
    }
}

void NativeWaveformView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutWaveform();
}

void NativeWaveformView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    layoutWaveform();
}

QColor NativeWaveformView::inkColour() const {
    const Appearance appearance = NativePalette::currentAppearance();
    return accent_.has_value() ? accent_->resolve(appearance)
                               : NativePalette::waveformInk().resolve(appearance);
}

// ---- Drawing -------------------------------------------------------------------------------------

void NativeWaveformView::paintEvent(QPaintEvent*) {
    const QRectF r = drawingRect();
    // Written as a negated comparison so that a NaN size also ends the painting here.
    if (!(r.width() > 0) || !(r.height() > 0))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();

    if (peak_ == nullptr) {
        // The middle row's pixel centre, so the one-point line stays crisp.
        const double middle = std::floor(r.center().y()) + 0.5;
        const QColor lineInk = NativePalette::separator().resolve(appearance);
        const QTransform device = painter.deviceTransform();
        // The picture is drawn again when the ink, the rectangle or the device transform no longer
        // fits, for example after a theme change or a move to a screen with another scale.
        if (!flatLine_ || flatLine_->ink != lineInk.rgba64() || flatLine_->rect != r ||
            !flatLine_->picture.fits(device)) {
            // Two points around the line take its square caps and antialiased edges.
            const QRectF area(r.left() - 2, middle - 2, r.width() + 4, 4);
            flatLine_ =
                FlatLinePicture{lineInk.rgba64(), r, PixelPicture::drawn(area, device, [&](QPainter& line) {
                                    line.setPen(QPen(lineInk, 1));
                                    line.drawLine(QPointF(r.left(), middle), QPointF(r.right(), middle));
                                })};
        }
        flatLine_->picture.paint(painter);
        if (compact_ || !emptyMessage_.has_value())
            return;
        const QFont font = systemFont(11);
        const QFontMetricsF metrics(font);
        const double textWidth = std::min(r.width(), metrics.horizontalAdvance(*emptyMessage_));
        const QRectF text(r.center().x() - textWidth / 2, r.center().y() - metrics.height() / 2, textWidth,
                          metrics.height());
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(text.adjusted(-8, -3, 8, 3), NativePalette::surfaceFill().resolve(appearance));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font);
        painter.setPen(NativePalette::textSecondary().resolve(appearance));
        // The clip is set after the box is filled, because the box reaches 8 units past the text
        // at each side and 3 above and below, and would be cut off. It also trims a message that
        // is wider than the view.
        painter.setClipRect(text);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *emptyMessage_);
        return;
    }

    const QColor ink = inkColour();
    const bool showsRegion = !compact_ && region_.has_value() && peak_->d > 0;
    if (showsRegion) {
        const double x = xForTime(region_->lower);
        const double w = std::max(xForTime(region_->upper) - x, 0.0);
        // The fill is painted before the bars so that it lies under them; the two edge handles
        // follow after the bars and cover them.
        QPainterPath fill;
        fill.addRoundedRect(QRectF(x, r.top() - 3, w, r.height() + 6), 4, 4);
        painter.fillPath(fill, withAlpha(ink, 0.2));
    }
    // Plain bars are muted, because paintPlayback draws the played ones over them in the full ink.
    // A compact view has no playback layer, so there the accent goes on the bars themselves.
    const QColor barInk =
        compact_ && accent_.has_value() ? ink : NativePalette::textTertiary().resolve(appearance);
    barsPicture(r, barInk, painter.deviceTransform()).paint(painter);
    if (showsRegion) {
        for (const double edge : {region_->lower, region_->upper}) {
            QPainterPath handle;
            handle.addRoundedRect(QRectF(xForTime(edge) - 1.5, r.top() - 3, 3, r.height() + 6), 1.5, 1.5);
            painter.fillPath(handle, ink);
        }
    }
    drawKeyboardFocusRing(painter, r);
    if (playbackVisible_)
        paintPlayback(painter, waveformDrawingRect(size(), false));
}

void NativeWaveformView::paintPlayback(QPainter& painter, const QRectF& r) {
    const QColor ink = inkColour();
    painter.save();
    painter.setClipRect(QRectF(shownSpan_.x, r.top() - 4, shownSpan_.width, r.height() + 8));
    // The same bars are painted again in the full ink, and the clip lets through the played span
    // alone. Both layers come from one path, so they cover each other exactly.
    barsPicture(r, ink, painter.deviceTransform()).paint(painter);
    // The clip has to go before the playhead is drawn: its line and dot straddle the edge of the
    // span and would lose one half.
    painter.restore();

    QPainterPath playhead;
    playhead.moveTo(shownPlayheadX_, r.top() - 4);
    playhead.lineTo(shownPlayheadX_, r.bottom() + 4);
    playhead.addEllipse(QRectF(shownPlayheadX_ - 2.5, r.top() - 6, 5, 5));
    painter.setPen(QPen(ink, 1.3));
    painter.setBrush(ink);
    painter.drawPath(playhead);
    painter.setBrush(Qt::NoBrush);
}

void NativeWaveformView::drawKeyboardFocusRing(QPainter& painter, const QRectF& r) const {
    if (!keyboardFocusPart_.has_value())
        return;
    const NativeWaveformPositionControl* control = firstControl(*keyboardFocusPart_);
    // keyboardFocusPart_ is a wish and can outlast the real focus, so the control itself is asked
    // before a ring is drawn.
    if (control == nullptr || !control->isAvailable() || !control->hasFocus())
        return;
    // The edge ring is 10 wide and centred in the 14 wide control: a frameX_ of 93 gives 95 to
    // 105, around an edge at 100.
    const QRectF ring = *keyboardFocusPart_ == Part::position
                            ? r.adjusted(-3, -3, 3, 3)
                            : QRectF(control->frameX_ + 2, r.top() - 3, 10, r.height() + 6);
    painter.setPen(QPen(NativePalette::focusRing().resolve(NativePalette::currentAppearance()), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousCornerPath(ring, 6));
}

// ---- Playback display ----------------------------------------------------------------------------

void NativeWaveformView::layoutPlayback() {
    const bool fits = !compact_ && isUsablePeak(peak_.get()) && width() > 20 && height() > 16;
    if (!fits) {
        if (playbackVisible_) {
            playbackVisible_ = false;
            stopAheadAnimation();
            update();
        }
        return;
    }
    // Nothing to do when neither the size nor the revision has changed. This lets layoutWaveform
    // be called freely without cutting off a running animation.
    if (playbackVisible_ && appliedPlaybackRevision_ == playbackRevision_ && playbackSize_ == QSizeF(size()))
        return;
    // Must be set before updatePlayedRegion runs, which calls back into this method while the flag
    // is false; the two would otherwise call each other without end.
    playbackVisible_ = true;
    appliedPlaybackRevision_ = playbackRevision_;
    playbackSize_ = size();
    update();
    updatePlayedRegion(false);
}

bool NativeWaveformView::isAnimatingAhead() const {
    return ahead_ != nullptr && ahead_->state() == QAbstractAnimation::Running;
}

void NativeWaveformView::stopAheadAnimation() {
    // Deleted at once instead of stopped, since stopping would leave the deletion to the event
    // loop. No further value can then reach the view from the old animation.
    if (ahead_ != nullptr)
        delete ahead_.data();
}

void NativeWaveformView::updatePlayedRegion(bool continuing) {
    if (compact_)
        return;
    // With no playback display up, layoutPlayback decides whether there is room for one, and if so
    // calls back here with false.
    if (!playbackVisible_) {
        if (peak_ != nullptr)
            layoutPlayback();
        return;
    }
    const MainQueue::Clock::time_point now = queue_.now();
    if (continuing) {
        if (lastSample_.has_value()) {
            const double elapsed = MainQueue::Seconds(now - lastSample_->first).count();
            const double rate = (position_ - lastSample_->second) / elapsed;
            // Samples 0.01 seconds apart or less are too close to give a useful rate, and the
            // finite test catches a division by zero. Moving from 3.00 to 3.05 in 0.05 seconds
            // gives a rate of 1.
            if (elapsed > 0.01 && std::isfinite(rate)) {
                // The first rate, or one with the opposite sign, is taken as it is. Otherwise it
                // is smoothed: 1.0 followed by 1.2 gives 0.7 + 0.36 = 1.06. Blending 1 with -1
                // would leave 0.4, still pointing the wrong way.
                if (measuredRate_ == 0 || (rate > 0) != (measuredRate_ > 0))
                    measuredRate_ = rate;
                else
                    measuredRate_ = 0.7 * measuredRate_ + 0.3 * rate;
            }
        }
        lastSample_ = std::pair{now, position_};
    } else {
        // A jump says nothing about speed, so the rate starts over. While playback is animated the
        // new position becomes the first sample for the next measurement.
        measuredRate_ = 0;
        if (animatesPlayback_)
            lastSample_ = std::pair{now, position_};
        else
            lastSample_.reset();
    }

    const double c = xForTime(position_);
    // The span's limits are the region if there is one, else the whole recording from 0 to its
    // length.
    const double e = xForTime(region_ ? region_->lower : 0);
    const double g = region_ ? xForTime(region_->upper) : xForTime(peak_ != nullptr ? peak_->d : 0);
    const WaveformSpan span = waveformPlayedSpan(c, e, g, playsBackward_);
    // Copied before anything changes, so the animation starts from what is on screen and not from
    // the position just reported.
    const double shownX = shownPlayheadX_;
    const WaveformSpan shownSpan = shownSpan_;
    modelPlayheadX_ = c;
    modelSpan_ = span;

    const double speed = std::abs(measuredRate_);
    // The playhead runs ahead if motion is allowed, the gap to close is under a fifth of the
    // width, and the speed lies between 0.05 and 8 seconds per second. In a view 500 wide, a gap
    // of 100 or more is jumped.
    const bool ahead = continuing && allowsFullMotion(this) && std::abs(c - shownX) < 0.2 * width() &&
                       speed > 0.05 && speed < 8;
    if (!ahead) {
        stopAheadAnimation();
        showPlayback(c, span);
        return;
    }
    // At position 3.0 and rate 1 the target is the x of 3.12 seconds. If the region ends at 3.05,
    // the clamp stops the playhead there. min and max are used because std::clamp needs its limits
    // in order.
    const double target =
        std::clamp(xForTime(position_ + measuredRate_ * kAheadSeconds), std::min(e, g), std::max(e, g));
    const WaveformSpan targetSpan = waveformPlayedSpan(target, e, g, playsBackward_);
    modelPlayheadX_ = target;
    modelSpan_ = targetSpan;
    stopAheadAnimation(); // the new one starts from what is on screen
    auto* animation = new QVariantAnimation(this);
    animation->setObjectName(QStringLiteral("playhead"));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kAheadMilliseconds);
    animation->setEasingCurve(QEasingCurve::Linear);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, shownX, shownSpan, target, targetSpan](const QVariant& value) {
                const double t = value.toDouble();
                // The shown values are blended evenly from where they stood to the target, so a
                // new position that arrives midway is taken up without a leap.
                const auto mix = [t](double from, double to) { return from + (to - from) * t; };
                showPlayback(mix(shownX, target),
                             {mix(shownSpan.x, targetSpan.x), mix(shownSpan.width, targetSpan.width)});
            });
    ahead_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NativeWaveformView::showPlayback(double playheadX, WaveformSpan span) {
    const double oldX = shownPlayheadX_;
    const WaveformSpan oldSpan = shownSpan_;
    shownPlayheadX_ = playheadX;
    shownSpan_ = span;
    repaintPlaybackStrip(oldX, oldSpan, playheadX, span);
}

void NativeWaveformView::repaintPlaybackStrip(double oldX, WaveformSpan oldSpan, double newX,
                                              WaveformSpan newSpan) {
    if (oldX == newX && oldSpan == newSpan)
        return;
    double left = std::min(oldX, newX);
    double right = std::max(oldX, newX);
    // An edge that has not moved adds nothing to the strip. In forward play the span grows from
    // 100 to 103 while its left edge stays, so the strip runs from 96 to 107 and not from the
    // start of the span.
    const auto include = [&](double a, double b) {
        if (a == b)
            return;
        left = std::min({left, a, b});
        right = std::max({right, a, b});
    };
    include(oldSpan.x, newSpan.x);
    include(oldSpan.x + oldSpan.width, newSpan.x + newSpan.width);
    // The dot is 5 wide and stroked; bars reach half their line width past a clip edge.
    const QRectF strip(std::floor(left - 4), 0, std::ceil(right + 4) - std::floor(left - 4), height());
    // A strip that is not finite cannot be turned into whole pixels, so it is kept away from the
    // conversion.
    if (std::isfinite(strip.width()))
        update(strip.toAlignedRect());
}

} // namespace zav
