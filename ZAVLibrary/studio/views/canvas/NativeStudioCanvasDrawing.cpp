/*
 * Paints the canvas back to front: frame, ruler and markers, then bars or spectrogram, curves,
 * playhead and key markers, and finally overlays and the value bubble. paintEvent runs paintCanvas
 * once for each dirty rectangle, with paintSpan_ holding the horizontal stretch in hand. Costly
 * layers are cached: columns and bar pictures under string keys built from their inputs, curves by
 * comparing their points and colours. Pictures also have to fit the painter's device transform, so
 * a moving playhead can mostly reuse what is there.
 */
#include "studio/views/canvas/NativeStudioCanvas.h"

#include "controls/waveform/PeakBarRaster.h"
#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "studio/viewcore/StudioCanvasColumns.h"
#include "studio/viewcore/StudioCanvasCurves.h"
#include "studio/viewcore/StudioCanvasEditing.h"
#include "studio/viewcore/StudioCanvasRuler.h"
#include "studio/viewcore/StudioTileRules.h"
#include "studio/views/StudioColours.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace zav {

namespace {

QRectF canvasQRect(const StudioCanvasRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

StudioCanvasRect canvasRectOf(const QRectF& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Rounds to the nearest half: 10.3 doubles to 20.6, rounds to 21 and gives 10.5, while 10.2 gives
// 10.
double roundedToHalfPoint(double value) {
    return std::round(2 * value) / 2;
}

// A pen whose dash pattern and phase are given in points (Qt counts dashes in line widths).
QPen dashedCanvasPen(const QColor& colour, double width, double on, double off, double phase = 0) {
    QPen pen(colour, width);
    // At width 1.5, a dash of 6 on and 5 off becomes 4 and about 3.33 line widths. The width
    // divides here, so it must not be zero.
    pen.setDashPattern({on / width, off / width});
    // The pattern repeats every on + off points, so only the remainder of the phase counts: 21
    // points into a 4 and 4 pattern is the same as 5.
    pen.setDashOffset(std::fmod(phase, on + off) / width);
    return pen;
}

// The part of a line through points in ascending x that crosses the horizontal span being painted: the
// points within it and one on either side. `skipped` is the length of the line before the part, which
// keeps a dashed line's dashes where the whole line has them.
QPainterPath polylineThrough(const std::vector<StudioCanvasPoint>& points, const CanvasPaintSpan& span,
                             double* skipped = nullptr, std::ptrdiff_t* fromIndex = nullptr) {
    QPainterPath path;
    // Both searches are binary and rely on the points being sorted by x.
    const auto first = std::lower_bound(points.begin(), points.end(), span.left,
                                        [](const StudioCanvasPoint& point, double x) { return point.x < x; });
    const auto last = std::upper_bound(points.begin(), points.end(), span.right,
                                       [](double x, const StudioCanvasPoint& point) { return x < point.x; });
    // Stepping one point out on both sides keeps the segments that cross the span's edges. With
    // points at 0, 10, 20, 30 and 40 and a span of 12 to 28, the part runs from 10 to 30; `to` is
    // one past its last point.
    const auto from = first == points.begin() ? first : first - 1;
    const auto to = last == points.end() ? last : last + 1;
    // A single point makes no segment. The out parameters stay untouched on this return, so
    // callers set them to zero beforehand.
    if (to - from < 2) {
        return path;
    }
    if (fromIndex != nullptr) {
        *fromIndex = from - points.begin();
    }
    if (skipped != nullptr) {
        *skipped = 0;
        // Adds up the segments before `from`. The read of point + 1 reaches `from` at most, so it
        // stays inside the vector.
        for (auto point = points.begin(); point != from; ++point) {
            *skipped += std::hypot((point + 1)->x - point->x, (point + 1)->y - point->y);
        }
    }
    path.moveTo(from->x, from->y);
    for (auto point = from + 1; point != to; ++point) {
        path.lineTo(point->x, point->y);
    }
    return path;
}

// Strokes an opaque line through `points` (the part crossing `span`) in short pieces of round-capped
// segments: the same picture as one stroke with round joins where the pieces meet, at a fraction of the
// cost of outlining a line the width of the canvas as one shape. Pieces start at fixed points of the
// whole line, so that a strip painted alone matches the whole. A translucent pen strokes the line
// whole, so that nothing is painted twice.
void strokeCurve(QPainter& painter, const std::vector<StudioCanvasPoint>& points, const CanvasPaintSpan& span,
                 QPen pen) {
    constexpr int kPiece = 8;
    std::ptrdiff_t offset = 0;
    const QPainterPath line = polylineThrough(points, span, nullptr, &offset);
    const int count = line.elementCount();
    // These lines are stroked whole: a translucent one would darken where the caps of two pieces
    // overlap, a dashed one would restart its pattern at each piece, and one of eight segments or
    // fewer gains nothing from being split.
    if (pen.color().alpha() < 255 || pen.style() != Qt::SolidLine || count <= kPiece + 1) {
        painter.strokePath(line, pen);
        return;
    }
    // Two round caps on a shared point cover the same disc as a round join, which hides the seam.
    pen.setCapStyle(Qt::RoundCap);
    int first = 0;
    while (first + 1 < count) {
        // Ends the piece at the next multiple of eight counted along the whole line. With offset 5
        // the first piece ends at element 3, which is point 8 of the line, and the next at element
        // 11, point 16. The step is at least one, so the loop moves on.
        const int last = std::min(first + kPiece - static_cast<int>((offset + first) % kPiece), count - 1);
        QPainterPath piece(QPointF(line.elementAt(first)));
        for (int i = first + 1; i <= last; ++i) {
            piece.lineTo(QPointF(line.elementAt(i)));
        }
        painter.strokePath(piece, pen);
        // The next piece starts on the point where this one ended, so no segment is left out
        // between them.
        first = last;
    }
}

// The bars of `peaks` across `rect` with the line width they are drawn at: the columns' bars with
// round caps, centred on the rectangle's middle.
PeakBarLayer canvasBarLayer(const std::vector<float>& peaks, const QRectF& rect, const QColor& colour,
                            std::vector<PeakBar>& bars) {
    const StudioPeakBarLayout layout =
        studioPeakBars(peaks, false, StudioRect{rect.x(), rect.y(), rect.width(), rect.height()});
    // The bars go into the caller's vector, so they last as long as the caller needs the layer
    // built from them.
    bars.clear();
    bars.reserve(layout.bars.size());
    for (const StudioPeakBar& bar : layout.bars) {
        bars.push_back({bar.x, bar.halfHeight});
    }
    return {bars, rect.center().y(), layout.lineWidth, PeakBarCap::round, colour};
}

// What a picture of bars depends on beyond its columns: where it lies and in which colours.
std::string barPictureKey(const std::string& columns, const QRectF& rect,
                          std::initializer_list<QColor> colours, std::span<const QColor> more = {}) {
    // The rectangle adds its four numbers, for example
    // "|10.000000|20.000000|300.000000|80.000000". Six decimals are kept, so smaller shifts count
    // as the same place. Colours go in with their alpha, so a change of opacity alone also gives a
    // new key.
    std::string key = columns;
    for (const double value : {rect.x(), rect.y(), rect.width(), rect.height()}) {
        key += '|';
        key += std::to_string(value);
    }
    for (const QColor& colour : colours) {
        key += '|';
        key += std::to_string(colour.rgba64());
    }
    for (const QColor& colour : more) {
        key += '|';
        key += std::to_string(colour.rgba64());
    }
    return key;
}

// `picture` as it stands when it was made for `key` on the painter's pixel grid, else made anew.
template <class Make>
const PixelPicture& barPicture(std::optional<NativeStudioCanvas::Keyed<PixelPicture>>& picture,
                               const std::string& key, const QTransform& device, Make&& make) {
    // `make` runs only on a miss. The returned reference points into the cache slot, so it holds
    // until that slot is next replaced or reset.
    if (!picture || picture->key != key || !picture->value.fits(device)) {
        picture = NativeStudioCanvas::Keyed<PixelPicture>{key, make()};
    }
    return picture->value;
}

// A soft shadow under a rounded rectangle: rings of falling opacity out to the blur radius.
void paintCanvasSoftShadow(QPainter& painter, const QRectF& rect, double radius, const QColor& colour,
                           double blur, double dy) {
    painter.save();
    painter.setPen(Qt::NoPen);
    const int rings = 6;
    // Rings go from the widest to the narrowest. They overlap, so the shadow builds up toward the
    // rectangle.
    for (int i = rings; i >= 1; --i) {
        // With a blur of 6 the spread falls from 6 to 1, and half of it is added on each side. The
        // corner radius grows by the same half, which keeps the rings evenly spaced around the
        // corners.
        const double spread = blur * i / rings;
        const double weight = 1 - static_cast<double>(i) / (rings + 1);
        QColor ring = colour;
        // The outermost ring has weight 1/7 and takes about 0.7 % of the colour's alpha; the
        // innermost has 6/7 and takes about 24 %.
        ring.setAlphaF(static_cast<float>(colour.alphaF() * weight * weight * 2 / rings));
        painter.setBrush(ring);
        painter.drawRoundedRect(
            rect.translated(0, dy).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
            radius + spread / 2, radius + spread / 2);
    }
    painter.restore();
}

// Places text by its top edge: drawText expects the baseline, which lies one ascent lower. The
// font and pen stay set on the painter afterwards.
void drawTextAt(QPainter& painter, const QFont& font, const QColor& colour, double x, double top,
                const QString& text) {
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(x, top + QFontMetricsF(font).ascent()), text);
}

} // namespace

void NativeStudioCanvas::paintEvent(QPaintEvent* event) {
    // A playhead step repaints two narrow strips: each is painted on its own with only what crosses it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRegion region = event->region();
    // QRect::right() is one less than the true right edge, so adding 5 there and taking 4 off the
    // left gives the same margin of 4. A strip at 100 that is 3 wide has right() 102 and a span of
    // 96 to 107.
    for (const QRect& area : region) {
        painter.save();
        // This replaces the clip, and the later ones intersect with it, so nothing spills out of
        // the dirty area. The restore lifts it before the next area.
        painter.setClipRect(area);
        // Strokes reach a few points beyond their points; curves and bars are cut a little wider.
        paintSpan_ = {area.left() - 4.0, area.right() + 5.0};
        paintCanvas(painter);
        painter.restore();
    }
    // The span means something only during the loop above; resetting it keeps the last strip's
    // limits from being used elsewhere.
    paintSpan_ = {};
}

// The order of the calls is the stacking order. The save made before the ruler is undone both on
// the overview's early return and on the full path; a new way out in between needs its own
// restore.
void NativeStudioCanvas::paintCanvas(QPainter& painter) {
    const StudioCanvasGeometry layout = geometry();
    QPainterPath frame;
    frame.addRoundedRect(canvasQRect(layout.frame()), StudioCanvasGeometry::kFrameRadius,
                         StudioCanvasGeometry::kFrameRadius);
    painter.fillPath(frame, studio_tokens::fieldFillColour().resolve());
    // An empty canvas ends here, so the code below can assume there is something to show.
    // drawEmptyState strokes the frame's outline itself.
    if (isEmpty_) {
        drawEmptyState(painter, frame);
        return;
    }

    const QColor tint = tint_.resolve();
    painter.save();
    painter.setClipPath(frame, Qt::IntersectClip);
    drawRuler(painter, layout);
    drawMarkers(painter, layout);
    const QRectF plot = canvasQRect(layout.plot());
    // From here on drawing is held to the plot plus 11 points at the sides and 16 above and below,
    // room for markers on its edges. The ruler and markers come earlier because this clip would
    // cut them.
    painter.setClipRect(plot.adjusted(-11, -16, 11, 16), Qt::IntersectClip);
    painter.fillRect(QRectF(plot.left(), plot.center().y(), plot.width(), 1),
                     studioZeroLineColour().resolve());
    drawCue(painter, layout);

    // The waveform takes the upper half and the spectrogram the lower, 2 points short of the
    // middle on each side. A plot 200 high from 0 gives 0 to 98 and 102 to 200, with the dividing
    // line at 100.
    if (showsBoth_ && !overview_) {
        const double h = plot.height();
        const QRectF upper(plot.left(), plot.top(), plot.width(), h / 2 - 2);
        painter.save();
        // Keeps bars and their round caps from reaching into the spectrogram's half.
        painter.setClipRect(upper, Qt::IntersectClip);
        drawOthers(painter, upper, layout);
        drawWaveform(painter, tint, upper);
        painter.restore();
        drawSpectrogram(painter, tint, QRectF(plot.left(), plot.top() + h / 2 + 2, plot.width(), h / 2 - 2));
        painter.fillRect(QRectF(plot.left(), plot.top() + h / 2, plot.width(), 1),
                         studioZeroLineColour().resolve());
    } else if (showsSpectrogram_ && !overview_) {
        drawSpectrogram(painter, tint, plot);
    } else {
        drawOthers(painter, plot, layout);
        drawWaveform(painter, tint, plot);
    }

    // The overview stops after the playhead, without curves, keys, overlays or a bubble. The clip
    // is lifted before the outline is stroked, since half of that line lies outside the frame path
    // and would be cut off.
    if (overview_) {
        drawPlayhead(painter, layout);
        painter.restore();
        painter.strokePath(frame, QPen(studio_tokens::dividerColour().resolve(), 1));
        return;
    }
    drawCurves(painter, tint, layout);
    drawPlayhead(painter, layout);
    drawKeyMarkers(painter, tint, layout);
    painter.restore();

    // Overlays are clipped to the frame alone, so that handles, buttons and the bubble may lie
    // beyond the plot's surroundings.
    painter.save();
    painter.setClipPath(frame, Qt::IntersectClip);
    drawOverlays(painter, layout);
    // A key being dragged wins over a hovered one, so the bubble stays with the drag when the
    // pointer passes over other keys.
    if (const std::optional<KeyRef> bubble = dragging_ ? dragging_ : hovered_) {
        drawValueBubble(painter, layout, *bubble);
    }
    painter.restore();
    if (keyboardFocus_ && hasFocus()) {
        // The keyboard focus ring follows the canvas's outline.
        painter.save();
        painter.setPen(QPen(NativePalette::focusRing().resolve(), 3));
        painter.setBrush(Qt::NoBrush);
        // Half the pen's width of 3 is the inset of 1.5, so the ring's outer edge lies on the
        // widget's edge and is not cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
        painter.restore();
    }

    if (dropHighlight_) {
        painter.strokePath(frame, QPen(withAlpha(studio_tokens::accentColour().resolve(), 0.6), 2));
    } else {
        painter.strokePath(frame, QPen(studio_tokens::dividerColour().resolve(), 1));
    }
}

void NativeStudioCanvas::drawEmptyState(QPainter& painter, const QPainterPath& frame) const {
    const QRectF bounds = rect();
    // A pending drop changes the colour of the dashed border and leaves the texts as they are.
    const QColor dash = dropHighlight_ ? studio_tokens::accentColour().resolve()
                                       : withAlpha(studio_tokens::mutedTextColour().resolve(), 0.5);
    painter.save();
    painter.setPen(dashedCanvasPen(dash, 1.5, 6, 5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(14, 14, -14, -14), 12, 12);
    painter.restore();

    const QFont titleFont = systemFont(13, QFont::DemiBold);
    const QFont lineFont = systemFont(11, QFont::Normal);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF lineMetrics(lineFont);
    const QString title = emptyTitle();
    const QString line = emptyLine();
    const double w1 = titleMetrics.horizontalAdvance(title);
    const double h1 = titleMetrics.height();
    const double w2 = lineMetrics.horizontalAdvance(line);
    const double h2 = lineMetrics.height();
    const QPointF middle = bounds.center();
    // Both lines are placed upward from the middle. With the middle at 100 and heights of 16 and
    // 14, the title's top is at 62 and the line's at 84, which leaves a gap of 6 between them.
    // Rounding to half points can shift this slightly.
    drawTextAt(painter, titleFont, studio_tokens::primaryTextColour().resolve(),
               roundedToHalfPoint(middle.x() - w1 / 2), roundedToHalfPoint(middle.y() - h1 - h2 - 8), title);
    drawTextAt(painter, lineFont, studio_tokens::mutedTextColour().resolve(),
               roundedToHalfPoint(middle.x() - w2 / 2), roundedToHalfPoint(middle.y() - h2 - 2), line);
    painter.strokePath(frame, QPen(studio_tokens::dividerColour().resolve(), 1));
}

void NativeStudioCanvas::drawRuler(QPainter& painter, const StudioCanvasGeometry& layout) const {
    const StudioCanvasRect ruler = layout.ruler();
    const StudioCanvasRect plot = layout.plot();
    painter.fillRect(QRectF(ruler.minX(), ruler.minY() + 27, ruler.width, 1),
                     studio_tokens::borderColour().resolve());

    const StudioRulerTicks ticks = rulerTicks(units_, layout);
    const QFont font = systemFont(11, QFont::Medium);
    const QFontMetricsF metrics(font);

    const double cueFraction = layout.fractionForTime(cue_);
    const bool cueVisible = visible_.contains(cueFraction);
    const double cueX = layout.xForFraction(cueFraction);
    // The badge is measured before the ticks so that labels in its way can be left out, and
    // painted after them so that it lies on top.
    std::optional<StudioCanvasRect> badge;
    QString badgeText;
    if (cueVisible) {
        badgeText = QString::fromStdString(units_.formatTime(cue_, true));
        badge = cueBadgeRect(cueX, metrics.horizontalAdvance(badgeText), ruler);
    }
    // Tick marks are worked out relative to the cue while it is in view, otherwise relative to the
    // plot's middle.
    const double anchorX = cueVisible ? cueX : plot.midX();

    const QColor muted = studio_tokens::mutedTextColour().resolve();
    for (const StudioRulerTick& tick : rulerTickMarks(ticks, plot, anchorX)) {
        // A tick grows upward from 1 point above the ruler's bottom edge: with the bottom at 28, a
        // tick 6 high covers 21 to 27. Taking 0.5 off x centres the 1 point line on the tick's
        // place.
        painter.fillRect(QRectF(tick.x - 0.5, ruler.maxY() - 1 - tick.height, 1, tick.height),
                         withAlpha(muted, tick.alpha));
        if (!tick.major) {
            continue;
        }
        const QString label = QString::fromStdString(units_.formatTime(tick.time, false));
        const double width = metrics.horizontalAdvance(label);
        const StudioCanvasRect labelRect{rulerLabelLeft(tick.x, width, ruler), ruler.minY() + 3, width,
                                         metrics.height()};
        // Without a badge a null pointer is passed. A hidden label leaves its tick mark in place,
        // as that is painted already.
        if (rulerLabelHidden(labelRect, badge ? &*badge : nullptr)) {
            continue;
        }
        drawTextAt(painter, font, muted, labelRect.x, labelRect.y, label);
    }

    if (!badge) {
        return;
    }
    const QRectF badgeRect = canvasQRect(*badge);
    const bool dark = NativePalette::currentAppearance().dark;
    // The shadow goes first so that the badge's fill covers its inner part. An alpha of 128 is
    // about half opaque on dark, 31 about an eighth on light.
    paintCanvasSoftShadow(painter, badgeRect, 8, QColor(0, 0, 0, dark ? 128 : 31), 6, 1);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(studio_tokens::raisedFillColour().resolve());
    painter.drawRoundedRect(badgeRect, 8, 8);
    painter.restore();
    const double textWidth = metrics.horizontalAdvance(badgeText);
    // The accent, moved toward the text colour where the badge's fill would leave it hard to read.
    const QColor badgeInk = legibleTextColour(studio_tokens::accentColour().resolve(),
                                              studio_tokens::raisedFillColour().resolve());
    drawTextAt(painter, font, badgeInk, roundedToHalfPoint(badgeRect.center().x() - textWidth / 2),
               badgeRect.top() + 3, badgeText);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(studio_tokens::accentColour().resolve());
    // The stem stands at the cue's own x, not at the badge's centre, so it points to the exact
    // place even where the two differ.
    painter.drawRoundedRect(QRectF(cueX - 1, badgeRect.bottom() - 9, 2, 8), 1, 1);
    painter.restore();
}

void NativeStudioCanvas::drawMarkers(QPainter& painter, const StudioCanvasGeometry& layout) const {
    const QColor accent = studio_tokens::accentColour().resolve();
    for (const double x : canvasMarkerXs(markers_, layout)) {
        // The line starts 1 point below the flag's tip at 27 and ends 6 points above the bottom:
        // 28 to 194 on a canvas 200 high.
        painter.fillRect(QRectF(x - 0.5, 28, 1, height() - 34), withAlpha(accent, 0.28));
        QPainterPath flag;
        flag.moveTo(x - 4, 17);
        flag.lineTo(x + 4, 17);
        flag.lineTo(x + 4, 23);
        flag.lineTo(x, 27);
        flag.lineTo(x - 4, 23);
        flag.closeSubpath();
        painter.fillPath(flag, accent);
    }
}

void NativeStudioCanvas::drawCue(QPainter& painter, const StudioCanvasGeometry& layout) const {
    const double c = layout.fractionForTime(cue_);
    // Whether a playhead exists is one of the conditions for showing the cue line, so starting or
    // stopping playback can change this layer too.
    if (!canvasShowsCueLine(c, visible_, playhead_.has_value())) {
        return;
    }
    const StudioCanvasRect plot = layout.plot();
    painter.fillRect(QRectF(layout.xForFraction(c) - 0.5, plot.minY() - 16, 1, plot.height + 32),
                     withAlpha(studio_tokens::accentColour().resolve(), 0.45));
}

void NativeStudioCanvas::drawOthers(QPainter& painter, const QRectF& rect,
                                    const StudioCanvasGeometry& layout) {
    // Written as a negated comparison so that a NaN width is turned away as well.
    if (others_.empty() || !(rect.width() > 1)) {
        return;
    }
    const int count = canvasColumnCount(rect.width());
    const double start = layout.visibleStartTime();
    const double end = layout.visibleEndTime();
    // The key can reflect only the column count, the time range and the number of layers. New
    // samples under the same values leave it unchanged, so whoever swaps them has to reset
    // otherColumns_. Colours are handled by the picture's key instead.
    const std::string key = otherColumnsKey(count, start, end, others_.size());
    if (!otherColumns_ || otherColumns_->key != key) {
        std::vector<std::vector<float>> columns;
        columns.reserve(others_.size());
        for (const Other& other : others_) {
            // A layer without samples is passed on as an empty vector and still gets its entry,
            // which keeps the columns at the same indexes as others_.
            const std::vector<float> none;
            const std::vector<float>& samples = other.samples ? *other.samples : none;
            columns.push_back(otherLayerColumns(samples, other.start, start, end, count));
        }
        otherColumns_ = Keyed<std::vector<std::vector<float>>>{key, std::move(columns)};
    }
    // The smaller count bounds the indexes used below in others_, the columns, the colours and the
    // bars.
    const std::size_t layerCount = std::min(others_.size(), otherColumns_->value.size());
    std::vector<QColor> colours;
    colours.reserve(layerCount);
    for (std::size_t i = 0; i < layerCount; ++i) {
        colours.push_back(withAlpha(others_[i].colour.resolve(), 0.42));
    }
    const QTransform device = painter.deviceTransform();
    barPicture(othersPicture_, barPictureKey(otherColumns_->key, rect, {}, colours), device, [&] {
        // One vector per layer, created up front, so that no vector is moved while the layers are
        // built from them.
        std::vector<std::vector<PeakBar>> bars(layerCount);
        std::vector<PeakBarLayer> layers;
        layers.reserve(layerCount);
        for (std::size_t i = 0; i < layerCount; ++i) {
            layers.push_back(canvasBarLayer(otherColumns_->value[i], rect, colours[i], bars[i]));
        }
        return PixelPicture::ofBars(layers, rect, device);
    }).paint(painter);
}

void NativeStudioCanvas::drawWaveform(QPainter& painter, const QColor& tint, const QRectF& rect) {
    // Dereferenced without a test, so samples_ has to be set before the canvas paints; an empty
    // vector is fine and draws nothing.
    const std::vector<float>& samples = *samples_;
    if (samples.empty() || !(rect.width() > 1)) {
        return;
    }
    if (canvasDrawsSampleLine(samples.size(), visible_, rect.width())) {
        // Stroked opaque on a picture of its own and shown at the line's opacity: the look of one
        // translucent stroke, kept until the samples, the range or the rectangle change.
        const QTransform device = painter.deviceTransform();
        const QColor opaque = withAlpha(tint, 1);
        // The prefix keeps the line apart from the bars, because both use the unplayedPicture_
        // slot and one must not pass for the other.
        const std::string key = "line|" + soundColumnsKey(samples.size(), 0, visible_);
        barPicture(unplayedPicture_, barPictureKey(key, rect, {opaque}), device, [&] {
            // The picture is 2 points larger on each side, so that a stroke reaching 0.75 beyond
            // its points is not cut at the rectangle.
            return PixelPicture::drawn(rect.adjusted(-2, -2, 2, 2), device, [&](QPainter& line) {
                const std::vector<StudioCanvasPoint> points =
                    canvasSampleLine(samples, visible_, canvasRectOf(rect));
                if (points.size() >= 2) {
                    QPen pen(opaque, 1.5);
                    pen.setJoinStyle(Qt::RoundJoin);
                    // The picture outlives this strip, so the line is stroked with a default span
                    // and not with paintSpan_, which would leave the rest of it out.
                    strokeCurve(line, points, CanvasPaintSpan{}, pen);
                }
            });
        }).paint(painter, 0.6 * tint.alphaF());
        return;
    }
    // The fraction is cut off first, so widths of 300.4 and 300.9 ask for the same number of
    // columns.
    const int count = canvasColumnCount(std::trunc(rect.width()));
    const std::string key = soundColumnsKey(samples.size(), count, visible_);
    if (!columns_ || columns_->key != key) {
        columns_ = Keyed<std::vector<float>>{key, soundColumns(samples, visible_, count)};
    }
    const bool layered = !others_.empty();
    // With other layers behind it, the unplayed part takes the tint at 0.7 in place of the muted
    // fill, and the played part below goes to full tint.
    const QColor unplayed = layered ? withAlpha(tint, 0.7) : studio_tokens::mutedFillColour().resolve();
    const QTransform device = painter.deviceTransform();
    // Both colours use the same columns and rectangle but a slot each. As the playhead moves,
    // neither picture's key changes, only the place where they are cut.
    const auto picture = [&](std::optional<Keyed<PixelPicture>>& cached,
                             const QColor& colour) -> const PixelPicture& {
        return barPicture(cached, barPictureKey(columns_->key, rect, {colour}), device, [&] {
            std::vector<PeakBar> bars;
            const PeakBarLayer layer = canvasBarLayer(columns_->value, rect, colour, bars);
            return PixelPicture::ofBars(std::span(&layer, 1), rect, device);
        });
    };
    if (!playhead_) {
        picture(unplayedPicture_, unplayed).paint(painter);
        return;
    }
    // Bars at or left of the played position take the played colour: the two pictures meet on the
    // pixel edge nearest the middle between the last played bar and the first unplayed one.
    const double played = (*playhead_ - visible_.lower) / std::max(visible_.width(), 0.000001);
    const double playedX =
        rect.left() + std::clamp(std::isfinite(played) ? played : 0.0, 0.0, 1.0) * rect.width();
    // Laid out with the same arguments as in canvasBarLayer, so these x positions are those of the
    // bars in the pictures.
    const StudioPeakBarLayout layout =
        studioPeakBars(columns_->value, false, StudioRect{rect.x(), rect.y(), rect.width(), rect.height()});
    const auto firstUnplayed = std::find_if(layout.bars.begin(), layout.bars.end(),
                                            [&](const StudioPeakBar& bar) { return bar.x > playedX; });
    // Room around the rectangle for the line width and round caps of the outer bars.
    const double reach = 2 * layout.lineWidth + 1;
    double edge = rect.right() + reach;
    // No bar is played yet: the edge moves to the far left, where the test below skips the played
    // picture.
    if (firstUnplayed == layout.bars.begin()) {
        edge = rect.left() - reach;
    } else if (firstUnplayed != layout.bars.end()) {
        edge = ((firstUnplayed - 1)->x + firstUnplayed->x) / 2;
        // Rounded in device pixels and mapped back. Bars at 99 and 103 meet at 101; at a scale of
        // 1.5 that is 151.5, which rounds to 152 and returns as about 101.33. On a whole pixel, no
        // column is half covered by both clips.
        const QPointF onDevice = device.map(QPointF(edge, rect.top()));
        edge = device.inverted().map(QPointF(std::round(onDevice.x()), onDevice.y())).x();
    }
    const QRectF around = rect.adjusted(-reach, -reach, reach, reach);
    const QColor playedColour = withAlpha(tint, layered ? 1.0 : 0.75);
    if (edge > around.left()) {
        painter.save();
        painter.setClipRect(QRectF(around.left(), around.top(), edge - around.left(), around.height()),
                            Qt::IntersectClip);
        picture(playedPicture_, playedColour).paint(painter);
        painter.restore();
    }
    if (edge < around.right()) {
        painter.save();
        painter.setClipRect(QRectF(edge, around.top(), around.right() - edge, around.height()),
                            Qt::IntersectClip);
        picture(unplayedPicture_, unplayed).paint(painter);
        painter.restore();
    }
}

void NativeStudioCanvas::drawPlayhead(QPainter& painter, const StudioCanvasGeometry& layout) const {
    // A playhead outside the visible range is not drawn, rather than being held at the plot's
    // edge.
    if (!playhead_ || !visible_.contains(*playhead_)) {
        return;
    }
    const StudioCanvasRect plot = layout.plot();
    painter.fillRect(QRectF(layout.xForFraction(*playhead_) - 0.75, plot.minY() - 16, 1.5, plot.height + 32),
                     studio_tokens::accentColour().resolve());
}

void NativeStudioCanvas::drawCurves(QPainter& painter, const QColor& tint,
                                    const StudioCanvasGeometry& layout) {
    const StudioCanvasRect plot = layout.plot();
    // The points are computed on every paint, even when the picture is kept, because comparing
    // them is how a change of the sound, plot or range is noticed.
    std::vector<StudioCanvasPoint> loudness = loudnessCurvePoints(sound_, plot, visible_);
    std::vector<StudioCanvasPoint> guide = canvasShowsPitchGuide(sound_)
                                               ? pitchCurvePoints(sound_, false, plot, visible_)
                                               : std::vector<StudioCanvasPoint>{};
    std::vector<StudioCanvasPoint> pitch = pitchCurvePoints(sound_, true, plot, visible_);
    const QColor neutral = studioNeutralColour().resolve();
    const QColor guideColour = withAlpha(tint, 0.45);
    // The lines in their order, each over the part of it that crosses `span`.
    const auto stroke = [&](QPainter& target, const CanvasPaintSpan& span) {
        if (!loudness.empty()) {
            QPen pen(neutral, 1.5);
            pen.setJoinStyle(Qt::RoundJoin);
            strokeCurve(target, loudness, span, pen);
        }
        if (!guide.empty()) {
            double skipped = 0;
            // The length skipped before the span becomes the dash phase, so the dashes of a strip
            // line up with those painted next to it earlier.
            const QPainterPath line = polylineThrough(guide, span, &skipped);
            target.strokePath(line, dashedCanvasPen(guideColour, 1.5, 4, 4, skipped));
        }
        strokeCurve(target, pitch, span, QPen(tint, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    // A key being dragged changes the lines every step: they are stroked straight onto the canvas.
    if (dragging_) {
        // Dropping the picture makes the first paint after the drag build a new one from the final
        // points.
        curvesPicture_.reset();
        stroke(painter, paintSpan_);
        return;
    }
    const QTransform device = painter.deviceTransform();
    const std::string colours = std::to_string(neutral.rgba64()) + '|' + std::to_string(tint.rgba64());
    if (!curvesPicture_ || !curvesPicture_->picture.fits(device) || curvesPicture_->colours != colours ||
        curvesPicture_->loudness != loudness || curvesPicture_->guide != guide ||
        curvesPicture_->pitch != pitch) {
        // Every stroke stays within a few points of its points, and only the plot's surroundings show.
        double top = 1e300;
        // The two limits start the wrong way round. If there are no points they stay so, and the
        // test of top against bottom below gives an empty area.
        double bottom = -1e300;
        for (const std::vector<StudioCanvasPoint>* line : {&loudness, &guide, &pitch}) {
            for (const StudioCanvasPoint& point : *line) {
                top = std::min(top, point.y);
                bottom = std::max(bottom, point.y);
            }
        }
        // The same margins as the clip set in paintCanvas; anything beyond them would be stored
        // without being seen.
        const QRectF shown = canvasQRect(plot).adjusted(-11, -16, 11, 16);
        // The picture is only as tall as the lines need: points from 50 to 90 give 46 to 94, cut
        // to what is shown. The 4 points leave room for the pen's width.
        const QRectF area =
            top <= bottom ? QRectF(shown.left(), top - 4, shown.width(), bottom - top + 8).intersected(shown)
                          : QRectF();
        PixelPicture picture =
            area.isEmpty() ? PixelPicture() : PixelPicture::drawn(area, device, [&](QPainter& lines) {
                stroke(lines, CanvasPaintSpan{});
            });
        // The points are moved only after the picture is finished, as `stroke` reads these same
        // vectors by reference. Moving them earlier would draw empty lines.
        curvesPicture_ = CurvesPicture{std::move(loudness), std::move(guide), std::move(pitch), colours, area,
                                       std::move(picture)};
    }
    curvesPicture_->picture.paint(painter);
}

void NativeStudioCanvas::drawKeyMarkers(QPainter& painter, const QColor& tint,
                                        const StudioCanvasGeometry& layout) const {
    const QColor neutral = studioNeutralColour().resolve();
    const QColor knob = studio_tokens::handleRimColour().resolve();
    for (const StudioCanvasKeyMarker& marker :
         canvasKeyMarkers(sound_, layout, selected_, dragging_, hovered_)) {
        const QColor line = marker.ref.line == Line::pitch ? tint : neutral;
        const double r = marker.radius;
        const QRectF square(marker.centre.x - r, marker.centre.y - r, 2 * r, 2 * r);
        QPainterPath shape;
        // Hold keys are rounded squares, inset by 1 point; the others are circles of the full
        // radius.
        if (marker.hold) {
            shape.addRoundedRect(square.adjusted(1, 1, -1, -1), 2, 2);
        } else {
            shape.addEllipse(square);
        }
        painter.fillPath(shape, marker.selected ? line : knob);
        painter.strokePath(shape, QPen(line, marker.strokeWidth));
        if (marker.selected) {
            QPainterPath dot;
            // The inset leaves a dot 5 points wide whatever the radius: a radius of 7 gives a
            // square of 14, less 4.5 on each side.
            dot.addEllipse(square.adjusted(r - 2.5, r - 2.5, -(r - 2.5), -(r - 2.5)));
            painter.fillPath(dot, knob);
        }
    }
}

void NativeStudioCanvas::drawOverlays(QPainter& painter, const StudioCanvasGeometry& layout) const {
    const StudioCanvasRect plot = layout.plot();
    const double top = plot.minY() - 16;
    const double height = plot.height + 32;
    const auto span = [&](double from, double to) {
        const double left = layout.xForFraction(from);
        return QRectF(left, top, layout.xForFraction(to) - left, height);
    };
    painter.save();
    // This clip follows the plot's sides exactly, without the 11 point margin, so shading stops
    // where the plot does.
    painter.setClipRect(QRectF(plot.minX(), top, plot.width, height), Qt::IntersectClip);
    const QColor shade = withAlpha(studio_tokens::fieldFillColour().resolve(), 0.72);
    // The small tolerance treats a clip that is at its end but for rounding as not clipped; the
    // same goes for the other end.
    if (clipIn_ > 0.0001) {
        painter.fillRect(span(0, clipIn_), shade);
    }
    if (clipOut_ < 0.9999) {
        painter.fillRect(span(clipOut_, 1), shade);
    }
    const QColor hatch = withAlpha(studio_tokens::mutedTextColour().resolve(), 0.25);
    for (const auto& [start, end] : cuts_) {
        const QRectF cut = span(start, end);
        // Turns away empty, reversed and NaN widths, and infinite ones too, for which the hatching
        // loop below would not end.
        if (!(cut.width() > 0) || !std::isfinite(cut.width())) {
            continue;
        }
        painter.fillRect(cut, shade);
        painter.save();
        painter.setClipRect(cut, Qt::IntersectClip);
        QPainterPath lines;
        // The lines rise at 45 degrees, so the first starts one height left of the cut to reach
        // its top left corner. A cut at 100 that is 40 high starts at 60, and the clip trims what
        // sticks out.
        for (double x = cut.left() - cut.height(); x < cut.right(); x += 8) {
            lines.moveTo(x, cut.bottom());
            lines.lineTo(x + cut.height(), cut.top());
        }
        painter.strokePath(lines, QPen(hatch, 1));
        painter.restore();
    }
    if (selection_) {
        const QRectF chosen = span(selection_->first, selection_->second);
        const QColor accent = studio_tokens::accentColour().resolve();
        painter.fillRect(chosen, withAlpha(accent, 0.12));
        painter.fillRect(QRectF(chosen.left(), top, 1, height), withAlpha(accent, 0.7));
        // Both border lines lie inside the selection, hence the 1 point taken off at the right.
        painter.fillRect(QRectF(chosen.right() - 1, top, 1, height), withAlpha(accent, 0.7));
    }
    // The handles and buttons below may extend past the plot's sides, so the clip is lifted before
    // they are drawn.
    painter.restore();

    const QColor ink = studio_tokens::primaryTextColour().resolve();
    const auto clips = canvasClipHandleRects(layout, clipIn_, clipOut_);
    // In the order of the handle rectangles, so that index i means the same end in both. A handle
    // whose end is scrolled out of view is skipped.
    const double fractions[] = {clipIn_, clipOut_};
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (!visible_.contains(fractions[i])) {
            continue;
        }
        const QRectF handle = canvasQRect(clips[i]);
        QPainterPath shape;
        shape.addRoundedRect(handle, 3, 3);
        painter.fillPath(shape, withAlpha(ink, 0.7));
        painter.fillRect(
            QRectF(handle.center().x() - 0.5, handle.bottom(), 1, plot.maxY() + 16 - handle.bottom()),
            withAlpha(ink, 0.5));
    }
    if (const std::optional<StudioCanvasRect> length = canvasLengthHandleRect(layout, clipOut_)) {
        const QRectF handle = canvasQRect(*length);
        QPainterPath shape;
        shape.addRoundedRect(handle, 4.5, 4.5);
        painter.fillPath(shape, studio_tokens::handleRimColour().resolve());
        painter.strokePath(shape, QPen(studio_tokens::dividerColour().resolve(), 1));
        const QColor dots = studio_tokens::mutedTextColour().resolve();
        for (const double dy : {-6.0, 0.0, 6.0}) {
            QPainterPath dot;
            dot.addEllipse(QPointF(handle.center().x(), handle.center().y() + dy), 1.25, 1.25);
            painter.fillPath(dot, dots);
        }
    }
    // Buttons come after the shading and handles, so they stay readable where they overlap.
    if (selection_) {
        drawSelectionActions(painter, layout, selection_->first, selection_->second);
    }
}

void NativeStudioCanvas::drawSelectionActions(QPainter& painter, const StudioCanvasGeometry& layout,
                                              double start, double end) const {
    const auto buttons = selectionActionRects(start, end);
    const QColor raised = studio_tokens::raisedFillColour().resolve();
    const QColor divider = studio_tokens::dividerColour().resolve();
    if (hoveredAction_) {
        // The action's numeric value is the index into the tips, so the enum and the table must
        // keep the same order.
        const std::string_view tip = kStudioSelectionActionTips[static_cast<std::size_t>(*hoveredAction_)];
        const QString text = QString::fromUtf8(tip.data(), static_cast<qsizetype>(tip.size()));
        const QFont font = systemFont(11, QFont::Normal);
        const QFontMetricsF metrics(font);
        const StudioSelectionTip place = canvasSelectionTip(layout, buttons, metrics.horizontalAdvance(text));
        const QRectF bubble = canvasQRect(place.bubble);
        QPainterPath shape;
        shape.addRoundedRect(bubble, 6, 6);
        painter.fillPath(shape, raised);
        // Centres the capitals rather than the full line height. With the centre at 50, a cap
        // height of 8 and an ascent of 11, the top is 43 and the baseline 54, so capitals fill 46
        // to 54.
        const double textTop = roundedToHalfPoint(bubble.center().y() - metrics.capHeight() / 2 -
                                                  (metrics.ascent() - metrics.capHeight()));
        drawTextAt(painter, font, studio_tokens::mutedTextColour().resolve(), place.textLeft, textTop, text);
    }
    const QFont font = systemFont(11, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QColor ink = studio_tokens::primaryTextColour().resolve();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const QRectF button = canvasQRect(buttons[i]);
        QPainterPath shape;
        shape.addRoundedRect(button, 6, 6);
        painter.fillPath(shape, raised);
        painter.strokePath(shape, QPen(divider, 1));
        // Titles are matched to buttons by index, so the table needs an entry for each rectangle,
        // in the same order.
        const std::string_view title = kStudioSelectionActionTitles[i];
        const QString text = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
        drawTextAt(painter, font, ink, button.center().x() - metrics.horizontalAdvance(text) / 2,
                   button.center().y() - metrics.height() / 2, text);
    }
}

void NativeStudioCanvas::drawValueBubble(QPainter& painter, const StudioCanvasGeometry& layout,
                                         KeyRef ref) const {
    const StudioKey* key = canvasKeyAt(sound_, ref);
    // The ref may name a key that is gone, as it comes from stored hover or drag state; no bubble
    // is drawn then.
    if (key == nullptr) {
        return;
    }
    const StudioCanvasPoint centre = canvasKeyPoint(sound_, layout, ref);
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) {
        return;
    }
    QString text;
    // The removal text shows only on the key being dragged. The text colour further down tests the
    // same condition, so the two change together.
    if (removing_ && dragging_ == ref) {
        text = QString::fromUtf8(kStudioCanvasReleaseToRemove.data(),
                                 static_cast<qsizetype>(kStudioCanvasReleaseToRemove.size()));
    } else {
        // Turns the key's x back into a time: a start of 2, a length of 8 and a fraction of 0.25
        // give 4.
        const double fraction = layout.fractionAtX(centre.x);
        text = QString::fromStdString(units_.formatTime(startTime_ + fraction * layout.length(), true)) +
               QStringLiteral(" \u00B7 ") +
               QString::fromStdString(canvasBubbleValue(sound_, ref.line, key->v));
    }
    const QFont font = systemFont(11, QFont::Medium);
    const QFontMetricsF metrics(font);
    const QRectF bubble =
        canvasQRect(canvasValueBubbleRect(centre, metrics.horizontalAdvance(text), layout.bounds()));
    QPainterPath shape;
    shape.addRoundedRect(bubble, 11, 11);
    painter.fillPath(shape, studio_tokens::raisedFillColour().resolve());
    painter.strokePath(shape, QPen(studio_tokens::dividerColour().resolve(), 1));
    const QColor ink = removing_ && dragging_ == ref ? studio_tokens::dangerColour().resolve()
                                                     : studio_tokens::primaryTextColour().resolve();
    drawTextAt(painter, font, ink, bubble.left() + 8, bubble.center().y() - metrics.height() / 2, text);
}

} // namespace zav
