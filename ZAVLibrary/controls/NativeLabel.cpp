/*
 * Draws plain-text labels itself, either as one line cut to the width or as wrapped lines, and
 * reports sizes that match. The break mode and the line limit together decide which of the two
 * applies, and measuring, layout and painting all ask that same question. Single lines come from a
 * shared cache of cut texts, while wrapped lines are laid out anew on each call. Colours are
 * resolved at paint time, so a change of appearance needs only a repaint.
 */
#include "controls/NativeLabel.h"

#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace zav {
namespace {

// Lays `text` out in lines of `width`, breaking as `mode` says (without a limit on lines).
QStringList wrappedLines(const QString& text, const QFont& font, int width, LineBreakMode mode) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(mode == LineBreakMode::charWrap ? QTextOption::WrapAnywhere
                                                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // The loop ends when the layout has no text left and returns an invalid line. The width
        // must be set before the line's length is read or the next line is created, since it
        // decides where the line breaks.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A label narrower than its insets could ask for zero or less; 1 keeps the width
            // positive.
            line.setLineWidth(std::max(1, width));
            // Trimming drops the space a line was broken at, which would otherwise shift
            // right-aligned and centred lines.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty()) {
            lines << QString();
        }
    }
    return lines;
}

Qt::TextElideMode elideMode(LineBreakMode mode) {
    switch (mode) {
    case LineBreakMode::truncateHead:
        return Qt::ElideLeft;
    case LineBreakMode::truncateMiddle:
        return Qt::ElideMiddle;
    case LineBreakMode::truncateTail:
        return Qt::ElideRight;
    // Wrapping modes and `clip` add no ellipsis; a single line that is too long is then cut by the
    // painter's clip.
    default:
        return Qt::ElideNone;
    }
}

// One line as a single-line label draws it: the text cut to the width and its advance, remembered per
// text, font, width and mode. Tables repaint the same few hundred labels every frame, and measuring
// and eliding a text costs a shaping pass each time.
struct ElidedLine {
    QString text;
    // Width of the cut text, not of the full one; painting uses it to align the line.
    qreal advance = 0;
};

// Everything the cut depends on is part of the key, so a changed font or width finds another entry
// and old ones need no invalidation.
struct ElidedLineKey {
    QString text;
    QFont font;
    int width = 0;
    Qt::TextElideMode mode = Qt::ElideNone;

    bool operator==(const ElidedLineKey& other) const {
        // The two cheap comparisons come first, so most unequal keys are told apart before the
        // text and font are compared.
        return width == other.width && mode == other.mode && text == other.text && font == other.font;
    }
};

size_t qHash(const ElidedLineKey& key, size_t seed = 0) {
    // Covers the same four fields as `==`, so equal keys hash alike.
    return qHashMulti(seed, key.text, key.font, key.width, static_cast<int>(key.mode));
}

// The reference points into the cache, and a later call may clear or regrow it: use or copy the
// result before calling again.
const ElidedLine& elidedLine(const QString& text, const QFont& font, int width, Qt::TextElideMode mode) {
    // Main thread only, as the labels; emptied when full rather than aged, which a steady set of
    // visible labels never reaches.
    static QHash<ElidedLineKey, ElidedLine> lines;
    constexpr qsizetype kMostLines = 8192;
    ElidedLineKey key{text, font, width, mode};
    if (const auto found = lines.constFind(key); found != lines.cend()) {
        return *found;
    }
    // Checked before inserting, so the cache holds at most 8192 lines.
    if (lines.size() >= kMostLines) {
        lines.clear();
    }
    const QFontMetricsF metrics(font);
    ElidedLine line;
    line.text = mode == Qt::ElideNone ? text : metrics.elidedText(text, mode, width);
    line.advance = metrics.horizontalAdvance(line.text);
    return *lines.insert(std::move(key), std::move(line));
}

} // namespace

NativeLabel::NativeLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , colour_(NativePalette::textPrimary()) {
    // Plain text keeps markup in a string from being interpreted; it is shown as typed.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(kTextInset, 0, kTextInset, 0);
    setFont(fontForTextStyle(TextStyle::body));
}

void NativeLabel::setTextColour(const DynamicColour& colour) {
    colour_ = colour;
    update();
}

void NativeLabel::setLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    // The mode can switch wrapping on or off, which changes the size hints, so the layout must ask
    // again and not just repaint.
    updateGeometry();
    update();
}

void NativeLabel::setMaximumNumberOfLines(int lines) {
    // Zero means no limit, and negative values are taken as zero.
    maximumLines_ = std::max(0, lines);
    updateGeometry();
    update();
}

bool NativeLabel::wraps() const {
    // A limit of one line wins over a wrapping mode.
    return maximumLines_ != 1 &&
           (lineBreakMode_ == LineBreakMode::wordWrap || lineBreakMode_ == LineBreakMode::charWrap);
}

qreal NativeLabel::firstBaselineOffset() const {
    // Measured from the label's top edge, top margin included.
    return contentsMargins().top() + QFontMetricsF(font()).ascent();
}

QStringList NativeLabel::displayedLines(int width) const {
    const int available = textWidth(width);
    if (wraps()) {
        QStringList lines = wrappedLines(text(), font(), available, lineBreakMode_);
        // Lines past the limit are dropped without an ellipsis on the last one kept.
        if (maximumLines_ > 0 && lines.size() > maximumLines_) {
            lines = lines.mid(0, maximumLines_);
        }
        return lines;
    }
    // Only the text before the first line break is shown, and it is copied out of the cache here.
    return {elidedLine(text().section(QLatin1Char('\n'), 0, 0), font(), available, elideMode(lineBreakMode_))
                .text};
}

QSize NativeLabel::sizeHint() const {
    // The hint is the size without any wrapping: the widest paragraph by the number of paragraphs.
    // For "a\nb\nc" with a limit of 2, the width still considers all three but the height is two
    // lines.
    const QFontMetricsF metrics(font());
    qreal width = 0;
    const QStringList paragraphs =
        wraps() ? text().split(QLatin1Char('\n')) : QStringList{text().section('\n', 0, 0)};
    for (const QString& paragraph : paragraphs) {
        width = std::max(width, metrics.horizontalAdvance(paragraph));
    }
    const int lines = wraps() && maximumLines_ > 0
                          ? std::min<int>(maximumLines_, static_cast<int>(paragraphs.size()))
                          : static_cast<int>(paragraphs.size());
    const QMargins m = contentsMargins();
    return {static_cast<int>(std::ceil(width)) + m.left() + m.right(),
            static_cast<int>(std::ceil(metrics.lineSpacing() * lines)) + m.top() + m.bottom()};
}

QSize NativeLabel::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // A label gives way in width: wrapping ones to a few characters, the others to nothing.
    const int width = wraps() ? static_cast<int>(std::ceil(QFontMetricsF(font()).averageCharWidth() * 4)) : 0;
    // The smaller value wins, so a label whose text is shorter than four average characters does
    // not claim more than it needs.
    return {std::min(hint.width(), width + contentsMargins().left() + contentsMargins().right()),
            hint.height()};
}

bool NativeLabel::hasHeightForWidth() const {
    return wraps();
}

int NativeLabel::heightForWidth(int width) const {
    if (!wraps()) {
        return sizeHint().height();
    }
    // A box layout asks with its own width also for a label it centres at no more than its maximum
    // width: the lines are laid out at the width the label will have.
    width = std::min(width, maximumWidth());
    const QMargins m = contentsMargins();
    // At least one line is counted. Three lines at a spacing of 16.5 make 49.5, rounded up to 50
    // before the margins are added.
    const int lines = static_cast<int>(std::max<qsizetype>(1, displayedLines(width).size()));
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * lines)) + m.top() + m.bottom();
}

bool NativeLabel::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        // `colour_` stays the same object and gives its new value when painting resolves it.
        update();
    }
    return QLabel::event(event);
}

void NativeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(colour_.resolve());
    const QFontMetricsF metrics(font());
    const QRect content = contentsRect();
    // A single line may be wider than the label, so it is clipped to the content; wrapped text is
    // not.
    if (lineBreakMode_ == LineBreakMode::clip || !wraps()) {
        painter.setClipRect(content);
    }
    // `drawText` takes the baseline, not the top, so the first line starts one ascent down.
    qreal baseline = content.top() + metrics.ascent();
    if (!wraps()) {
        // One line, measured once for as long as its text, font and width stay.
        const QString first = text().section(QLatin1Char('\n'), 0, 0);
        const ElidedLine& line = elidedLine(first, font(), textWidth(width()), elideMode(lineBreakMode_));
        qreal x = content.left();
        // In 100 of width, an advance of 60 leaves 40: right alignment moves the line by 40,
        // centring by 20. If the line is too wide, the spare is negative and it starts at the left
        // edge.
        const qreal spare = content.width() - line.advance;
        if (alignment() & Qt::AlignRight) {
            x += std::max<qreal>(0, spare);
        } else if (alignment() & Qt::AlignHCenter) {
            x += std::max<qreal>(0, spare / 2);
        }
        painter.drawText(QPointF(x, baseline), line.text);
        return;
    }
    for (const QString& line : displayedLines(width())) {
        // Lines follow the label's horizontal alignment (leading unless set otherwise).
        qreal x = content.left();
        const qreal spare = content.width() - metrics.horizontalAdvance(line);
        if (alignment() & Qt::AlignRight) {
            x += std::max<qreal>(0, spare);
        } else if (alignment() & Qt::AlignHCenter) {
            x += std::max<qreal>(0, spare / 2);
        }
        painter.drawText(QPointF(x, baseline), line);
        baseline += metrics.lineSpacing();
        // `baseline` already belongs to the next line here. `QRect::bottom()` is one less than the
        // true edge, hence the 1. With a content height of 30 from 0 and a spacing of 16, lines
        // start at 0 and 16, and the one at 32 is not drawn.
        if (baseline - metrics.ascent() >= content.bottom() + 1) {
            break;
        }
    }
}

QMarginsF NativeOpticalLabel::alignmentRectInsets() const {
    // Only the left side is inset, by the space in front of the first glyph.
    return {firstGlyphInset(*this), 0, 0, 0};
}

std::unique_ptr<NativeLabel> makeWrappingLabel(const QString& text, TextStyle style, bool secondary) {
    auto label = std::make_unique<NativeLabel>(text);
    label->setFont(fontForTextStyle(style));
    label->setTextColour(secondary ? NativePalette::textSecondary() : NativePalette::textPrimary());
    label->setLineBreakMode(LineBreakMode::wordWrap);
    // Wrapping needs this as well as the mode, because a limit of 1 would switch it off.
    label->setMaximumNumberOfLines(0);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

void makeSingleLine(NativeLabel& label) {
    label.setMaximumNumberOfLines(1);
    // A wrapping mode on a single line would cut the text without an ellipsis, so it becomes tail
    // truncation; other modes are kept.
    if (label.lineBreakMode() == LineBreakMode::wordWrap ||
        label.lineBreakMode() == LineBreakMode::charWrap) {
        label.setLineBreakMode(LineBreakMode::truncateTail);
    }
}

qreal firstGlyphInset(const NativeLabel& label) {
    // Works from the text and font at the time of the call, so the inset must be asked for again
    // after either changes.
    return firstGlyphInset(label.text(), QString(), label.font(), false);
}

} // namespace zav
