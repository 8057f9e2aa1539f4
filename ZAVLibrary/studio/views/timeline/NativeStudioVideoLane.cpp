/*
 * Paints one video's row, with a header of name, duration and chips beside a track of thumbnails
 * and hit dots, and passes clicks, menus and dropped files to its owner. Everything shown is read
 * from public fields at paint time, so whoever changes them must call update(), and
 * refreshAccessibility() too when the video or the missing flag changes. The drag and drop
 * handlers forward to free functions that share one test of what a drag carries, so hovering and
 * dropping agree.
 */
#include "studio/views/timeline/NativeStudioVideoLane.h"

#include "design/ColourHelpers.h"
#include "design/DynamicColour.h"
#include "studio/viewcore/StudioVideoLaneRules.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/timeline/StudioTimelineDrawing.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zav {

namespace {

using VL = StudioVideoLaneLayout;

// The colour object is made once, while the lambda picks the dark or light value from the
// appearance it is given. Painting resolves it each time instead of keeping a QColor.
const DynamicColour& videoTrackFillColour() {
    static const DynamicColour colour([](const Appearance& appearance) {
        return appearance.dark ? QColor(0x15, 0x15, 0x17) : QColor(0xEF, 0xEF, 0xF3);
    });
    return colour;
}

const DynamicColour& videoChipFillColour() {
    static const DynamicColour colour([](const Appearance& appearance) {
        return appearance.dark ? QColor(0x36, 0x36, 0x3A) : QColor(0xF1, 0xF1, 0xF3);
    });
    return colour;
}

QRectF videoLaneRect(const StudioRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

double videoLaneLineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    // Leading is left out and the sum rounded up to whole points: ascent 11.2 and descent 2.9 give
    // 14.1, so 15.
    return std::ceil(metrics.ascent() + metrics.descent());
}

} // namespace

QList<QUrl> studioVideoDroppedFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        // One link that is not a local file refuses the whole drag, so a mixed selection is not
        // delivered in part.
        if (!url.isLocalFile()) {
            return {};
        }
    }
    return urls;
}

NativeStudioVideoLane::NativeStudioVideoLane(StudioVideo shown, QWidget* parent)
    : QWidget(parent)
    , video(std::move(shown)) {
    setObjectName(QStringLiteral("studioVideoLane"));
    setFixedHeight(static_cast<int>(VL::kHeight));
    // Qt sends no drag or drop events to a widget that has not enabled this.
    setAcceptDrops(true);
    // Must come after video is initialised, as it reads the member; the parameter has been moved
    // from by then.
    refreshAccessibility();
}

// Kept in this file because menu_ holds a type the header only forward-declares.
NativeStudioVideoLane::~NativeStudioVideoLane() = default;

QString NativeStudioVideoLane::caption() const {
    return QString::fromStdString(studioVideoCaption(video, missing));
}

void NativeStudioVideoLane::refreshAccessibility() {
    setAccessibleName(QStringLiteral("Video ") + QString::fromStdString(video.name));
    setAccessibleDescription(caption());
}

void NativeStudioVideoLane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (onClick) {
        // The handler may replace onClick or delete the lane while it runs, so a copy is called
        // and no member is used afterwards.
        const auto click = onClick;
        click();
    }
}

void NativeStudioVideoLane::contextMenuEvent(QContextMenuEvent* event) {
    // Without a supplier a null menu is passed on, which leaves the event to the parent widget.
    presentTimelineMenu(*this, *event, menu_, onMenu ? onMenu() : nullptr);
}

void NativeStudioVideoLane::dragEnterEvent(QDragEnterEvent* event) {
    // QDragEnterEvent derives from QDragMoveEvent, so entering and moving can share one answer. Qt
    // sends moves and the drop only after the enter was accepted.
    dragMoveEvent(event);
}

void NativeStudioVideoLane::dragMoveEvent(QDragMoveEvent* event) {
    acceptStudioVideoDrag(event);
}

void NativeStudioVideoLane::dropEvent(QDropEvent* event) {
    deliverStudioVideoDrop(event, onDropFiles);
}

void acceptStudioVideoDrag(QDropEvent* event) {
    if (studioVideoDroppedFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // The action is fixed to copy whatever the source proposed, so a source that offers a move is
    // not told to remove its files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void deliverStudioVideoDrop(QDropEvent* event, const std::function<void(const QList<QUrl>&)>& deliver) {
    const QList<QUrl> urls = studioVideoDroppedFiles(event->mimeData());
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    // Accepted before the receiver runs and even when there is none; the event is not touched
    // after the call.
    event->accept();
    if (deliver) {
        // The receiver may replace the lane's own callback while it runs: call a copy.
        const auto copy = deliver;
        copy(urls);
    }
}

void NativeStudioVideoLane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const QColor hairline = studio_tokens::dividerColour().resolve();
    const QColor secondary = studio_tokens::mutedTextColour().resolve();
    const QColor accent = studio_tokens::accentColour().resolve();

    // 1. The bottom rule and the header's divider.
    painter.fillRect(QRectF(0, h - 1, w, 1), hairline);
    painter.fillRect(QRectF(VL::kDividerX, 0, 1, h), hairline);

    // 2. Fonts and the header's rows.
    const QFont titleFont = studioFont(12, QFont::Medium);
    const QFont durationFont = studioDigitsFont(11, QFont::Medium);
    const QFont chipFont = studioFont(10, QFont::Medium);
    // Title, a gap of 5 and the chip row are centred as one block. With a title line of 15 and a
    // chip line of 12, the chip is 16 high, the block 15 + 5 + 16 = 36, and top lies 18 above the
    // middle.
    const double titleHeight = videoLaneLineHeight(titleFont);
    const double chipHeight = videoLaneLineHeight(chipFont) + 4;
    const double middle = h / 2;
    const double top = middle - (titleHeight + 5 + chipHeight) / 2;

    // 3. The film icon.
    const QRectF icon(13, middle - 6, 13, 12);
    painter.setPen(QPen(secondary, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(icon, 2.5, 2.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(secondary);
    // Two columns of three holes, 1.5 points square. Subtracting 4 on the right and bottom leaves
    // 4 - 1.5 = 2.5 points, the same margin as on the left and top.
    for (const double x : {icon.left() + 2.5, icon.right() - 4}) {
        for (const double y : {icon.top() + 2.5, icon.center().y() - 0.75, icon.bottom() - 4}) {
            painter.drawRect(QRectF(x, y, 1.5, 1.5));
        }
    }

    // 4. The duration, right-aligned to the header's edge.
    const QString duration = QString::fromStdString(studioVideoDurationText(video.duration));
    // Measured before the name is drawn, because the name gets only the width the duration leaves
    // over.
    const double durationWidth = std::ceil(studioTextWidth(durationFont, duration));
    // Centres the smaller duration line on the title line's height.
    const double durationTop = top + (titleHeight - videoLaneLineHeight(durationFont)) / 2;
    drawStudioText(painter, duration, durationFont, secondary, VL::kHeaderRight - durationWidth, durationTop);

    // 5. The name, cut at the tail.
    const double nameWidth = VL::kHeaderWidth - 20 - durationWidth - 8;
    // A long duration can make the remaining width negative, so it is held at 0.
    drawStudioText(painter, QString::fromStdString(video.name), titleFont, studio_tokens::primaryTextColour().resolve(),
                   VL::kContentX, top, std::max(nameWidth, 0.0));

    // 6. The chips that fit, whole.
    const std::vector<std::string> texts = studioVideoChipTexts(video, missing);
    // Bare text widths in the order of texts; the drawing below starts each text 5 points inside
    // its chip.
    std::vector<double> widths;
    for (const std::string& text : texts) {
        widths.push_back(studioTextWidth(chipFont, QString::fromStdString(text)));
    }
    const std::vector<StudioRect> chips = studioVideoChipFrames(widths, top + titleHeight + 5, chipHeight);
    const QColor chipFill = videoChipFillColour().resolve();
    const QColor chipBorder = studio_tokens::borderColour().resolve();
    const double chipTextTop = (chipHeight - videoLaneLineHeight(chipFont)) / 2;
    // Runs over the frames, not the texts, since chips that do not fit get no frame. Frame i
    // belongs to text i.
    for (std::size_t i = 0; i < chips.size(); ++i) {
        // Inset by half the 1-point pen, so the border stays inside the chip's frame.
        const QRectF chip = videoLaneRect(chips[i]).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(chipBorder, 1));
        painter.setBrush(chipFill);
        painter.drawRoundedRect(chip, chipHeight / 2, chipHeight / 2);
        // The accent and secondary tokens are moved, when needed, until they read at 4.5:1 on the chip.
        drawStudioText(painter, QString::fromStdString(texts[i]), chipFont,
                       legibleTextColour(missing ? accent : secondary, chipFill), chips[i].x + 5,
                       chips[i].y + chipTextTop);
    }

    // 7. The track.
    const StudioVideoLaneTrack lane(w, h, total, span.lower, span.upper);
    // The track depends on the widget's size, total and span, so thumbnails and dots placed
    // through the same lane object stay aligned.
    const QRectF track = videoLaneRect(lane.track);
    // Saved because the clip, the opacity and the smooth scaling set below must end with the
    // track. The clip cuts thumbnails and dots at the rounded corners.
    painter.save();
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, 8, 8);
    painter.setClipPath(trackShape);
    painter.setPen(Qt::NoPen);
    painter.fillPath(trackShape, videoTrackFillColour().resolve());

    // 8. Thumbnails from the video's start to its end.
    if (!frames.empty()) {
        // The first image sets one thumbnail width for the whole row; a later frame with other
        // proportions is stretched to it.
        const QImage& first = frames.front().image;
        const double thumbWidth = studioVideoThumbnailWidth(track.height(), first.width(), first.height());
        std::vector<double> times;
        times.reserve(frames.size());
        for (const Frame& frame : frames) {
            // Kept in the order of frames, because each thumbnail names its picture by index into
            // this list.
            times.push_back(frame.time);
        }
        painter.setOpacity(0.9);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const StudioVideoThumbnail& thumbnail :
             studioVideoThumbnails(lane, video.offset, video.duration, thumbWidth, times)) {
            const QImage& image = frames[thumbnail.frame].image;
            // A frame without a picture leaves its place showing the track's fill.
            if (image.isNull()) {
                continue;
            }
            // The last thumbnail is cut at the video's end, not squeezed.
            const double shown = thumbWidth > 0 ? thumbnail.width / thumbWidth : 0;
            // The source is narrowed by the same share as the target: a thumbnail 16 wide out of
            // 64 shows 0.25, so 40 pixels of an image 160 wide.
            const QRectF source(0, 0, image.width() * shown, image.height());
            painter.drawImage(QRectF(thumbnail.x, track.top(), thumbnail.width, track.height()), image, source);
        }
        // Back to full opacity, so that only the thumbnails are dimmed and not the dots.
        painter.setOpacity(1);
    }

    // 9. A dot at every hit.
    painter.setPen(QPen(accent, 1));
    painter.setBrush(Qt::white);
    // Drawn after the thumbnails so that the dots lie on top of them.
    for (const StudioRect& dot : studioVideoHitDots(lane, video.offset, video.hits)) {
        painter.drawEllipse(videoLaneRect(dot));
    }
    painter.restore();
}

} // namespace zav
