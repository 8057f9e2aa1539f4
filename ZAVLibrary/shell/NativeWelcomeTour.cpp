/*
 * Draws a tour card over the window, shades what lies behind it and leaves a hole around one
 * spotlighted widget. The constructor fills the card from the first step and asks the target
 * callback which widget to highlight. Each change of spotlight or size goes through relayout,
 * which measures the texts, maps the widget into overlay coordinates and lets welcomeTourLayout
 * compute the rectangles. The highlight kept there is what paintEvent draws. After stop, relayout
 * does nothing and the last geometry stays.
 */
#include "shell/NativeWelcomeTour.h"

#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// The height of `text` laid out at `width` in `font` (lines with leading), rounded up, plus 4.
double textHeight(const QString& text, const QFont& font, double width) {
    // Three lines of 17.2 with no leading add up to 51.6, which becomes 52 and then 56.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    const QFontMetricsF metrics(font);
    while (true) {
        QTextLine line = layout.createLine();
        // The limit of 1000 also ends the loop for very long text, and the sum is capped to it
        // below.
        if (!line.isValid() || height > 1000) {
            break;
        }
        line.setLineWidth(width);
        height += line.height() + metrics.leading();
    }
    layout.endLayout();
    return std::ceil(std::min(height, 1000.0)) + 4;
}

// Touching edges count as inside, so a card that fits exactly is accepted.
bool insideArea(const QRectF& rect, const QRectF& area) {
    return rect.left() >= area.left() && rect.top() >= area.top() && rect.right() <= area.right() &&
           rect.bottom() <= area.bottom();
}

} // namespace

// The card and highlight rectangles are in the coordinates of bounds, while the others are
// relative to the card, whose children they place. In bounds of 800 by 600 with text heights 32
// and 56, the card is 400 by 232 and, without a spotlight, sits at (200, 184).
WelcomeTourLayout welcomeTourLayout(const QRectF& bounds, double headingHeight, double detailHeight,
                                    const std::optional<QRectF>& spotlight, double nextIntrinsicWidth) {
    WelcomeTourLayout layout;
    const QRectF area = bounds.adjusted(20, 20, -20, -20);
    const double width = std::min(area.width(), 400.0);
    const double textWidth = width - 40;
    // 144 is the fixed part: 52 above the heading, 12 between the texts, 24 above the buttons, 36
    // for the buttons and 20 below them.
    const double height = headingHeight + detailHeight + 144;
    double x = area.center().x() - width / 2;
    double y = area.center().y() - height / 2;
    if (spotlight) {
        // The spotlight grows by 6 on each side and is then clipped to 8 inside the bounds. A
        // target wholly outside leaves nothing, so the card stays centred without a highlight.
        const QRectF grown = spotlight->adjusted(-6, -6, 6, 6).intersected(bounds.adjusted(8, 8, -8, -8));
        if (!grown.isEmpty()) {
            layout.highlight = grown;
            // Lines the card up with the highlight's left edge but shifts it left when it would
            // pass the right margin: in an area from 20 to 780, x0 is at most 380.
            const double x0 = std::min(std::max(area.left(), grown.left()), area.right() - width);
            // The first place that fits wins: below, above, right, then left. A highlight from 94
            // to 136 in height puts the card at 154.
            const std::vector<QPointF> candidates = {
                {x0, grown.bottom() + 18},
                {x0, grown.top() - height - 18},
                {grown.right() + 18, std::max(area.top(), grown.top())},
                {grown.left() - width - 18, std::max(area.top(), grown.top())},
            };
            bool placed = false;
            for (const QPointF& candidate : candidates) {
                if (insideArea(QRectF(candidate, QSizeF(width, height)), area)) {
                    x = candidate.x();
                    y = candidate.y();
                    placed = true;
                    break;
                }
            }
            // With no room on the four sides, the card goes to the bottom right corner, where it
            // may cover part of the highlight.
            if (!placed) {
                x = area.right() - width;
                y = area.bottom() - height;
            }
        }
    }
    // The outer minimum wins when the card is taller than the area, so its bottom edge stays on
    // the margin and its top moves above it.
    layout.card = QRectF(x, std::min(std::max(area.top(), y), area.bottom() - height), width, height);
    layout.counter = QRectF(20, 20, textWidth, 20);
    layout.heading = QRectF(20, 52, textWidth, headingHeight);
    layout.detail = QRectF(20, layout.heading.bottom() + 12, textWidth, detailHeight);
    const double row = height - 56;
    layout.skip = QRectF(16, row, 90, 36);
    const double nextWidth = std::max(nextIntrinsicWidth + 16, 130.0);
    layout.next = QRectF(width - 20 - nextWidth, row, nextWidth, 36);
    // Back and Not now both end 8 before Next and so take the same place in the row. With Next 130
    // wide on a card of 400, Next starts at 250 and both end at 242.
    layout.back = QRectF(layout.next.left() - 84, row, 76, 36);
    layout.notNow = QRectF(layout.next.left() - 92, row, 84, 36);
    return layout;
}

NativeWelcomeTour::NativeWelcomeTour(std::vector<Step> steps, std::function<QWidget*(const Step&)> target,
                                     std::function<void(bool)> finish, QWidget* parent)
    : QWidget(parent)
    , steps_(std::move(steps))
    , target_(std::move(target))
    , finish_(std::move(finish)) {
    setObjectName(QStringLiteral("welcomeTour"));
    card_ = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 24, false,
                              false, this);
    counter_ = new NativeLabel(QString(), card_);
    counter_->setFont(fontForTextStyle(TextStyle::caption1));
    counter_->setTextColour(NativePalette::textSecondary());
    heading_ = new NativeLabel(QString(), card_);
    heading_->setFont(fontForTextStyle(TextStyle::title2));
    heading_->setTextColour(NativePalette::textPrimary());
    heading_->setWordWrap(true); // a QLabel: wraps at the width it is given
    detail_ = new NativeLabel(QString(), card_);
    detail_->setFont(fontForTextStyle(TextStyle::body));
    detail_->setTextColour(NativePalette::textSecondary());
    detail_->setWordWrap(true);
    next_ = new NativeButton(QStringLiteral("Next"), QStringLiteral("chevron.right"), {}, card_);
    back_ = new NativeButton(QStringLiteral("Back"), QStringLiteral("chevron.left"), {}, card_);
    skip_ = new NativeButton(QStringLiteral("Skip tour"), std::nullopt, {}, card_);
    notNow_ = new NativeButton(QStringLiteral("Not now"), std::nullopt, {}, card_);
    // The texts are set before the spotlight, because relayout measures them for the card's
    // height. An empty list of steps leaves the labels blank.
    if (!steps_.empty()) {
        counter_->setText(QStringLiteral("1 of %1").arg(steps_.size()));
        heading_->setText(steps_.front().title);
        detail_->setText(steps_.front().body);
        if (target_) {
            setSpotlight(target_(steps_.front()));
        }
    }
    back_->hide();
}

NativeWelcomeTour::~NativeWelcomeTour() {
    stop();
}

QWidget& NativeWelcomeTour::card() const {
    return *card_;
}

void NativeWelcomeTour::setSpotlight(QWidget* view) {
    spotlight_ = view;
    relayout();
}

void NativeWelcomeTour::stop() {
    active_ = false;
}

void NativeWelcomeTour::relayout() {
    if (!active_ || width() == 0 || height() == 0) {
        return;
    }
    // Must match the text width in welcomeTourLayout, or the heights would be measured for a
    // different wrapping than the one shown.
    const double textWidth = std::min(width() - 40.0, 400.0) - 40;
    const double headingHeight = textHeight(heading_->text(), heading_->font(), textWidth);
    const double detailHeight = textHeight(detail_->text(), detail_->font(), textWidth);
    std::optional<QRectF> spot;
    // mapTo needs the window to be an ancestor of the widget, so a target in another window is
    // left out, as is a hidden one.
    if (spotlight_ && spotlight_->window() == window() && spotlight_->isVisibleTo(window())) {
        // Only the part not clipped away, for example by a scroll area, is outlined. If that
        // region is empty, the widget's full rectangle is used.
        QRect visible = spotlight_->visibleRegion().boundingRect();
        if (visible.isEmpty()) {
            visible = spotlight_->rect();
        }
        // Through the window: the spotlighted view is not inside the overlay.
        spot =
            QRectF(mapFrom(window(), spotlight_->mapTo(window(), visible.topLeft())), QSizeF(visible.size()));
    }
    const WelcomeTourLayout layout =
        welcomeTourLayout(QRectF(rect()), headingHeight, detailHeight, spot, next_->sizeHint().width());
    highlight_ = layout.highlight;
    card_->setGeometry(layout.card.toRect());
    counter_->setGeometry(layout.counter.toRect());
    heading_->setGeometry(layout.heading.toRect());
    detail_->setGeometry(layout.detail.toRect());
    skip_->setGeometry(layout.skip.toRect());
    next_->setGeometry(layout.next.toRect());
    back_->setGeometry(layout.back.toRect());
    notNow_->setGeometry(layout.notNow.toRect());
    update();
}

void NativeWelcomeTour::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shade;
    // Under the odd-even rule, the ring inside the outer rectangle counts twice and stays
    // unfilled, which leaves the target unshaded.
    shade.setFillRule(Qt::OddEvenFill);
    shade.addRect(QRectF(rect()));
    QPainterPath ring;
    if (highlight_) {
        ring.addRoundedRect(*highlight_, 12, 12);
        shade.addPath(ring);
    }
    painter.fillPath(shade, QColor(0, 0, 0, 110));
    if (highlight_) {
        painter.setPen(QPen(NativePalette::accent().resolve(), 2));
        painter.drawPath(ring);
    }
}

void NativeWelcomeTour::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void NativeWelcomeTour::mousePressEvent(QMouseEvent* event) {
    // Accepting the press, like the wheel event below, stops it from passing on to the parent
    // widget under the overlay.
    event->accept();
}

void NativeWelcomeTour::wheelEvent(QWheelEvent* event) {
    event->accept();
}

void NativeWelcomeTour::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
}

} // namespace zav
