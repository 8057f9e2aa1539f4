/*
 * Translates between a widget's frame and the rectangle that layouts align it by: sizes lose the
 * insets on the way out, and a target rectangle gains them on the way in.
 */
#include "controls/layout/NativeAlignmentInsets.h"

#include <QLayoutItem>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

struct WholeInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

WholeInsets wholeInsets(QLayoutItem& item) {
    const QMarginsF insets = alignmentInsetsOf(item.widget());
    return {static_cast<int>(std::lround(insets.left())), static_cast<int>(std::lround(insets.top())),
            static_cast<int>(std::lround(insets.right())), static_cast<int>(std::lround(insets.bottom()))};
}

QSize shrink(QSize size, const WholeInsets& i) {
    // QWIDGETSIZE_MAX stands for no limit, so it is kept as it is; subtracting insets would turn
    // it into a real limit.
    if (size.width() < QWIDGETSIZE_MAX) {
        size.setWidth(std::max(0, size.width() - i.left - i.right));
    }
    if (size.height() < QWIDGETSIZE_MAX) {
        size.setHeight(std::max(0, size.height() - i.top - i.bottom));
    }
    return size;
}

} // namespace

QMarginsF alignmentInsetsOf(const QWidget* widget) {
    // A null widget, as from a layout item that holds none, casts to null and gives zero insets.
    const auto* insets = dynamic_cast<const NativeAlignmentInsets*>(widget);
    return insets != nullptr ? insets->alignmentRectInsets() : QMarginsF();
}

QSize alignmentSizeHint(QLayoutItem& item) {
    return shrink(item.sizeHint(), wholeInsets(item));
}

QSize alignmentMinimumSize(QLayoutItem& item) {
    return shrink(item.minimumSize(), wholeInsets(item));
}

QSize alignmentMaximumSize(QLayoutItem& item) {
    return shrink(item.maximumSize(), wholeInsets(item));
}

bool alignmentHasHeightForWidth(QLayoutItem& item) {
    return item.hasHeightForWidth();
}

int alignmentHeightForWidth(QLayoutItem& item, int width) {
    const WholeInsets i = wholeInsets(item);
    // With insets of 2 at each side and 3 above and below, width 100 is asked as 104, and an
    // answer of 30 becomes 24.
    return std::max(0, item.heightForWidth(width + i.left + i.right) - i.top - i.bottom);
}

void setAlignmentGeometry(QLayoutItem& item, const QRect& alignmentRect) {
    const WholeInsets i = wholeInsets(item);
    item.setGeometry(alignmentRect.adjusted(-i.left, -i.top, i.right, i.bottom));
}

} // namespace zav
