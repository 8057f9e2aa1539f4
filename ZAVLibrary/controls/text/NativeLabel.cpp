/*
 * Measures, breaks and paints label text, keeping the costly results between calls. Size questions
 * from layouts are answered from a map held beside the labels, while painting uses a second store
 * inside each label with the placed lines and their shaped glyphs. Both stores compare their
 * inputs on every use, so setters only ask for a new layout or repaint and never clear anything.
 * Whatever newly affects a measure or a line's position must therefore join the matching
 * comparison, or old results will be shown. The line breaking itself is shared, so heights and
 * painted lines agree.
 */
#include "controls/text/NativeLabel.h"

#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/ShapedLine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

namespace zav {
namespace {

// One paragraph in lines of `width` broken only at blanks; the blank at a break is dropped, others stay.
QStringList spaceWrappedLines(const QString& paragraph, const QFont& font, int width) {
    const QFontMetricsF metrics(font);
    const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; };
    QStringList lines;
    QString line;
    // Tells "no word yet" from "an empty line so far". Splitting at a leading or doubled blank
    // yields empty words, and counting these as words is what puts those blanks back when the line
    // is joined.
    bool started = false;
    for (const QString& word : paragraph.split(QLatin1Char(' '))) {
        if (started && fits(line + QLatin1Char(' ') + word)) {
            line += QLatin1Char(' ') + word;
            continue;
        }
        if (started) {
            lines << line;
        }
        QString rest = word;
        // A word wider than a whole line is cut into pieces. With room for four equally wide
        // characters, "ab cdefghij" becomes "ab", "cdef", "ghij". At least one character is taken
        // per round, so the loop ends even when not one fits.
        while (rest.size() > 1 && !fits(rest)) {
            qsizetype fit = 1;
            while (fit + 1 < rest.size() && fits(rest.left(fit + 1))) {
                ++fit;
            }
            if (rest.at(fit - 1).isHighSurrogate()) {
                ++fit; // a character is not split between its two halves
            }
            lines << rest.left(fit);
            rest = rest.mid(fit);
        }
        // The tail of a cut word opens the next line, so following words can still join it.
        line = rest;
        started = true;
    }
    lines << line;
    return lines;
}

// Lays `text` out in lines of `width`, breaking as `mode` says (without a limit on lines).
QStringList wrappedLines(const QString& text, const QFont& font, int width, LineBreakMode mode) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (mode == LineBreakMode::spaceWrap) {
            lines << spaceWrappedLines(paragraph, font, std::max(1, width));
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(mode == LineBreakMode::charWrap ? QTextOption::WrapAnywhere
                                                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the line's start and length are read, since this is
            // what breaks it; the next line then begins where this one ended.
            line.setLineWidth(std::max(1, width));
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty()) {
            lines << QString();
        }
    }
    return lines;
}

// A label's measures and what they depend on. Layouts ask a label's size hint and heights many times in
// one pass (size hint, minimum size, height for a width, each through the alignment helpers), and each
// answer shapes its text anew: the answers are kept while text, font, margins, line breaking, line limit
// and maximum width stay as they were.
struct LabelMeasures {
    QString text;
    QFont font;
    QMargins margins;
    LineBreakMode mode = LineBreakMode::wordWrap;
    int maximumLines = 0;
    int maximumWidth = 0;
    std::optional<QSize> sizeHint;
    std::array<std::pair<int, int>, 4> heights{}; // the last widths asked, with their heights
    // `heights` is used as a ring: `heightCount` entries are filled and `nextHeight` is the slot
    // written next, so a fifth width replaces the oldest.
    std::size_t heightCount = 0;
    std::size_t nextHeight = 0;
    std::optional<qreal> firstGlyphInset;
};

// Each living label's measures, dropped as the label goes. Main thread only, as labels are.
std::unordered_map<const NativeLabel*, LabelMeasures>& labelMeasures() {
    static std::unordered_map<const NativeLabel*, LabelMeasures> measures;
    return measures;
}

// The kept measures of `label`, emptied first when anything they depend on changed.
LabelMeasures& measuresOf(const NativeLabel& label) {
    auto& all = labelMeasures();
    auto found = all.find(&label);
    if (found == all.end()) {
        // The clean-up is connected once, together with the entry. Without it a later label
        // created at the same address would find the entry of the one that is gone.
        found = all.emplace(&label, LabelMeasures{}).first;
        // Forgotten as the label goes (QObject's own destruction, after the label's).
        QObject::connect(&label, &QObject::destroyed, [key = &label] { labelMeasures().erase(key); });
    }
    LabelMeasures& kept = found->second;
    const QMargins margins = label.contentsMargins();
    const int maximumWidth = label.maximumWidth();
    // Colour and alignment are left out because they change no size. The font is compared last,
    // after the cheaper tests.
    if (kept.text != label.text() || kept.margins != margins || kept.mode != label.lineBreakMode() ||
        kept.maximumLines != label.maximumNumberOfLines() || kept.maximumWidth != maximumWidth ||
        kept.font != label.font()) {
        // Everything is dropped at once, the first glyph's inset included, before the new inputs
        // are noted.
        kept = LabelMeasures{};
        kept.text = label.text();
        kept.font = label.font();
        kept.margins = margins;
        kept.mode = label.lineBreakMode();
        kept.maximumLines = label.maximumNumberOfLines();
        kept.maximumWidth = maximumWidth;
    }
    return kept;
}

Qt::TextElideMode elideMode(LineBreakMode mode) {
    switch (mode) {
    case LineBreakMode::truncateHead:
        return Qt::ElideLeft;
    case LineBreakMode::truncateMiddle:
        return Qt::ElideMiddle;
    case LineBreakMode::truncateTail:
        return Qt::ElideRight;
    // Clipping and the wrapping modes leave the text whole.
    default:
        return Qt::ElideNone;
    }
}

} // namespace

NativeLabel::NativeLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , colour_(NativePalette::textPrimary()) {
    // Markup is shown as typed; the measuring and drawing here treat the text as plain characters.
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
    updateGeometry();
    update();
}

void NativeLabel::setMaximumNumberOfLines(int lines) {
    // 0 stands for no limit, and negative values become 0.
    maximumLines_ = std::max(0, lines);
    updateGeometry();
    update();
}

// A limit of one line switches wrapping off whatever the mode. Such a label shows its text up to
// the first line break, and with a wrapping mode it is cut at the edge without an ellipsis.
bool NativeLabel::wraps() const {
    return maximumLines_ != 1 &&
           (lineBreakMode_ == LineBreakMode::wordWrap || lineBreakMode_ == LineBreakMode::charWrap ||
            lineBreakMode_ == LineBreakMode::spaceWrap);
}

qreal NativeLabel::firstBaselineOffset() const {
    return contentsMargins().top() + QFontMetricsF(font()).ascent();
}

// `width` is that of the whole label, margins included; `textWidth` turns it into the room for
// text.
QStringList NativeLabel::displayedLines(int width) const {
    const QFontMetricsF metrics(font());
    const int available = textWidth(width);
    if (wraps()) {
        QStringList lines = wrappedLines(text(), font(), available, lineBreakMode_);
        if (maximumLines_ > 0 && lines.size() > maximumLines_) {
            // Lines past the limit are dropped, and the last one kept gets no ellipsis.
            lines = lines.mid(0, maximumLines_);
        }
        return lines;
    }
    QString line = text().section(QLatin1Char('\n'), 0, 0);
    const Qt::TextElideMode mode = elideMode(lineBreakMode_);
    if (mode != Qt::ElideNone) {
        line = metrics.elidedText(line, mode, available);
    }
    return {line};
}

// The natural size, with no wrapping: the widest paragraph by the number of paragraphs, capped by
// the line limit. Three paragraphs with a limit of 2 and a line spacing of 15.5 are 31 high plus
// margins, and the width still counts all three. Heights of wrapped text come from
// `heightForWidth`.
QSize NativeLabel::sizeHint() const {
    LabelMeasures& kept = measuresOf(*this);
    if (kept.sizeHint) {
        return *kept.sizeHint;
    }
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
    kept.sizeHint = QSize(static_cast<int>(std::ceil(width)) + m.left() + m.right(),
                          static_cast<int>(std::ceil(metrics.lineSpacing() * lines)) + m.top() + m.bottom());
    return *kept.sizeHint;
}

QSize NativeLabel::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // A label gives way in width: wrapping ones to a few characters, the others to nothing.
    const int width = wraps() ? static_cast<int>(std::ceil(QFontMetricsF(font()).averageCharWidth() * 4)) : 0;
    // The smaller of the two widths, so a very short wrapping label does not demand more than its
    // text needs.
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
    // Looked up after the width is capped, so with a maximum of 250 the questions for 300 and 400
    // share one entry.
    LabelMeasures& kept = measuresOf(*this);
    for (std::size_t index = 0; index < kept.heightCount; ++index) {
        if (kept.heights[index].first == width) {
            return kept.heights[index].second;
        }
    }
    const QMargins m = contentsMargins();
    const int lines = static_cast<int>(std::max<qsizetype>(1, displayedLines(width).size()));
    // Rounded up after multiplying, not per line: three lines at 15.5 give 46.5 and so 47, where
    // rounding each would give 48.
    const int height =
        static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * lines)) + m.top() + m.bottom();
    kept.heights[kept.nextHeight] = {width, height};
    kept.nextHeight = (kept.nextHeight + 1) % kept.heights.size();
    kept.heightCount = std::min(kept.heightCount + 1, kept.heights.size());
    return height;
}

bool NativeLabel::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        // Only the colour depends on the appearance, and it is resolved while painting, so a
        // repaint is enough and the kept lines stay valid.
        update();
    }
    return QLabel::event(event);
}

// Returns the lines with their baselines in the label's coordinates, rebuilt only when an input
// differs. The reference is to the label's own store, which the next call may rewrite.
const NativeLabel::PlacedLines& NativeLabel::placedLines() const {
    const QRect content = contentsRect();
    const QString& shown = text();
    const QFont& shownFont = font();
    if (placed_.maximumLines == maximumLines_ && placed_.mode == lineBreakMode_ &&
        placed_.content == content && placed_.alignment == alignment() && placed_.text == shown &&
        placed_.font == shownFont) {
        return placed_;
    }
    placed_.text = shown;
    placed_.font = shownFont;
    placed_.content = content;
    placed_.alignment = alignment();
    placed_.mode = lineBreakMode_;
    placed_.maximumLines = maximumLines_;
    placed_.lines.clear();
    // Shaped lines match `lines` by index, so they go together; painting notices the differing
    // counts and shapes again.
    placed_.shaped.clear();
    const QFontMetricsF metrics(shownFont);
    qreal baseline = content.top() + metrics.ascent();
    for (const QString& line : displayedLines(width())) {
        // Lines follow the label's horizontal alignment (leading unless set otherwise).
        qreal x = content.left();
        const qreal spare = content.width() - metrics.horizontalAdvance(line);
        if (alignment() & Qt::AlignRight) {
            // A line wider than the content has negative spare room; the limit at 0 keeps its
            // beginning visible at the left edge.
            x += std::max<qreal>(0, spare);
        } else if (alignment() & Qt::AlignHCenter) {
            x += std::max<qreal>(0, spare / 2);
        }
        placed_.lines.emplace_back(QPointF(x, baseline), line);
        baseline += metrics.lineSpacing();
        // Stops once the next line would start below the content. `bottom()` is the last row
        // inside the rectangle, hence the 1. With a height of 30 from 0, spacing 15 and ascent 12,
        // the second line moves the baseline to 42, whose top is 30, and the loop ends with two
        // lines. A line that is only partly visible is kept.
        if (baseline - metrics.ascent() >= content.bottom() + 1) {
            break;
        }
    }
    return placed_;
}

void NativeLabel::paintEvent(QPaintEvent*) {
    const PlacedLines& placed = placedLines();
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(colour_.resolve());
    if (lineBreakMode_ == LineBreakMode::clip || !wraps()) {
        // A line that does not wrap may be wider than the content, so it is cut there and does not
        // run into the margins.
        painter.setClipRect(placed.content);
    }
    const int dpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : 0;
    // Shaping waits until here because it needs the painter's device and direction, which
    // `placedLines` does not know. `placed` refers to `placed_`, so what is filled in below is
    // seen through it at once.
    if (placed.shaped.size() != placed.lines.size() || placed.shapedDpi != dpi ||
        placed.shapedDirection != painter.layoutDirection()) {
        // Shaped once for this font, device resolution and direction: one line as wide as it likes,
        // trailing spaces included, which is what drawing the text at its baseline does.
        placed_.shaped.clear();
        for (const auto& placedLine : placed.lines) {
            placed_.shaped.push_back(
                shapeOneLine(placedLine.second, painter.font(), painter.device(), painter.layoutDirection()));
        }
        placed_.shapedDpi = dpi;
        placed_.shapedDirection = painter.layoutDirection();
    }
    for (std::size_t index = 0; index < placed.lines.size(); ++index) {
        const QTextLayout& layout = *placed.shaped[index];
        if (layout.text().isEmpty() || layout.lineCount() == 0) {
            continue;
        }
        const QTextLine line = layout.lineAt(0);
        const QPointF& baseline = placed.lines[index].first;
        // `draw` expects the top left of the line, so the ascent is taken off the stored baseline.
        line.draw(&painter, QPointF(baseline.x(), baseline.y() - line.ascent()));
    }
}

QMarginsF NativeOpticalLabel::alignmentRectInsets() const {
    // The inset is kept with the other measures, so a change of text or font has it computed
    // again.
    LabelMeasures& kept = measuresOf(*this);
    if (!kept.firstGlyphInset) {
        kept.firstGlyphInset = firstGlyphInset(*this);
    }
    return {*kept.firstGlyphInset, 0, 0, 0};
}

// The label comes without a parent: the caller holds it until it releases the pointer to a Qt
// parent, as `NativeTextCell` does.
std::unique_ptr<NativeLabel> makeWrappingLabel(const QString& text, TextStyle style, bool secondary) {
    auto label = std::make_unique<NativeLabel>(text);
    label->setFont(fontForTextStyle(style));
    label->setTextColour(secondary ? NativePalette::textSecondary() : NativePalette::textPrimary());
    label->setLineBreakMode(LineBreakMode::wordWrap);
    label->setMaximumNumberOfLines(0);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

void makeSingleLine(NativeLabel& label) {
    label.setMaximumNumberOfLines(1);
    // With one line, a wrapping mode would cut the text without an ellipsis, so it becomes
    // truncation at the tail. A truncating or clipping mode already chosen stays.
    if (label.lineBreakMode() == LineBreakMode::wordWrap || label.lineBreakMode() == LineBreakMode::charWrap ||
        label.lineBreakMode() == LineBreakMode::spaceWrap) {
        label.setLineBreakMode(LineBreakMode::truncateTail);
    }
}

qreal firstGlyphInset(const NativeLabel& label) {
    // Goes to the overload with four arguments, so this is no recursion. Nothing is kept here;
    // `alignmentRectInsets` is the way with a store.
    return firstGlyphInset(label.text(), QString(), label.font(), false);
}

} // namespace zav
