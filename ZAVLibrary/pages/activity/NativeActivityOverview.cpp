/*
 * Paints a row of equal-width tiles straight from the public counts, with no child widgets. A
 * caller changes the counts and then calls `refresh`, which renews the accessible name and asks
 * for a repaint; the paint event builds the tiles again and pairs each with the rectangle of the
 * same index. The frame function keeps no state and hands back the area in which a tile's contents
 * are placed.
 */
#include "pages/activity/NativeActivityOverview.h"

#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace zav {

// A 1-wide line is centred on its path, so the half-point inset keeps it inside the tile. Together
// the insets come to 16.5 a side: a 200 × 104 tile gives a content area of 167 × 71.
QRectF drawActivityTileFrame(QPainter& painter, const QRectF& tile) {
    const Appearance appearance = NativePalette::currentAppearance();
    const QRectF inset = tile.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath outline = continuousCornerPath(inset, 16);
    painter.fillPath(outline, NativePalette::surfaceFill().resolve(appearance));
    painter.setPen(QPen(NativePalette::separator().resolve(appearance), 1));
    painter.drawPath(outline);
    return inset.adjusted(16, 16, -16, -16);
}

NativeActivityOverview::NativeActivityOverview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("activityOverview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(104);
    refresh();
}

// The accessible name is a stored string, unlike the tiles, so changing the counts without this
// call leaves the old label in place.
void NativeActivityOverview::refresh() {
    setAccessibleName(QString::fromStdString(activityOverviewLabel(counts)));
    update();
}

// The gaps come off before the division, so the last tile ends at the right edge: 632 wide with 3
// tiles gives (632 − 32) / 3 = 200 and lefts of 0, 216 and 432. With no tiles the list is empty.
std::vector<QRectF> NativeActivityOverview::tileFrames() const {
    const auto count = static_cast<double>(tiles().size());
    const double width = (this->width() - 16 * (count - 1)) / count;
    std::vector<QRectF> frames;
    for (int index = 0; index < static_cast<int>(count); ++index) {
        frames.emplace_back(index * (width + 16), 0, width, height());
    }
    return frames;
}

void NativeActivityOverview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const QColor secondary = NativePalette::textSecondary().resolve(appearance);
    const QColor primary = NativePalette::textPrimary().resolve(appearance);
    const QColor separator = NativePalette::separator().resolve(appearance);
    const QFont titleFont = systemFont(12, QFont::Medium);
    const QFont valueFont = systemFont(26, QFont::DemiBold);
    const auto tiles = this->tiles();
    const auto frames = tileFrames();
    for (std::size_t index = 0; index < tiles.size(); ++index) {
        const ActivityTile& tile = tiles[index];
        const QRectF content = drawActivityTileFrame(painter, frames[index]);
        const QFontMetricsF titleMetrics(titleFont);
        painter.setFont(titleFont);
        painter.setPen(secondary);
        // `drawText` takes a baseline, so adding the cap height puts the tops of the capitals, not
        // the line box, on the content's upper edge.
        painter.drawText(QPointF(content.left(), content.top() + titleMetrics.capHeight()),
                         titleMetrics.elidedText(QString::fromStdString(tile.title), Qt::ElideRight, content.width()));
        const QFontMetricsF valueMetrics(valueFont);
        painter.setFont(valueFont);
        painter.setPen(primary);
        painter.drawText(QPointF(content.left() - 1, content.top() + 14 + valueMetrics.ascent()),
                         QString::fromStdString(tile.value));
        // The bar takes the caption's place at the bottom, so this branch ends with `continue`.
        if (tile.fraction) {
            const QRectF bar(content.left(), content.bottom() - 12, content.width(), 10);
            const double filled = analysisFillWidth(*tile.fraction, bar.width());
            if (filled > 0) {
                QLinearGradient gradient(bar.left(), 0, bar.left() + filled, 0);
                gradient.setColorAt(0, QColor(0x5B, 0xC8, 0xF5));
                gradient.setColorAt(1, QColor(0x2F, 0x7C, 0xF6));
                painter.fillPath(continuousCornerPath(QRectF(bar.left(), bar.top(), filled, bar.height()), 4), gradient);
            }
            // Ticks mark the part still to do, every 5 from 5 past the fill: in a bar 167 wide
            // with 60 filled they start at 65 and end at 165.
            for (double x = bar.left() + filled + 5; x < bar.right(); x += 5) {
                painter.fillPath(continuousCornerPath(QRectF(x, bar.top() + 1, 1.5, 8), 0.75), separator);
            }
            continue;
        }
        const QFont captionFont = systemFont(12, tile.failureColour ? QFont::DemiBold : QFont::Normal);
        const QFontMetricsF captionMetrics(captionFont);
        painter.setFont(captionFont);
        painter.setPen(tile.failureColour ? NativePalette::danger().resolve(appearance) : secondary);
        painter.drawText(QPointF(content.left(), content.bottom()),
                         captionMetrics.elidedText(QString::fromStdString(tile.caption), Qt::ElideRight, content.width()));
    }
}

} // namespace zav
