/*
 * Keeps a chevron band over the top or bottom edge of a scroll view and scrolls that view by
 * pointer. follow() is the hub: the scroll bar's signals and the view's move and resize events
 * lead into it, and it places the band, reserves its height in the view and shows or hides the
 * arrow. Pointer entry starts a chain of one-shot timers in which a shot scrolls and then arms its
 * successor. The scroll comes back to follow() through the bar's signal, which ends the chain once
 * no rows are left that way.
 */
#include "controls/menus/NativeMenuScrollArrows.h"

#include "controls/layout/NativeContentScrollView.h"
#include "controls/menus/NativeMenuSupport.h"
#include "design/NativePalette.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace zav {

NativeMenuScrollArrow::NativeMenuScrollArrow(NativeContentScrollView& scroll, Edge edge, int step)
    : QWidget(scroll.parentWidget())
    , scroll_(&scroll)
    , scrollObject_(&scroll)
    , edge_(edge)
    , step_(step) {
    setObjectName(edge == Edge::top ? QStringLiteral("menuScrollUp") : QStringLiteral("menuScrollDown"));
    setAccessibleName(edge == Edge::top ? QStringLiteral("Scroll up") : QStringLiteral("Scroll down"));
    setMouseTracking(true);
    // The filter reports the view's own moves and resizes, which the bar's signals do not cover.
    scroll.installEventFilter(this);
    QScrollBar* bar = scroll.verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { follow(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { follow(); });
    // Signals and events tell of changes alone, so the first placement is made by hand.
    follow();
}

NativeMenuScrollArrow::~NativeMenuScrollArrow() {
    stopScrolling();
}

bool NativeMenuScrollArrow::hasMore() const {
    const NativeContentScrollView* scroll = scroll_.data();
    if (scroll == nullptr)
        return false;
    const QScrollBar* bar = scroll->verticalScrollBar();
    return edge_ == Edge::top ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
}

void NativeMenuScrollArrow::scrollStep() {
    if (NativeContentScrollView* scroll = scroll_.data()) {
        QScrollBar* bar = scroll->verticalScrollBar();
        // QScrollBar clamps the value to its range, so a short last step ends exactly at the
        // limit: from 5 with a step of 24 and a minimum of 0, the upper arrow lands on 0.
        bar->setValue(bar->value() + (edge_ == Edge::top ? -step_ : step_));
    }
}

void NativeMenuScrollArrow::follow() {
    NativeContentScrollView* scroll = scroll_.data();
    if (scroll == nullptr)
        return;
    const QRect area = scroll->geometry();
    // QRect::bottom() is the last row inside, hence the + 1: a view at y 10 and 200 high has
    // bottom() 209, so the band starts at 190 and covers 190 to 209.
    const int y = edge_ == Edge::top ? area.top() : area.bottom() + 1 - kMenuScrollArrowHeight;
    setGeometry(area.left(), y, area.width(), kMenuScrollArrowHeight);
    if (following_)
        return; // the band's own change of the scroll range, answered below
    // The calls below can change the bar, whose signals enter follow() again; the flag lets such a
    // nested call place the band but not start a second loop.
    following_ = true;
    // The rows leave this arrow's band free while it shows. The upper band moves the viewport down, so
    // the rows scroll on by as much and stay where they were drawn (the last row stays in view). Taking
    // or giving back the band changes the range, so the answer is read again until it holds.
    bool more = hasMore();
    // The band can itself make the rows overflow while its removal lets them fit, so the answer
    // could alternate; the limit of three passes ends that.
    for (int pass = 0; pass < 3; ++pass) {
        const int grown = scroll->setEdgeBand(edge_ == Edge::top, more ? kMenuScrollArrowHeight : 0);
        // The difference is added with its sign: 20 scrolls on by 20, a negative one scrolls back.
        if (edge_ == Edge::top && grown != 0)
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + grown);
        const bool now = hasMore();
        if (now == more)
            break;
        more = now;
    }
    following_ = false;
    if (more) {
        // The arrow is a sibling of the scroll view, not its child, so it must be stacked above
        // the view to be seen.
        raise();
    } else {
        stopScrolling();
    }
    setVisible(more);
    QWidget::update();
}

void NativeMenuScrollArrow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), NativePalette::elevatedFill().resolve());
    // A chevron 10 wide and 5 high, pointing to the rows beyond this edge.
    const QPointF centre = QRectF(rect()).center();
    // With y growing downward, a negative rise puts the tip on top: around a centre at y 10 the
    // ends lie at 12.5 and the tip at 7.5.
    const double rise = edge_ == Edge::top ? -2.5 : 2.5;
    QPainterPath chevron;
    chevron.moveTo(centre.x() - 5, centre.y() - rise);
    chevron.lineTo(centre.x(), centre.y() + rise);
    chevron.lineTo(centre.x() + 5, centre.y() - rise);
    QPen pen(NativePalette::textSecondary().resolve(), 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPath(chevron);
}

void NativeMenuScrollArrow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    scrollStep();
}

void NativeMenuScrollArrow::enterEvent(QEnterEvent*) {
    keepScrolling();
}

void NativeMenuScrollArrow::leaveEvent(QEvent*) {
    stopScrolling();
}

bool NativeMenuScrollArrow::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched == scrollObject_ &&
        !scroll_.isNull())
        follow();
    return QWidget::eventFilter(watched, event);
}

void NativeMenuScrollArrow::keepScrolling() {
    // Dropping the earlier shot first keeps at most one pending per arrow.
    stopScrolling();
    if (!hasMore())
        return;
    // The callback holds a guarded pointer instead of `this`, so a shot that fires after the arrow
    // is gone does nothing.
    const QPointer<NativeMenuScrollArrow> self(this);
    repeat_ = menuQueue().after(MainQueue::Seconds(0.05), [self] {
        if (NativeMenuScrollArrow* arrow = self.data()) {
            // This shot has fired, so its handle is dropped before anything below could cancel it.
            arrow->repeat_.reset();
            // The chain also ends here if the arrow was hidden or the pointer is no longer over
            // it.
            if (!arrow->isVisible() || !arrow->underMouse())
                return;
            // Step first, then arm again: keepScrolling() asks hasMore() about the new position,
            // so the step that reaches the end arms no further shot.
            arrow->scrollStep();
            arrow->keepScrolling();
        }
    });
}

void NativeMenuScrollArrow::stopScrolling() {
    if (repeat_)
        repeat_->cancel();
    repeat_.reset();
}

// `scroll` needs its parent widget before this call, because the arrows take their own parent from
// it.
void addMenuScrollArrows(NativeContentScrollView& scroll, int step) {
    new NativeMenuScrollArrow(scroll, NativeMenuScrollArrow::Edge::top, step);    // owned by the card
    new NativeMenuScrollArrow(scroll, NativeMenuScrollArrow::Edge::bottom, step); // owned by the card
}

} // namespace zav
