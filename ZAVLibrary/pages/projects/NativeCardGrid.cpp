/*
 * Lays out a widget's child cards at positions worked out by arrangeCardGrid and reports the
 * height they need to the parent layout. Measuring and placing both list the cards through
 * gridCardsOf, so a frame and its card share an index. New metrics, sizes and children lead to
 * arrange(true), and updateGeometry makes the container ask for the height again.
 */
#include "pages/projects/NativeCardGrid.h"

#include <QAccessible>
#include <QEvent>
#include <QResizeEvent>

#include <cmath>
#include <vector>

namespace zav {

namespace {

std::vector<QWidget*> gridCardsOf(const QWidget& grid) {
    std::vector<QWidget*> cards;
    for (QObject* child : grid.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Dialogs and popups are children as well but have their own window, so they take no cell.
        if (widget && !widget->isWindow() && dynamic_cast<NativeGridCard*>(widget)) {
            cards.push_back(widget);
        }
    }
    return cards;
}

} // namespace

NativeCardGrid::NativeCardGrid(QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void NativeCardGrid::setGap(double gap) {
    metrics_.gap = gap;
    changed();
}

void NativeCardGrid::setMinimumCard(double width) {
    metrics_.minimumCard = width;
    changed();
}

void NativeCardGrid::setMaximumColumns(int columns) {
    metrics_.maximumColumns = std::max(columns, 1);
    changed();
}

void NativeCardGrid::changed() {
    updateGeometry();
    arrange(true);
}

CardGridArrangement NativeCardGrid::measure(double width) const {
    std::vector<CardSlot> cardSlots;
    for (QWidget* card : gridCardsOf(*this)) {
        // A card counts as hidden only when it was hidden itself, not while the grid is.
        cardSlots.push_back({dynamic_cast<NativeGridCard*>(card)->compact(), card->isHidden()});
    }
    return arrangeCardGrid(width, metrics_, cardSlots);
}

double NativeCardGrid::arrange(bool apply) {
    const CardGridArrangement arrangement = measure(width());
    if (apply && width() > 0) {
        const std::vector<QWidget*> cards = gridCardsOf(*this);
        for (std::size_t index = 0; index < cards.size(); ++index) {
            // Hidden cards are skipped here but keep their slot in the measurement, which keeps
            // the later indexes in step.
            if (cards[index]->isHidden()) {
                continue;
            }
            const GridRect& frame = arrangement.frames[index];
            // The casts cut fractions: an x of 10.7 becomes 10.
            cards[index]->setGeometry(QRect(int(frame.x), int(frame.y), int(frame.width), int(frame.height)));
        }
    }
    return arrangement.height;
}

QSize NativeCardGrid::sizeHint() const {
    // A width of -1 states no preference, and rounding up turns 200.2 into 201 so the last row is
    // not clipped.
    return {-1, int(std::ceil(measure(width()).height))};
}

int NativeCardGrid::heightForWidth(int width) const {
    return int(std::ceil(measure(width).height));
}

void NativeCardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(true);
    // Only a change of width asks for a new height. Asking after a pure height change could go
    // round in circles with the container's layout.
    if (std::fabs(double(width()) - lastWidth_) > 0.5) {
        lastWidth_ = width();
        ++heightRequests_;
        updateGeometry();
    }
}

bool NativeCardGrid::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ChildAdded ||
        event->type() == QEvent::ChildRemoved) {
        arrange(true);
    }
    return handled;
}

} // namespace zav
