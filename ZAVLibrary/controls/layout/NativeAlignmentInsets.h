#pragma once

#include <QMarginsF>
#include <QRect>
#include <QSize>

class QLayoutItem;
class QWidget;

namespace zav {

// A view whose visible content does not fill its frame: the layout kit's layouts place its alignment
// rectangle (the frame less these insets) where another view's frame would go, so edges line up by
// what is visibly drawn. A label aligned by the ink of its first letter is one.
class NativeAlignmentInsets {
public:
    virtual ~NativeAlignmentInsets() = default;
    virtual QMarginsF alignmentRectInsets() const = 0;
};

// The insets of `widget` (none for other widgets).
QMarginsF alignmentInsetsOf(const QWidget* widget);

// A layout item as the kit's layouts see it: sizes of its alignment rectangle, and its frame from one.
QSize alignmentSizeHint(QLayoutItem& item);
QSize alignmentMinimumSize(QLayoutItem& item);
QSize alignmentMaximumSize(QLayoutItem& item);
bool alignmentHasHeightForWidth(QLayoutItem& item);
int alignmentHeightForWidth(QLayoutItem& item, int width);
void setAlignmentGeometry(QLayoutItem& item, const QRect& alignmentRect);

} // namespace zav
