#pragma once

#include "controls/layout/NativeAlignmentInsets.h"
#include "design/DynamicColour.h"
#include "design/TypeScale.h"

#include <QFont>
#include <QLabel>
#include <QPointF>
#include <QRect>

#include <memory>
#include <utility>
#include <vector>

class QTextLayout;

namespace zav {

// How a label's text breaks when it does not fit.
// `spaceWrap` breaks lines only at blanks (a word wider than a line is cut where the line ends), for
// text such as a command line whose hyphens and slashes must not start a line.
enum class LineBreakMode { wordWrap, charWrap, spaceWrap, clip, truncateHead, truncateTail, truncateMiddle };

// The application's text label: plain text in a font and a dynamic colour, drawn top-left and 2 pixels
// in from either side (where `firstGlyphInset` expects a label's text). Wrapping labels grow in height
// with their width; a label limited to one line truncates or clips as its line-break mode says. It
// draws its text itself, so an "&" is always shown as written. It is a QLabel for accessibility: its
// accessible name is its text, and `linkAccessibilityTitle` ties it to a control. Main thread only.
class NativeLabel : public QLabel {
public:
    explicit NativeLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setTextColour(const DynamicColour& colour);
    const DynamicColour& textColour() const { return colour_; }

    void setLineBreakMode(LineBreakMode mode);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }

    // 0: as many lines as the text needs.
    void setMaximumNumberOfLines(int lines);
    int maximumNumberOfLines() const { return maximumLines_; }

    // The distance from the label's top to its first baseline.
    qreal firstBaselineOffset() const;

    // The text as drawn into `width` (elided when truncating); one entry per line.
    QStringList displayedLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    static constexpr int kTextInset = 2;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool wraps() const;
    // The width the text is laid out in: the label's width less its side margins (a caller may have
    // changed them from the default inset), as its size hint adds them.
    int textWidth(int width) const {
        return std::max(0, width - contentsMargins().left() - contentsMargins().right());
    }

    // The lines as the last paint placed them, kept while the text, font, width, margins, alignment
    // and breaking stay as they were: eliding and wrapping are not worked out again on every frame.
    struct PlacedLines {
        QString text;
        QFont font;
        QRect content;
        Qt::Alignment alignment;
        LineBreakMode mode = LineBreakMode::wordWrap;
        int maximumLines = -1;
        std::vector<std::pair<QPointF, QString>> lines; // each line's baseline origin and text
        // The lines shaped for the painter's font and device, as `QPainter::drawText` shapes them on
        // every call: made at the first paint and kept with the lines, for that resolution and direction.
        std::vector<std::shared_ptr<const QTextLayout>> shaped;
        int shapedDpi = 0;
        Qt::LayoutDirection shapedDirection = Qt::LeftToRight;
    };
    const PlacedLines& placedLines() const;

    DynamicColour colour_;
    LineBreakMode lineBreakMode_ = LineBreakMode::wordWrap;
    int maximumLines_ = 0;
    mutable PlacedLines placed_;
};

// A label whose leading edge in the kit's layouts is the ink of its first letter: its alignment
// rectangle starts `firstGlyphInset` in from its frame.
class NativeOpticalLabel final : public NativeLabel, public NativeAlignmentInsets {
public:
    using NativeLabel::NativeLabel;
    QMarginsF alignmentRectInsets() const override;
};

// A wrapping label (several lines, word wrapping) in the type scale's font for `style`, coloured
// `textSecondary` when `secondary` else `textPrimary`; it gives way in width before its neighbours do.
std::unique_ptr<NativeLabel> makeWrappingLabel(const QString& text, TextStyle style, bool secondary);

// One line at most; word or character wrapping becomes truncation at the tail, any other mode stays.
void makeSingleLine(NativeLabel& label);

// The first glyph's inset of a label (not editable, so 2 pixels further in than its bearing).
qreal firstGlyphInset(const NativeLabel& label);

} // namespace zav
