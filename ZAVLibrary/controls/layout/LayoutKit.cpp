/*
 * Lays views over one another inside a container, each a set distance from the four edges, beside
 * a few small row widgets and accessibility helpers. The pinning functions find or create the
 * container's edge layout and store the view with its insets; Qt then asks that layout for sizes
 * and gives it a geometry. Size queries answer with the largest need among the pinned views, and
 * setGeometry gives each view the full rectangle less its own insets.
 */
#include "controls/layout/LayoutKit.h"

#include "controls/layout/NativeAlignmentInsets.h"
#include "design/NativePalette.h"

#include <QLabel>
#include <QPainter>
#include <QWidgetItem>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

struct WholeMargins {
    int left, top, right, bottom;
};

// Rounds each edge by itself, halves away from zero: 7.5 becomes 8, 7.4 becomes 7. Measuring and
// placing both use it, so a view gets the room that was asked for it.
WholeMargins whole(const QMarginsF& m) {
    return {static_cast<int>(std::lround(m.left())), static_cast<int>(std::lround(m.top())),
            static_cast<int>(std::lround(m.right())), static_cast<int>(std::lround(m.bottom()))};
}

// Returns null when the container already has a layout of another type, which the caller must
// handle. A new edge layout is installed on the container by the QLayout constructor.
NativeEdgeLayout* edgeLayoutOf(QWidget& container) {
    if (container.layout() == nullptr) {
        return new NativeEdgeLayout(&container); // owned by the container
    }
    return dynamic_cast<NativeEdgeLayout*>(container.layout());
}

} // namespace

NativeEdgeLayout::NativeEdgeLayout(QWidget* parent)
    : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

NativeEdgeLayout::~NativeEdgeLayout() {
    for (const Pinned& pinned : pinned_) {
        delete pinned.item; // layout items are owned by their layout, as in every QLayout
    }
}

void NativeEdgeLayout::pin(QWidget& view, const QMarginsF& insets) {
    // Pinning a view again only replaces its insets; a second item for the same widget would make
    // the layout place it twice.
    for (Pinned& pinned : pinned_) {
        if (pinned.item->widget() == &view) {
            pinned.insets = insets;
            invalidate();
            return;
        }
    }
    addChildWidget(&view);
    pinned_.push_back({new QWidgetItem(&view), insets});
    invalidate();
}

QMarginsF NativeEdgeLayout::insetsOf(const QWidget& view) const {
    for (const Pinned& pinned : pinned_) {
        if (pinned.item->widget() == &view) {
            return pinned.insets;
        }
    }
    return {};
}

void NativeEdgeLayout::addItem(QLayoutItem* item) {
    pinned_.push_back({item, QMarginsF()});
    invalidate();
}

QLayoutItem* NativeEdgeLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? pinned_[static_cast<std::size_t>(index)].item : nullptr;
}

// Hands the item over to the caller, who must delete it: once erased here, the destructor no
// longer sees it.
QLayoutItem* NativeEdgeLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = pinned_[static_cast<std::size_t>(index)].item;
    pinned_.erase(pinned_.begin() + index);
    invalidate();
    return item;
}

int NativeEdgeLayout::count() const {
    return static_cast<int>(pinned_.size());
}

QSize NativeEdgeLayout::sizeHint() const {
    QSize size(0, 0);
    for (const Pinned& pinned : pinned_) {
        const WholeMargins m = whole(pinned.insets);
        // Views overlap, so sizes are not summed: 100 × 20 with insets of 8 and 60 × 50 with none
        // give 116 × 50.
        size = size.expandedTo(alignmentSizeHint(*pinned.item) + QSize(m.left + m.right, m.top + m.bottom));
    }
    return size;
}

QSize NativeEdgeLayout::minimumSize() const {
    QSize size(0, 0);
    for (const Pinned& pinned : pinned_) {
        const WholeMargins m = whole(pinned.insets);
        size =
            size.expandedTo(alignmentMinimumSize(*pinned.item) + QSize(m.left + m.right, m.top + m.bottom));
    }
    return size;
}

Qt::Orientations NativeEdgeLayout::expandingDirections() const {
    Qt::Orientations directions;
    for (const Pinned& pinned : pinned_) {
        directions |= pinned.item->expandingDirections();
    }
    return directions;
}

bool NativeEdgeLayout::hasHeightForWidth() const {
    return std::any_of(pinned_.begin(), pinned_.end(),
                       [](const Pinned& pinned) { return alignmentHasHeightForWidth(*pinned.item); });
}

int NativeEdgeLayout::heightForWidth(int width) const {
    int height = 0;
    for (const Pinned& pinned : pinned_) {
        const WholeMargins m = whole(pinned.insets);
        // At width 200 with side insets of 10 the view is asked about 180; the clamp covers a
        // width smaller than the insets.
        const int inner = std::max(0, width - m.left - m.right);
        const int own = alignmentHasHeightForWidth(*pinned.item)
                            ? alignmentHeightForWidth(*pinned.item, inner)
                            : alignmentSizeHint(*pinned.item).height();
        height = std::max(height, own + m.top + m.bottom);
    }
    return height;
}

void NativeEdgeLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    for (const Pinned& pinned : pinned_) {
        const WholeMargins m = whole(pinned.insets);
        setAlignmentGeometry(*pinned.item, rect.adjusted(m.left, m.top, -m.right, -m.bottom));
    }
}

void pinToEdges(QWidget& view, QWidget& container, qreal inset) {
    pinToEdgesWithInsets(view, container, inset, inset, inset, inset);
}

void pinToEdgesWithInsets(QWidget& view, QWidget& container, qreal top, qreal leading, qreal bottom,
                          qreal trailing) {
    NativeEdgeLayout* layout = edgeLayoutOf(container);
    Q_ASSERT_X(layout != nullptr, "pinToEdges", "the container is laid out by another kind of layout");
    // The assertion is compiled out of release builds, where this check leaves the view unpinned
    // instead of using a null layout.
    if (layout == nullptr) {
        return;
    }
    // QMarginsF takes left, top, right, bottom, an order unlike this function's parameters.
    // Leading is always the left edge, whatever the layout direction.
    layout->pin(view, QMarginsF(leading, top, trailing, bottom));
}

NativeFlexibleGap::NativeFlexibleGap(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumSize(0, 0);
}

NativeToolbarDivider::NativeToolbarDivider(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QRectF NativeToolbarDivider::line(const QSizeF& size) {
    return {0, (size.height() - 18) / 2, 1, 18};
}

void NativeToolbarDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(line(size()), NativePalette::hairline().resolve());
}

void setControlAccessibilityLabel(const QString& text, QWidget& control) {
    control.setAccessibleName(text);
}

void linkAccessibilityTitle(QLabel& label, QWidget& control) {
    // The text is read once: a later change of the label doesn't reach the control's accessible
    // name unless this is called again.
    control.setAccessibleName(label.text());
    label.setBuddy(&control);
}

} // namespace zav
