/*
 * Measures and paints a suggestion card from the same text figures, so that the height a parent is
 * told matches the room the drawing uses. Painting picks a stacked or side-by-side arrangement
 * from the width, then places tile, glyph, title and wrapped detail. A mouse release goes through
 * performPress, which runs the stored callback.
 */
#include "studio/views/NativeStudioSuggestionCard.h"

#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/NativeSymbols.h"
#include "platform/StoredCallback.h"
#include "studio/viewcore/StudioFrameGeometry.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/StudioGlyphs.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

QFont suggestionDetailFont() { return studioFont(12, QFont::Normal); }

// Draws `text` wrapped to `rect`'s width, as many whole lines as fit its height (at least one), the last
// one cut with "…" when text remains.
void drawWrappedDetail(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
                       const QRectF& rect) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    struct Line {
        int start, length;
        double y;
    };
    std::vector<Line> lines;
    bool more = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        // The first line is kept however tall it is, and half a point of slack absorbs rounding.
        // With lines of 15 in a height of 45, the third ends at 45 and fits; a fourth would end at
        // 60, so it sets `more`.
        if (!lines.empty() && y + line.height() > rect.height() + 0.5) {
            more = true;
            break;
        }
        lines.push_back({line.textStart(), line.textLength(), y});
        y += line.height();
    }
    layout.endLayout();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(colour);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QString piece = text.mid(lines[i].start, lines[i].length).trimmed();
        if (i + 1 == lines.size() && more) {
            // Elides everything from the last kept line to the end of the text, because that line
            // alone would fit and get no ellipsis. Simplifying turns line breaks into spaces, so
            // the result stays on one line.
            piece = metrics.elidedText(text.mid(lines[i].start).simplified(), Qt::ElideRight, rect.width());
        }
        // Text is drawn from its baseline, hence the ascent added to the line's top.
        painter.drawText(QPointF(rect.x(), rect.y() + lines[i].y + metrics.ascent()), piece);
    }
}

} // namespace

NativeStudioSuggestionCard::NativeStudioSuggestionCard(const QString& icon, const QString& title, const QString& detail,
                                                       Callback run, QWidget* parent)
    : NativeStudioKeyControl(QAccessible::Button, parent)
    , icon_(icon)
    , title_(title)
    , detail_(detail)
    , run_(std::move(run)) {
    setAccessibleName(title);
    setAccessibleDescription(detail);
    setToolTip(detail);
    setMouseTracking(true);
}

void NativeStudioSuggestionCard::performPress() {
    callStored(run_);
}

// For example, an ascent of 11, descent of 3 and leading of 0.5 give 43.5, rounded up to 44, plus
// 1: 45.
double NativeStudioSuggestionCard::threeLinesHeight() {
    const QFontMetricsF metrics(suggestionDetailFont());
    return std::ceil((metrics.ascent() + metrics.descent() + metrics.leading()) * 3) + 1;
}

double NativeStudioSuggestionCard::detailTextHeight(const QString& detail, double width) {
    if (detail.isEmpty() || width <= 0) {
        return 0;
    }
    const QFontMetricsF metrics(suggestionDetailFont());
    const QRectF box(0, 0, width, 100);
    // The bounding rectangle can grow taller than the box it is given, so the cap of 100 is
    // applied here.
    return std::min(metrics.boundingRect(box, Qt::TextWordWrap, detail).height(), 100.0);
}

double NativeStudioSuggestionCard::measuredHeight(double cardWidth) const {
    // Painting works out its own text width as `w - x - 16`. studioCardDetailWidth has to agree
    // with that, or the detail would wrap differently from what was measured.
    return studioCardHeight(cardWidth, threeLinesHeight(), detailTextHeight(detail_, studioCardDetailWidth(cardWidth)));
}

void NativeStudioSuggestionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.5); // a suggestion this build cannot carry out yet
    }
    const double w = width();
    const double midY = height() / 2.0;
    // A 1-point pen straddles its path, so the half-point inset keeps the whole border inside the
    // widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(hovering() ? studio_tokens::hoverFillColour().resolve() : studio_tokens::cardFillColour().resolve());
    painter.setPen(QPen(studio_tokens::dividerColour().resolve(), 1));
    painter.drawRoundedRect(frame, 16, 16);

    const bool compact = w < kStudioCardWideFrom;
    const QColor accent = studio_tokens::accentColour().resolve();
    // Beside the text, the tile is centred and snapped to half points: a midY of 47.3 gives 27.3,
    // doubled and rounded to 55, so 27.5.
    const QRectF tile(16, compact ? 16 : std::round(2 * (midY - 20)) / 2, 40, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(accent, 0.14));
    painter.drawRoundedRect(tile, 10, 10);
    const QRectF glyph(tile.center().x() - 10, tile.center().y() - 10, 20, 20);
    // A symbol of the design system's icon set, else a section's own glyph.
    if (lucideIconName(icon_) || hasSymbolDrawing(icon_)) {
        drawTintedSymbol(painter, icon_, accent, glyph);
    } else {
        drawSectionGlyph(painter, icon_, accent, glyph);
    }

    // 72 is the tile's 16 inset, its 40 width and a gap of 16. A card 300 wide leaves 300 - 72 -
    // 16 = 212 for text. The stacked layout uses the same sum downwards for `top`.
    const double x = compact ? 16 : 72;
    const double tw = w - x - 16;
    const double d = studioCardDetailHeight(threeLinesHeight(), detailTextHeight(detail_, tw));
    // The title takes 20 of the block's height. With midY 60 and a detail of 30, the block is 50
    // high and starts at 35.
    const double top = compact ? 72 : std::round(2 * (midY - (d + 20) / 2)) / 2;
    const QFont titleFont = studioFont(13, QFont::DemiBold);
    drawStudioText(painter, title_, titleFont, studio_tokens::primaryTextColour().resolve(), x,
                   top, tw);
    drawWrappedDetail(painter, detail_, suggestionDetailFont(), studio_tokens::mutedTextColour().resolve(),
                      QRectF(x, top + 20, tw, d));
    drawFocusRing(painter);
}

// Accepting the press keeps it from the parent and makes this card receive the matching release.
void NativeStudioSuggestionCard::mousePressEvent(QMouseEvent* event) { event->accept(); }

void NativeStudioSuggestionCard::mouseReleaseEvent(QMouseEvent* event) {
    // Leaving the card before letting go cancels the press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        performPress();
    }
}

} // namespace zav
