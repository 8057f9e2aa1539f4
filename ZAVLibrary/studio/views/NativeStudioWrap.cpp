/*
 * Arranges items through a layout pass that works on plain sizes and serves both measuring and
 * placing. The layout object passes Qt's height question and its final rectangle on to the widget,
 * which runs the pass and then moves, shows or hides the items and the optional toggle. No pass is
 * kept, so size hints and the collapsed state are read anew each time.
 */
#include "studio/views/NativeStudioWrap.h"

#include "studio/viewcore/StudioWrapGeometry.h"

#include <cmath>

namespace zav {
namespace {

StudioSize wrapSizeOf(const QWidget& view) {
    // A widget without a size hint reports -1 by -1, which is raised to 0 so it cannot shorten a
    // row.
    const QSize hint = view.sizeHint().expandedTo(QSize(0, 0));
    return {double(hint.width()), double(hint.height())};
}

QRect wrapRect(const StudioRect& r, QPoint origin) {
    return QRect(origin.x() + int(std::round(r.x)), origin.y() + int(std::round(r.y)), int(std::round(r.width)),
                 int(std::round(r.height)));
}

StudioWrapPass wrapPassOf(const NativeStudioWrap& wrap, double width) {
    std::vector<StudioSize> sizes;
    sizes.reserve(wrap.items().size());
    for (const QPointer<QWidget>& item : wrap.items()) {
        // An item that has been destroyed still gets an entry, so the frames and hidden flags keep
        // the same indices as the items.
        sizes.push_back(item != nullptr ? wrapSizeOf(*item) : StudioSize{});
    }
    std::optional<StudioSize> toggle;
    if (wrap.toggle() != nullptr) {
        toggle = wrapSizeOf(*wrap.toggle());
    }
    return layoutStudioWrap(sizes, wrap.gap(), width, toggle, wrap.collapsed());
}

} // namespace

NativeStudioWrapLayout::NativeStudioWrapLayout(NativeStudioWrap& wrap)
    : StudioWidgetListLayout(wrap)
    , wrap_(wrap) {}

QSize NativeStudioWrapLayout::sizeHint() const {
    // No width of its own: the first item's, and the height at the present width.
    const int width = wrap_.width() > 0 ? wrap_.width() : 0;
    const int first = wrap_.items().empty() || wrap_.items().front() == nullptr ? 0
                                                                               : wrap_.items().front()->sizeHint().width();
    return {first, heightForWidth(width)};
}

int NativeStudioWrapLayout::heightForWidth(int width) const { return wrap_.heightForWidth(width); }

void NativeStudioWrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    wrap_.place(rect);
}

NativeStudioWrap::NativeStudioWrap(std::vector<QWidget*> items, double gap, QWidget* parent)
    : QWidget(parent)
    , gap_(gap)
    , layout_(new NativeStudioWrapLayout(*this)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QWidget* item : items) {
        if (item != nullptr) {
            items_.emplace_back(item);
            layout_->addWidget(item);
        }
    }
}

void NativeStudioWrap::setCollapsed(bool collapsed) {
    collapsed_ = collapsed;
    // The layout drops what it has cached before updateGeometry() has the parent ask for sizes
    // again.
    layout_->invalidate();
    updateGeometry();
}

void NativeStudioWrap::setToggle(QWidget* toggle) {
    toggle_ = toggle;
    layout_->invalidate();
    updateGeometry();
}

// Rounds up so the last row is not cut: 51.2 becomes 52.
int NativeStudioWrap::heightForWidth(int width) const { return int(std::ceil(wrapPassOf(*this, width).height)); }

void NativeStudioWrap::place(const QRect& rect) {
    const StudioWrapPass pass = wrapPassOf(*this, rect.width());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        QWidget* item = items_[i];
        if (item == nullptr) {
            continue;
        }
        if (pass.hidden[i]) {
            item->hide();
        } else {
            // Set before show(), so an item that returns does not appear at its old place first.
            item->setGeometry(wrapRect(pass.frames[i], rect.topLeft()));
            item->show();
        }
    }
    if (toggle_ != nullptr) {
        if (pass.toggleShown) {
            QPoint origin = rect.topLeft();
            // The toggle may live in another parent and then needs that parent's coordinates: for
            // a wrap at (10, 50) in it, the origin (0, 0) becomes (10, 50). mapTo() requires that
            // parent to be an ancestor of the wrap.
            if (toggle_->parentWidget() != nullptr && toggle_->parentWidget() != this) {
                origin = mapTo(toggle_->parentWidget(), origin);
            }
            toggle_->setGeometry(wrapRect(pass.toggleFrame, origin));
            toggle_->show();
        } else {
            toggle_->hide();
        }
    }
    // The height hint depends on the width, so a new width has to be announced to the parent.
    // Comparing with the last width ends the cycle, since being placed again at the same width
    // announces nothing.
    if (rect.width() != lastWidth_) {
        lastWidth_ = rect.width();
        updateGeometry();
    }
}

} // namespace zav
