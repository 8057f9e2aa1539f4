/*
 * Measures a row or column of views and gives each its frame. `visibleItems` picks the views that
 * take part along with the gap after each, and `crossLength`, `mainHint` and
 * `distributeStackLengths` turn their hints and limits into lengths. Both the height-for-width
 * measurement and `setGeometry` use these same steps, so the height a stack asks for agrees with
 * the way it then places its views. Measurements are cached until `invalidate`, which also clears
 * the caches of the stacks around this one; a change to the stack's state must therefore end in
 * `invalidate`.
 */
#include "controls/layout/NativeStackView.h"

#include "controls/layout/NativeAlignmentInsets.h"

#include <QWidgetItem>

#include <algorithm>
#include <numeric>

namespace zav {

// Starts every view at its clamped hint, then corrects in one direction only: growing the
// expanding views when space is left, or shrinking views when it is missing. If even the minimums
// do not fit, the lengths add up to more than `available`. A negative `available` is allowed and
// gives the minimums.
std::vector<int> distributeStackLengths(const std::vector<StackLength>& views, int available) {
    std::vector<int> lengths;
    lengths.reserve(views.size());
    long long total = 0;
    for (const StackLength& view : views) {
        // Raising the upper bound to at least the minimum keeps std::clamp's precondition; when a
        // view's maximum is below its minimum, the minimum wins.
        const int hint = std::clamp(view.hint, view.minimum, std::max(view.minimum, view.maximum));
        lengths.push_back(hint);
        total += hint;
    }
    long long left = available - total;
    if (left > 0) {
        // Share the rest among expanding views, again and again while some reach their maximum.
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < views.size(); ++i) {
            if (views[i].expands && lengths[i] < views[i].maximum) {
                open.push_back(i);
            }
        }
        while (left > 0 && !open.empty()) {
            // With 100 left for three views of which the first can grow by only 10, the first
            // round adds 10, 33 and 33; the remaining 24 then goes to the other two as 12 each,
            // giving 10, 45 and 45. A share of at least 1 makes the loop end when fewer pixels
            // than views are left: 2 pixels among three views go to the first two.
            const long long share = std::max<long long>(1, left / static_cast<long long>(open.size()));
            std::vector<std::size_t> stillOpen;
            for (const std::size_t i : open) {
                const long long room = views[i].maximum - lengths[i];
                const long long add = std::min({share, room, left});
                lengths[i] += static_cast<int>(add);
                left -= add;
                if (lengths[i] < views[i].maximum) {
                    stillOpen.push_back(i);
                }
            }
            open = std::move(stillOpen);
        }
    } else if (left < 0) {
        long long slack = 0;
        for (std::size_t i = 0; i < views.size(); ++i) {
            slack += lengths[i] - std::min(lengths[i], views[i].minimum);
        }
        if (slack > 0) {
            // Capping the amount at the total slack keeps every view at or above its minimum.
            const long long missing = std::min(-left, slack);
            long long taken = 0;
            for (std::size_t i = 0; i < views.size(); ++i) {
                const long long room = lengths[i] - std::min(lengths[i], views[i].minimum);
                // Integer division rounds down, so the last view is asked for what remains, as far
                // as its own room allows. To take 10 from views that can give 30 and 10, the first
                // gives 10 * 30 / 40 = 7 and the last gives 3.
                const long long take = i + 1 == views.size() ? missing - taken : missing * room / slack;
                const long long bounded = std::min(room, take);
                lengths[i] -= static_cast<int>(bounded);
                taken += bounded;
            }
        }
    }
    return lengths;
}

NativeStackLayout::NativeStackLayout(Qt::Orientation orientation, QWidget* parent)
    : QLayout(parent)
    , orientation_(orientation) {}

NativeStackLayout::~NativeStackLayout() {
    for (QLayoutItem* item : items_) {
        delete item; // layout items are owned by their layout, as in every QLayout
    }
}

void NativeStackLayout::setStackAlignment(StackAlignment alignment) {
    alignment_ = alignment;
    invalidate();
}

void NativeStackLayout::insertArrangedView(int index, QWidget& view) {
    // This has to come before the item is stored: addChildWidget first takes the view out of any
    // layout that already manages it, which would also remove a new item in this one. It reparents
    // the view where needed.
    addChildWidget(&view);
    auto* item = new QWidgetItem(&view);
    if (index < 0 || index >= static_cast<int>(items_.size())) {
        items_.push_back(item);
    } else {
        items_.insert(items_.begin() + index, item);
    }
    invalidate();
}

// The spacing is stored by the view's address and lasts until the view is taken out. Zero is a
// real custom spacing, while a negative value brings back the stack's own.
void NativeStackLayout::setCustomSpacing(int spacing, const QWidget& after) {
    customSpacing_.insert(&after, spacing);
    invalidate();
}

int NativeStackLayout::customSpacingAfter(const QWidget& view) const {
    return customSpacing_.value(&view, -1);
}

void NativeStackLayout::setMatchesStackWidth(const QWidget& view, bool on) {
    if (on)
        matchingWidth_.insert(&view);
    else
        matchingWidth_.remove(&view);
    invalidate();
}

void NativeStackLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    invalidate();
}

// Qt walks a layout by raising the index until it gets null, so an index past the end must answer
// null.
QLayoutItem* NativeStackLayout::itemAt(int index) const {
    return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(index)]
                                                                 : nullptr;
}

// The caller owns the returned item. The view's custom spacing and width matching are dropped with
// it, so a view inserted again, or a new one at the same address, starts without them.
QLayoutItem* NativeStackLayout::takeAt(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    if (item->widget() != nullptr) {
        customSpacing_.remove(item->widget());
        matchingWidth_.remove(item->widget());
    }
    invalidate();
    return item;
}

int NativeStackLayout::count() const {
    return static_cast<int>(items_.size());
}

// A hidden view's item counts as empty, so its gap disappears together with it. The last entry
// carries a gap too, which callers leave out of their totals.
std::vector<NativeStackLayout::Placed> NativeStackLayout::visibleItems() const {
    std::vector<Placed> placed;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const int custom = item->widget() != nullptr ? customSpacing_.value(item->widget(), -1) : -1;
        // `spacing()` can be negative when none was set, and that would make views overlap.
        placed.push_back({item, custom >= 0 ? custom : std::max(0, spacing())});
    }
    return placed;
}

Qt::Orientations NativeStackLayout::expandingDirections() const {
    Qt::Orientations directions;
    for (const Placed& placed : visibleItems()) {
        directions |= placed.item->expandingDirections();
    }
    return directions;
}

// A filling view wants all of `available`, any other its hint, and both are then held within the
// view's limits. A filling view with maximum 100 in a stack 300 across gets 100. A minimum larger
// than the stack is cut to `available`, so a view that needs 200 in a stack of 150 gets 150.
int NativeStackLayout::crossLength(QLayoutItem& item, int available) const {
    const bool vertical = orientation_ == Qt::Vertical;
    const QSize hint = alignmentSizeHint(item);
    const QSize maximum = alignmentMaximumSize(item);
    const QSize minimum = alignmentMinimumSize(item);
    const int max = vertical ? maximum.width() : maximum.height();
    const int min = vertical ? minimum.width() : minimum.height();
    const bool fills = alignment_ == StackAlignment::fill || (vertical && alignmentHasHeightForWidth(item)) ||
                       (item.widget() != nullptr && matchingWidth_.contains(item.widget()));
    const int wanted = fills ? available : std::min(available, vertical ? hint.width() : hint.height());
    return std::clamp(wanted, std::min(min, available), std::max(std::min(min, available), max));
}

// `cross` must already be final here, since the height of wrapping text is asked for at exactly
// that width. A horizontal stack ignores it.
int NativeStackLayout::mainHint(QLayoutItem& item, int cross) const {
    if (orientation_ == Qt::Vertical) {
        return alignmentHasHeightForWidth(item) ? alignmentHeightForWidth(item, cross)
                                                : alignmentSizeHint(item).height();
    }
    return alignmentSizeHint(item).width();
}

// Adds up lengths along the axis and takes the largest across it. Views of 100 × 20 and 80 × 30 in
// a vertical stack with spacing 8 and no margins measure 100 × 58.
QSize NativeStackLayout::measure(bool minimum) const {
    const bool vertical = orientation_ == Qt::Vertical;
    int main = 0;
    int cross = 0;
    const std::vector<Placed> placed = visibleItems();
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const QSize size =
            minimum ? alignmentMinimumSize(*placed[i].item) : alignmentSizeHint(*placed[i].item);
        main += vertical ? size.height() : size.width();
        cross = std::max(cross, vertical ? size.width() : size.height());
        if (i + 1 < placed.size()) {
            main += placed[i].spacingAfter;
        }
    }
    const QMargins m = contentsMargins();
    return vertical ? QSize(cross + m.left() + m.right(), main + m.top() + m.bottom())
                    : QSize(main + m.left() + m.right(), cross + m.top() + m.bottom());
}

QSize NativeStackLayout::sizeHint() const {
    if (!sizeHintCache_) {
        sizeHintCache_ = measure(false);
    }
    return *sizeHintCache_;
}

QSize NativeStackLayout::minimumSize() const {
    if (!minimumSizeCache_) {
        minimumSizeCache_ = measure(true);
    }
    return *minimumSizeCache_;
}

void NativeStackLayout::invalidate() {
    // The answer decides whether the parents are climbed at all: several settings changed in a
    // row, with no measuring in between, climb at most once.
    const bool measured = forgetMeasurements();
    QLayout::invalidate();
    // Stacks around this one measured it into their own figures; Qt tells them only on a later turn.
    if (measured && parentWidget() != nullptr) {
        for (QWidget* outer = parentWidget()->parentWidget(); outer != nullptr;
             outer = outer->parentWidget()) {
            // NativeStackLayout has no Q_OBJECT, which qobject_cast would need. Widgets with
            // another layout, or none, are passed over and the climb goes on to the top.
            if (auto* stack = dynamic_cast<NativeStackLayout*>(outer->layout())) {
                stack->forgetMeasurements();
            }
        }
    }
}

bool NativeStackLayout::forgetMeasurements() {
    const bool measured = sizeHintCache_ || minimumSizeCache_ || heightForWidthCache_;
    sizeHintCache_.reset();
    minimumSizeCache_.reset();
    heightForWidthCache_.reset();
    return measured;
}

bool NativeStackLayout::hasHeightForWidth() const {
    const std::vector<Placed> placed = visibleItems();
    return std::any_of(placed.begin(), placed.end(),
                       [](const Placed& p) { return alignmentHasHeightForWidth(*p.item); });
}

int NativeStackLayout::heightForWidth(int width) const {
    // Only the latest width is kept, so asking for another width measures again and replaces it.
    if (heightForWidthCache_ && heightForWidthCache_->first == width) {
        return heightForWidthCache_->second;
    }
    const int height = measureHeightForWidth(width);
    heightForWidthCache_ = std::make_pair(width, height);
    return height;
}

int NativeStackLayout::measureHeightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = std::max(0, width - m.left() - m.right());
    const std::vector<Placed> placed = visibleItems();
    if (orientation_ == Qt::Horizontal) {
        // The widths the views get at this width, then the tallest of them.
        std::vector<StackLength> lengths;
        int spacing = 0;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            QLayoutItem& item = *placed[i].item;
            lengths.push_back({alignmentSizeHint(item).width(), alignmentMinimumSize(item).width(),
                               alignmentMaximumSize(item).width(),
                               (item.expandingDirections() & Qt::Horizontal) != 0});
            spacing += i + 1 < placed.size() ? placed[i].spacingAfter : 0;
        }
        // Once the gaps are taken off this can be negative in a very narrow stack, and the views
        // then get their minimum widths.
        const std::vector<int> widths = distributeStackLengths(lengths, inner - spacing);
        int height = 0;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            QLayoutItem& item = *placed[i].item;
            height =
                std::max(height, alignmentHasHeightForWidth(item) ? alignmentHeightForWidth(item, widths[i])
                                                                  : alignmentSizeHint(item).height());
        }
        return height + m.top() + m.bottom();
    }
    int height = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        height += mainHint(*placed[i].item, crossLength(*placed[i].item, inner));
        height += i + 1 < placed.size() ? placed[i].spacingAfter : 0;
    }
    return height + m.top() + m.bottom();
}

// Works in two passes, because no view's position is known until the lengths of all are. The first
// collects lengths and limits, finding the cross length before the main hint that depends on it;
// the second walks along the axis and places each view.
void NativeStackLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const bool vertical = orientation_ == Qt::Vertical;
    const QRect content = rect.marginsRemoved(contentsMargins());
    const int crossAvailable = vertical ? content.width() : content.height();
    const std::vector<Placed> placed = visibleItems();

    std::vector<int> crosses;
    std::vector<StackLength> lengths;
    int spacing = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        QLayoutItem& item = *placed[i].item;
        const int cross = crossLength(item, crossAvailable);
        crosses.push_back(cross);
        const QSize minimum = alignmentMinimumSize(item);
        const QSize maximum = alignmentMaximumSize(item);
        lengths.push_back({mainHint(item, cross), vertical ? minimum.height() : minimum.width(),
                           vertical ? maximum.height() : maximum.width(),
                           (item.expandingDirections() & orientation_) != 0});
        spacing += i + 1 < placed.size() ? placed[i].spacingAfter : 0;
    }
    const std::vector<int> mains =
        distributeStackLengths(lengths, (vertical ? content.height() : content.width()) - spacing);

    int position = vertical ? content.top() : content.left();
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const int cross = crosses[i];
        int crossStart = vertical ? content.left() : content.top();
        // A view 40 across in a stack of 100 starts at 30 when centred and at 60 when trailing.
        // Leading and fill both start at the edge, so a filling view held back by its maximum
        // stays on the leading side.
        if (alignment_ == StackAlignment::center) {
            crossStart += (crossAvailable - cross) / 2;
        } else if (alignment_ == StackAlignment::trailing) {
            crossStart += crossAvailable - cross;
        }
        const QRect frame = vertical ? QRect(crossStart, position, cross, mains[i])
                                     : QRect(position, crossStart, mains[i], cross);
        setAlignmentGeometry(*placed[i].item, frame);
        // The last view's gap is added as well, with no effect, since nothing is placed after it.
        position += mains[i] + placed[i].spacingAfter;
    }
}

NativeStackView::NativeStackView(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , layout_(new NativeStackLayout(orientation, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
}

// Reads the layout's items rather than `visibleItems`, so hidden views are included.
QList<QWidget*> NativeStackView::arrangedViews() const {
    QList<QWidget*> views;
    for (int i = 0; i < layout_->count(); ++i) {
        if (QWidget* widget = layout_->itemAt(i)->widget()) {
            views << widget;
        }
    }
    return views;
}

std::unique_ptr<NativeStackView> makeStack(std::initializer_list<QWidget*> views, bool vertical,
                                           int spacing) {
    auto stack = std::make_unique<NativeStackView>(vertical ? Qt::Vertical : Qt::Horizontal);
    stack->setStackAlignment(vertical ? StackAlignment::leading : StackAlignment::center);
    stack->setSpacing(spacing);
    for (QWidget* view : views) {
        // Null entries are skipped, so a caller can list a view that may not exist. The stack has
        // no parent yet: the returned pointer owns it, and with it the views, until the caller
        // hands it over.
        if (view != nullptr) {
            stack->addArrangedView(*view);
        }
    }
    return stack;
}

} // namespace zav
