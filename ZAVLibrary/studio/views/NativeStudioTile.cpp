/*
 * Draws a sound's tile from cached geometry, picture and texts, and sorts mouse input into open,
 * preview, drag or menu. A paint first lifts the released state if the tile can be seen, then has
 * updateLook rebuild whatever is stale, and only then draws. New geometry drops the texts, while
 * the picture is rebuilt when its key differs. Pressed and dragged flags link press, move and
 * release, so that a drag does not also count as a click.
 */
#include "studio/views/NativeStudioTile.h"

#include <QAccessible>

#include "controls/events/NativeInputOrigin.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "platform/StoredCallback.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/StudioInstrumentArt.h"
#include "studio/views/StudioTileDrawing.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <utility>

namespace zav {
namespace {

constexpr const char* kTileFeelKey = "studioTileFeel";
constexpr const char* kTileFeelLiftKey = "studioTileFeelLift";

// The ease-out timing of the feel animation.
QEasingCurve tileEaseOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The second control point is level with the end point, so the motion slows to a stop; an
    // easing spline has to end at (1, 1).
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

NativeStudioTile::NativeStudioTile(StudioSound sound, const QString& title, QWidget* parent)
    : NativeStudioKeyControl(QAccessible::Button, parent)
    , sound_(std::move(sound))
    , title_(title) {
    setAccessibleName(title);
    setToolTip(QString::fromStdString(tileOpenToolTip(title.toStdString())));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

NativeStudioTile::~NativeStudioTile() = default;

void NativeStudioTile::setOnPreview(Callback onPreview) {
    onPreview_ = std::move(onPreview);
    update();
}

// Geometry and texts both depend on this flag, so both are dropped. The picture needs no reset of
// its own, as its key holds the inner rectangle and changes along with it.
void NativeStudioTile::setCompact(bool compact) {
    if (compact == compact_) {
        return;
    }
    compact_ = compact;
    geometry_.reset();
    dropTexts();
    update();
}

void NativeStudioTile::setPeaks(std::vector<float> peaks) {
    peaks_ = std::move(peaks);
    // The key records only how many peaks there are, so 64 new values in place of 64 old ones
    // would look unchanged without this reset.
    barsKey_.reset();
    if (!released_) {
        update();
    }
}

void NativeStudioTile::setPreviewing(bool previewing) {
    // The early return also keeps an unchanged state from being announced again to assistive
    // technology.
    if (previewing == previewing_) {
        return;
    }
    previewing_ = previewing;
    update();
    QAccessibleValueChangeEvent event(this, accessibleValueText());
    QAccessible::updateAccessibility(&event);
}

void NativeStudioTile::setInstrumentArt(std::optional<QString> instrumentArt) {
    instrumentArt_ = std::move(instrumentArt);
    update();
}

// Releasing drops the laid-out texts but keeps the picture and its key. Clearing the state asks
// for a repaint, which lays the texts out again.
void NativeStudioTile::setReleased(bool released) {
    released_ = released;
    if (released_) {
        dropTexts();
    } else {
        update();
    }
}

void NativeStudioTile::dropTexts() {
    texts_.reset();
}

std::optional<double> NativeStudioTile::hitFraction() const {
    return zav::hitFraction(peaks_);
}

// A compact tile, or one whose peaks yield no fraction, keeps the tooltip it already has.
void NativeStudioTile::refreshToolTip() {
    if (compact_) {
        return;
    }
    if (const std::optional<double> fraction = hitFraction()) {
        setToolTip(QString::fromStdString(tileHitToolTip(title_.toStdString(), *fraction, sound_.length)));
    }
}

QString NativeStudioTile::accessibleValueText() const {
    return previewing_ ? QStringLiteral("Playing") : QString();
}

void NativeStudioTile::performPress() {
    callStored(onOpen_);
}

// The returned reference points into the cache, so don't hold it across a resize or setCompact.
const StudioTileGeometry& NativeStudioTile::tileGeometry() {
    // A hidden widget hears of a new size only when shown, so the size is compared here.
    if (!geometry_ || geometrySize_ != size()) {
        geometry_ = studioTileGeometryFor(size(), compact_);
        geometrySize_ = size();
        dropTexts();
    }
    return *geometry_;
}

void NativeStudioTile::restoreIfShown() {
    // A tile scrolled out of its viewport still counts as visible to Qt; the empty visible region
    // is what keeps it released.
    if (released_ && isVisible() && !visibleRegion().isEmpty()) {
        released_ = false;
        update();
    }
}

void NativeStudioTile::updateLook() {
    updateLook(devicePixelRatioF());
}

// Rebuilds the picture when its key changes and the texts when they are missing, so calling it
// again with nothing changed is cheap. With no peaks, the bars come from 64 values derived from
// the sound itself.
void NativeStudioTile::updateLook(double pixelRatio) {
    const StudioTileGeometry& geometry = tileGeometry();
    if (!geometry.showsPicture) {
        return;
    }
    const Appearance appearance = NativePalette::currentAppearance();
    const QRectF inner = toQRectF(geometry.inner);
    // Lists what the picture depends on. Dark mode and contrast are included so a theme change
    // redraws it; hover and preview are left out because painting handles them by opacity.
    PictureKey key{inner, peaks_.size(), instrumentArt_.value_or(QString()), pixelRatio, appearance.dark,
                   appearance.increaseContrast};
    if (key != barsKey_) {
        ++pictureBuilds_;
        // The image covers the whole well: a picture reaches beyond the inner rectangle where its
        // shape or the height limit takes it, as in the drag image.
        const QRectF well = toQRectF(geometry.art);
        // Rounded up so that the well is fully covered: 100.5 points at a ratio of 1.5 is 150.75,
        // so 151 pixels. A well without area gives a null image, on which no painter is begun.
        const QSize pixels(int(std::ceil(std::max(well.width(), 0.0) * key.pixelRatio)),
                           int(std::ceil(std::max(well.height(), 0.0) * key.pixelRatio)));
        pictureImage_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        pictureImage_.setDevicePixelRatio(key.pixelRatio);
        pictureImage_.fill(Qt::transparent);
        QPainter painter;
        if (!pictureImage_.isNull()) {
            painter.begin(&pictureImage_);
            // The drawing below uses tile coordinates while the image starts at the well's corner.
            // Painting puts the image back at that same corner.
            painter.translate(-well.topLeft());
        }
        if (instrumentArt_) {
            if (painter.isActive()) {
                drawInstrumentArt(painter, *instrumentArt_, inner);
            }
        } else {
            // The tile keeps to compact spacing at every size. The bars are drawn opaque; the highlight
            // only changes the opacity they are shown at.
            const StudioBarsPath bars = peaks_.empty() ? tileBarsPath(tileLoudnessSamples(sound_, 64), true, inner)
                                                       : tileBarsPath(peaks_, true, inner);
            barsPath_ = bars.path;
            barsLineWidth_ = bars.lineWidth;
            if (painter.isActive()) {
                painter.setRenderHint(QPainter::Antialiasing);
                QColor ink = studioTileBarInk(appearance.dark, true);
                ink.setAlphaF(1);
                // Butt caps, as in the drag image: round caps on every bar cost ten times as much
                // to build, for a rounding under a point.
                painter.strokePath(barsPath_, QPen(ink, barsLineWidth_, Qt::SolidLine, Qt::FlatCap));
            }
        }
        // Stored even when the image is null, so an empty well isn't rebuilt on each paint.
        barsKey_ = key;
    }
    // A released tile gets no texts, even if updateLook is called while it is out of sight.
    if (!released_ && !texts_) {
        const StudioTileTexts measured = studioTileTexts(size(), compact_, title_, sound_.length);
        Texts texts;
        const QFont titleFont = studioTileTitleFont(compact_);
        texts.name.setText(measured.name);
        texts.name.setTextFormat(Qt::PlainText);
        // Prepared with the same font that painting sets; a different one would make the static
        // text lay itself out again.
        texts.name.prepare(QTransform(), titleFont);
        texts.nameX = measured.nameX;
        // Static text is placed by its top edge, not its baseline: a baseline of 90 with an ascent
        // of 12 gives 78.
        texts.top = measured.baseline - QFontMetricsF(titleFont).ascent();
        if (!measured.length.isEmpty()) {
            const QFont lengthFont = studioTileLengthFont();
            texts.length.setText(measured.length);
            texts.length.setTextFormat(Qt::PlainText);
            texts.length.prepare(QTransform(), lengthFont);
            texts.lengthX = measured.lengthX;
            texts.lengthTop = measured.baseline - QFontMetricsF(lengthFont).ascent();
        }
        texts_ = std::move(texts);
    }
}

void NativeStudioTile::paintEvent(QPaintEvent*) {
    restoreIfShown();
    QPainter painter(this);
    // Taken from the device actually painted on, so a tile rendered into an image gets a picture
    // at that image's ratio.
    const double pixelRatio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    updateLook(pixelRatio);
    const StudioTileGeometry& geometry = tileGeometry();
    if (!geometry.showsPicture) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = hovering() || previewing_;
    painter.drawImage(QPointF(0, 0), studioTileBackground(size(), compact_, pixelRatio, active));
    if (!instrumentArt_) {
        // The bars were stored opaque, so the ink's alpha is applied here: an alpha of 0.5 shows
        // them at half strength, and highlighting needs no rebuild. Instrument art is shown at
        // full opacity.
        painter.setOpacity(studioTileBarInk(NativePalette::currentAppearance().dark, active).alphaF());
    }
    painter.drawImage(QPointF(geometry.art.x, geometry.art.y), pictureImage_);
    // Restored before the texts, badge and focus ring, which would otherwise fade with the bars.
    painter.setOpacity(1);
    if (texts_) {
        painter.setPen(studio_tokens::primaryTextColour().resolve());
        painter.setFont(studioTileTitleFont(compact_));
        painter.drawStaticText(QPointF(texts_->nameX, texts_->top), texts_->name);
        if (!texts_->length.text().isEmpty()) {
            painter.setPen(studio_tokens::mutedTextColour().resolve());
            painter.setFont(studioTileLengthFont());
            painter.drawStaticText(QPointF(texts_->lengthX, texts_->lengthTop), texts_->length);
        }
    }
    if (active && onPreview_) {
        drawTileBadge(painter, toQRectF(geometry.previewBox), previewing_);
    }
    if (pressed_) {
        drawTilePressOverlay(painter, size());
    }
    drawFocusRing(painter);
}

// Animates scale and lift towards the values for the current hover and press state, so callers
// update those flags first. With reduced motion it returns before touching the layer.
void NativeStudioTile::playFeel() {
    if (SystemAccessibility::shared().reduceMotion()) {
        return;
    }
    const StudioTileFeel feel = studioTileFeel(hovering(), pressed_);
    NativeLayer& layer = NativeLayer::of(*this);
    // Read before the new values are set, so a change in mid-animation continues from where the
    // tile stands on screen instead of jumping.
    const double fromScale = layer.presentationValue(LayerKeyPath::scale);
    const double fromLift = layer.presentationValue(LayerKeyPath::translationY);
    layer.setValue(LayerKeyPath::scale, feel.scale);
    layer.setValue(LayerKeyPath::translationY, feel.lift);
    layer.addAnimation(kTileFeelKey, {LayerKeyPath::scale, fromScale, feel.scale, feel.duration, tileEaseOut()});
    layer.addAnimation(kTileFeelLiftKey,
                       {LayerKeyPath::translationY, fromLift, feel.lift, feel.duration, tileEaseOut()});
}

void NativeStudioTile::enterEvent(QEnterEvent* event) {
    // The base class goes first because playFeel reads hovering().
    NativeStudioKeyControl::enterEvent(event);
    playFeel();
    callStored(onHover_, true);
}

void NativeStudioTile::leaveEvent(QEvent* event) {
    NativeStudioKeyControl::leaveEvent(event);
    playFeel();
    callStored(onHover_, false);
}

void NativeStudioTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        NativeStudioKeyControl::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    // Cleared on each press as well, so a drag whose release never reached the tile can't swallow
    // the next click.
    dragged_ = false;
    update();
    playFeel();
}

void NativeStudioTile::mouseMoveEvent(QMouseEvent* event) {
    // There is no minimum distance: the first move with the left button down starts the drag.
    // Without a drag kind, moves are ignored and the press can still end as a click.
    if ((event->buttons() & Qt::LeftButton) == 0 || !dragKind_ || dragged_) {
        return;
    }
    startDrag(event->position().toPoint());
}

// `at` is the pointer's place in the tile and is passed on as the image's offset, so the tile
// stays under the pointer where it was grabbed. Setting `dragged_` first blocks a second drag and
// makes a later release skip opening.
void NativeStudioTile::startDrag(QPoint at) {
    dragged_ = true;
    pressed_ = false;
    update();
    playFeel();
    auto data = std::make_unique<QMimeData>();
    data->setData(kStudioBlockMimeType, dragKind_->toUtf8());
    const double ratio = devicePixelRatioF();
    QPixmap image(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))));
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the request.
        QPainter painter(&image);
        drawTile(painter, *this);
    }
    StudioDragRequest request{std::move(data), image, at, Qt::CopyAction};
    if (dragStarter_) {
        dragStarter_(*this, std::move(request));
    } else {
        runStudioDrag(*this, std::move(request));
    }
}

// Settles a press in order: a finished drag does nothing more, a release outside the tile cancels,
// and the rest previews or opens.
void NativeStudioTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        NativeStudioKeyControl::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    update();
    playFeel();
    if (dragged_) {
        dragged_ = false;
        return;
    }
    const QPointF point = event->position();
    if (!rect().contains(point.toPoint())) {
        return;
    }
    // Tested before opening, since the preview target lies within the clickable tile. Without a
    // preview callback, a release there opens the sound too.
    if (onPreview_ && tileGeometry().previewTarget.contains(point.x(), point.y())) {
        onPreview_();
    } else if (onOpen_) {
        onOpen_();
    }
}

void NativeStudioTile::contextMenuEvent(QContextMenuEvent* event) {
    // Held in a member, so the menu outlives this handler and is replaced at the next request.
    menu_ = onMenu_ ? onMenu_() : nullptr;
    if (!menu_) {
        event->ignore(); // the parent's menu, as for any view without one
        return;
    }
    event->accept();
    // The position is given in window coordinates. Any reason other than the mouse is passed on as
    // keyboard input.
    presentActionsMenu(*menu_, *this, window() != nullptr ? mapTo(window(), event->pos()) : event->pos(), false,
                       event->reason() == QContextMenuEvent::Mouse ? NativeInputOrigin::pointer
                                                                   : NativeInputOrigin::keyboard);
}

// Showing, resizing and painting each try to lift the released state; a try that finds nothing
// visible leaves it for a later one.
void NativeStudioTile::showEvent(QShowEvent* event) {
    NativeStudioKeyControl::showEvent(event);
    restoreIfShown();
}

// Geometry isn't recomputed here, because the next tileGeometry call notices the new size.
void NativeStudioTile::resizeEvent(QResizeEvent* event) {
    NativeStudioKeyControl::resizeEvent(event);
    restoreIfShown();
}

} // namespace zav
