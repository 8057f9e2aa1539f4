// What the note editor draws: the rows, grid and shading behind, and on its note layer the notes, the
// marquee, the playhead and the keyboard gutter.
#include "studio/views/pianoroll/NativeStudioNoteEditor.h"

#include "design/ColourHelpers.h"
#include "design/TypeScale.h"
#include "studio/views/StudioColours.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

using Model = StudioNoteEditorModel;

// A fixed grey from 0, black, to 1, white. It doesn't come from the design tokens, so the piano
// keys drawn with it don't follow the theme.
QColor whiteLevel(double level, double alpha = 1) {
    QColor colour = QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level), static_cast<float>(level));
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// `from` moved `fraction` of the way towards `to`, in sRGB.
QColor blendTowards(const QColor& from, const QColor& to, double fraction) {
    // Going from 0.2 to 1 by a fraction of 0.25 gives 0.4. Alpha is left out, so the blend is
    // opaque.
    const auto mix = [&](float a, float b) { return static_cast<float>(a + (b - a) * fraction); };
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()));
}

QRectF toQt(const StudioRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// The baseline that centres capital letters on `midY`, on the half point.
double capsBaseline(const QFontMetricsF& metrics, double midY) {
    // With y growing downwards, the baseline lies half a capital's height below the middle. For a
    // middle of 20.3 and capitals 8 high: 24.3, doubled 48.6, rounded 49, halved 24.5.
    return std::round(2 * (midY + metrics.capHeight() / 2)) / 2;
}

// The keys end here; the rest of the gutter, up to kGutterWidth, is the separator.
constexpr double kKeyboardWidth = 207;

} // namespace

QColor NativeStudioNoteEditor::layerColour() const {
    // The member hides the free function of the same name, so the namespace has to be spelled out.
    return colourIndex_ ? zav::layerColour(colourIndex_).resolve() : studio_tokens::accentColour().resolve();
}

void NativeStudioNoteEditor::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    const double w = width();
    const double h = height();
    const QColor ink = studio_tokens::primaryTextColour().resolve();
    painter.fillRect(rect(), studio_tokens::cardFillColour().resolve());

    // Rows: black keys washed, a line under each row, stronger under a C and between lanes.
    const bool kit = model_.info().isKit();
    const double rowHeight = model_.rowHeight();
    const auto& rows = model_.rows();
    // Skips the rows above the dirty area: a dirty top of 100, a scroll of 50 and rows 15 high
    // start at row 10. The lower limit of 0 matters because a negative number can't be cast to an
    // unsigned index.
    const double firstRow = std::max(0.0, std::floor((dirty.top() + model_.scrollY) / rowHeight));
    for (std::size_t i = static_cast<std::size_t>(firstRow); i < rows.size(); ++i) {
        const double top = model_.rowTop(i);
        // Rows run downwards, so the first one below the dirty area or the widget ends the loop.
        if (top > dirty.bottom() + 1 || top >= h) {
            break;
        }
        if (!kit && isBlackKey(rows[i])) {
            painter.fillRect(QRectF(Model::kGutterWidth, top, w - Model::kGutterWidth, rowHeight), withAlpha(ink, 0.035));
        }
        // Pitch 60 is a C, as 60 % 12 is 0, and gets the strong line; 62 gets the faint one. In a
        // kit each lane gets the strong line.
        const bool strong = kit || rows[i] % 12 == 0;
        painter.fillRect(QRectF(Model::kGutterWidth, top + rowHeight - 1, w - Model::kGutterWidth, 1),
                         withAlpha(ink, strong ? 0.12 : 0.05));
    }

    // The grid of the mix's sixteenths, beats or bars: one row of it, repeated down the height in one
    // blit (a fill per line costs the raster engine a pass over every scanline for each line).
    const std::vector<Model::GridLine> lines = model_.gridLines(dirty.left(), dirty.right());
    if (!lines.empty()) {
        const qreal ratio = painter.device()->devicePixelRatioF();
        // The image is measured in device pixels: a width of 400 at a ratio of 2 needs 800.
        QImage row(static_cast<int>(std::ceil(w * ratio)), 1, QImage::Format_ARGB32_Premultiplied);
        row.fill(Qt::transparent);
        for (const Model::GridLine& line : lines) {
            const QColor colour = withAlpha(ink, line.opacity);
            // A line at x 10.3 and ratio 2 starts at pixel 20 and fills 20 and 21, one point wide.
            // At ratio 1.5 the width is rounded up to 2 pixels, so a line never falls between
            // pixels.
            const int from = static_cast<int>(std::floor(line.x * ratio));
            for (int x = from; x < from + static_cast<int>(std::ceil(ratio)); ++x) {
                // A line at the edge may lie partly outside the image, where a pixel can't be set.
                if (x >= 0 && x < row.width()) {
                    row.setPixelColor(x, 0, colour);
                }
            }
        }
        // Without the ratio the tile would be drawn at its pixel size, twice too wide on a screen
        // of ratio 2.
        row.setDevicePixelRatio(ratio);
        // Only the height is cut to the dirty area. The tile starts at x 0 and spans the full
        // width, so the lines keep their places. QRect's bottom() is the last row inside, hence
        // the + 1.
        const int top = std::max(0, dirty.top());
        const int bottom = std::min(static_cast<int>(std::ceil(h)), dirty.bottom() + 1);
        if (bottom > top) {
            painter.drawTiledPixmap(QRectF(0, top, w, bottom - top), QPixmap::fromImage(row));
        }
    }

    // Outside the layer.
    const StudioRect area = model_.noteArea();
    const double start = model_.timeToX(model_.layerOffset);
    // A layer that starts beyond the right edge shades the whole note area. A position that isn't
    // finite draws no shade.
    if (std::isfinite(start) && start > area.x) {
        painter.fillRect(QRectF(area.x, 0, std::min(start, w) - area.x, h), withAlpha(ink, 0.05));
    }
    const double end = model_.timeToX(model_.layerOffset + model_.layerLength);
    if (std::isfinite(end) && end < w) {
        // If the layer ends left of the note area, the shade still starts at the area's edge and
        // not in the gutter.
        const double from = std::max(end, area.x);
        painter.fillRect(QRectF(from, 0, w - from, h), withAlpha(ink, 0.05));
    }

    if (keyboardFocus_ && hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(NativePalette::focusRing().resolve(), 2));
        painter.setBrush(Qt::NoBrush);
        // A pen 2 wide lies half on each side of its path, so the path is moved in by 1 to keep
        // the whole ring inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

void NativeStudioNoteEditor::drawNotes(QPainter& painter, const QRect& dirty) {
    const double w = width();
    const double h = height();
    const StudioRect area = model_.noteArea();
    const QColor colour = layerColour();
    const QColor surface = studio_tokens::cardFillColour().resolve();
    const QColor ink = studio_tokens::primaryTextColour().resolve();
    const QFont nameFont = systemFont(11, QFont::Medium);
    const QFontMetricsF nameMetrics(nameFont);
    const bool melodic = !model_.info().isKit();
    painter.setRenderHint(QPainter::Antialiasing);

    painter.save();
    // Notes scrolled to the left are cut off near the gutter. The 2 points to spare leave room for
    // the outline of a selected note that begins right at the edge.
    painter.setClipRect(QRectF(area.x - 2, 0, w - (area.x - 2), h));
    const QRectF dirtyF(dirty);
    const auto drawNote = [&](const StudioNote& note) {
        // No rectangle means the note has no place among the rows, so it isn't drawn.
        const auto rect = model_.noteRect(note);
        if (!rect) {
            return;
        }
        const QRectF r = toQt(*rect);
        if (r.right() < std::max(area.x, dirtyF.left()) || r.left() > dirtyF.right() || !r.intersects(dirtyF)) {
            return;
        }
        // Louder or softer notes differ by how far the surface is tinted. The result is opaque, so
        // the grid doesn't show through a note.
        const QColor fill = blendTowards(surface, colour, Model::fillFraction(note.velocity));
        QPainterPath shape;
        shape.addRoundedRect(r, 3, 3);
        painter.fillPath(shape, fill);
        if (model_.selection.contains(note.id)) {
            painter.strokePath(shape, QPen(ink, 1.5));
        }
        // Short notes have no room for a name, and a kit's pitches stand for lanes and not for
        // tones.
        if (r.width() > 30 && melodic) {
            painter.setFont(nameFont);
            painter.setPen(contrastingTextColour(fill));
            painter.drawText(QPointF(r.left() + 4, capsBaseline(nameMetrics, r.center().y())),
                             QString::fromStdString(noteName(note.pitch)));
        }
    };
    for (const StudioNote& note : model_.notes) {
        drawNote(note);
    }
    // Recorded notes that aren't in the note list are held apart, in the pending take and the
    // running one. They come after the stored notes and so cover them where they overlap.
    for (const StudioNote& note : model_.pendingTake) {
        drawNote(note);
    }
    for (const auto& [pitch, note] : model_.take) {
        drawNote(note);
    }
    painter.restore();

    if (model_.marqueeRect) {
        const QRectF r = toQt(*model_.marqueeRect);
        painter.fillRect(r, withAlpha(ink, 0.15));
        painter.setPen(QPen(ink, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    }

    if (model_.playhead) {
        const double x = model_.timeToX(*model_.playhead);
        if (std::isfinite(x) && x >= area.x && x <= w) {
            const QColor line = model_.recording ? studio_tokens::dangerColour().resolve()
                                                 : studio_tokens::accentColour().resolve();
            // The line is 1.5 wide and starts half a point left of the rounded place: x 300.3
            // gives 299.5 to 301.
            painter.fillRect(QRectF(std::round(x) - 0.5, 0, 1.5, h), line);
        }
    }

    // The gutter comes last so that it covers the marquee and any note edge reaching into it. A
    // repaint that lies wholly to its right, such as a strip around the playhead, skips it.
    if (dirty.intersects(QRect(0, 0, static_cast<int>(Model::kGutterWidth), static_cast<int>(std::ceil(h))))) {
        drawKeyboard(painter);
    }
}

void NativeStudioNoteEditor::drawKeyboard(QPainter& painter) {
    const double h = height();
    const double rowHeight = model_.rowHeight();
    const auto& rows = model_.rows();
    const QColor colour = layerColour();
    const QColor ink = studio_tokens::primaryTextColour().resolve();
    painter.save();
    painter.setClipRect(QRectF(0, 0, Model::kGutterWidth, h));
    // The gutter's ground and its separator at x = 207 as one row repeated down the height: the surface,
    // under a melodic instrument's white keys, with the separator over it.
    {
        const qreal ratio = painter.device()->devicePixelRatioF();
        const QColor surface = studio_tokens::cardFillColour().resolve();
        QImage ground(static_cast<int>(std::ceil(Model::kGutterWidth * ratio)), 1, QImage::Format_ARGB32_Premultiplied);
        ground.fill(model_.info().isKit() ? surface : whiteLevel(0.97));
        const QColor separator = studio_tokens::dividerColour().resolve();
        // Setting a pixel replaces it and doesn't blend. A translucent separator is therefore
        // mixed with the surface here, by its own alpha.
        const QColor edge = blendTowards(surface, separator, separator.alphaF());
        for (int x = static_cast<int>(std::floor(kKeyboardWidth * ratio)); x < ground.width(); ++x) {
            ground.setPixelColor(x, 0, edge);
        }
        ground.setDevicePixelRatio(ratio);
        painter.drawTiledPixmap(QRectF(0, 0, Model::kGutterWidth, h), QPixmap::fromImage(ground));
    }
    // The loops below start at the first row in view, so the first row that fails this test ends
    // them.
    const auto visible = [&](std::size_t i) {
        const double top = model_.rowTop(i);
        return top + rowHeight >= 0 && top <= h;
    };
    const double firstRow = std::max(0.0, std::floor(model_.scrollY / rowHeight));

    if (model_.info().isKit()) {
        const QFont laneFont = systemFont(11, QFont::DemiBold);
        const QFont letterFont = systemFont(11, QFont::Normal);
        const QFontMetricsF metrics(laneFont);
        for (std::size_t i = static_cast<std::size_t>(firstRow); i < rows.size() && visible(i); ++i) {
            const double top = model_.rowTop(i);
            // One baseline serves the lane's name and its key letter, so the two sit on the same
            // line despite their different weights.
            const double baseline = capsBaseline(metrics, top + rowHeight / 2);
            if (model_.isHeld(rows[i])) {
                painter.fillRect(QRectF(0, top, Model::kGutterWidth, rowHeight), withAlpha(colour, 0.25));
            }
            painter.setFont(laneFont);
            painter.setPen(ink);
            painter.drawText(QPointF(12, baseline),
                             QString::fromStdString(model_.info().rowName(rows[i]).value_or(std::string())));
            if (const auto letter = Model::drumLetter(rows[i])) {
                painter.setFont(letterFont);
                painter.setPen(studio_tokens::mutedTextColour().resolve());
                painter.drawText(QPointF(Model::kGutterWidth - 28, baseline), QString(QChar(*letter)));
            }
        }
    } else {
        const double k = kKeyboardWidth;
        const QColor line = whiteLevel(0.72);
        for (std::size_t i = static_cast<std::size_t>(firstRow); i < rows.size() && visible(i); ++i) {
            // A line goes under a white key only if the next lower pitch is white too. C, 60, has
            // B, 59, below it and gets one; D, 62, has the black 61 below it, and that key's own
            // row draws the line instead.
            if (!isBlackKey(rows[i]) && !isBlackKey(rows[i] - 1)) {
                painter.fillRect(QRectF(0, model_.rowTop(i) + rowHeight - 1, k, 1), line);
            }
        }
        const QFont cFont = systemFont(11, QFont::Normal);
        const QFont blackLetterFont = systemFont(10, QFont::DemiBold);
        const QFontMetricsF cMetrics(cFont);
        const QFontMetricsF blackMetrics(blackLetterFont);
        // A second pass, so that keys and held colours cover the lines of the first.
        for (std::size_t i = static_cast<std::size_t>(firstRow); i < rows.size() && visible(i); ++i) {
            const std::int64_t pitch = rows[i];
            const double top = model_.rowTop(i);
            const bool held = model_.isHeld(pitch);
            const bool black = isBlackKey(pitch);
            if (black) {
                // Two white keys meet behind a black one, so their border runs through its row,
                // from the key's tip at 124.2 to 207. For a row top of 100.3 it lies at y 106.
                painter.fillRect(QRectF(0.6 * k, std::round(top + 7) - 1, 0.4 * k, 1), line);
                QPainterPath key;
                key.addRoundedRect(QRectF(0, top + 1, 0.6 * k, 12), 2, 2);
                painter.fillPath(key, held ? colour : whiteLevel(0.13));
            } else if (held) {
                painter.fillRect(QRectF(0, top, k, rowHeight), colour);
            }
            if (pitch % 12 == 0) {
                painter.setFont(cFont);
                painter.setPen(held ? QColor(Qt::white) : whiteLevel(0.37));
                painter.drawText(QPointF(12, capsBaseline(cMetrics, top + rowHeight / 2)),
                                 QString::fromStdString(noteName(pitch)));
            }
            if (const auto letter = model_.melodicLetter(pitch)) {
                if (black) {
                    painter.setFont(blackLetterFont);
                    painter.setPen(withAlpha(QColor(Qt::white), 0.85));
                    // The key is 12 high and starts 1 below the row's top, so its middle is at top
                    // + 1 + 6.
                    painter.drawText(QPointF(0.6 * k - 11, capsBaseline(blackMetrics, top + 1 + 6)), QString(QChar(*letter)));
                } else {
                    painter.setFont(cFont);
                    painter.setPen(held ? withAlpha(QColor(Qt::white), 0.85) : whiteLevel(0.37));
                    const double advance = cMetrics.horizontalAdvance(QChar(*letter));
                    // Centres the letter on k - 12, which is 195: a letter 8 wide starts at 191.
                    // Wide and narrow letters so share one column.
                    painter.drawText(QPointF(k - 12 - advance / 2, capsBaseline(cMetrics, top + rowHeight / 2)),
                                     QString(QChar(*letter)));
                }
            }
        }
    }
    painter.restore();
}

} // namespace zav
